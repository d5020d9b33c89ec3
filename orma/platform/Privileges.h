#pragma once

namespace orma {

// True when the process runs with the system's super-user identity (root on Unix-like systems).
[[nodiscard]] bool IsSuperUser();

} // namespace orma
