#pragma once
// One run of DrawHtmlText on arbitrary text, shared by the fuzz-style test and the libFuzzer target.
#include <QString>

namespace orma::test {

// Measures and draws `text` into a small image. Returns an empty string when the routine kept its
// promises (non-negative height, the caller's font and colour back, no brush), else what it broke.
[[nodiscard]] QString RunHtmlTextCase(const QString& text);

} // namespace orma::test
