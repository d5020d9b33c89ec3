#pragma once

namespace orma {

// The designed face "Segoe UI" is missing outside Windows: substitute Open Sans once, at start-up.
void SubstituteMissingFonts();

} // namespace orma
