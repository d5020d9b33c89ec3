#pragma once
#include <QString>

namespace orma {

// A new random GUID as text in the 38-character upper-case braced form {XXXXXXXX-XXXX-...}.
[[nodiscard]] QString NewGuidText();

} // namespace orma
