#pragma once
// The error box for an error that the identity platform reports in the consent redirect.
#include "orma/platform/Application.h"

namespace orma {

// The bare error code as the main text, a German sentence on what it means and what to do (a general
// one for codes without a sentence of their own), and the platform's description, percent-decoded,
// as details.
[[nodiscard]] TErrorReport ConsentErrorReport(const QString& code, const QString& description);

} // namespace orma
