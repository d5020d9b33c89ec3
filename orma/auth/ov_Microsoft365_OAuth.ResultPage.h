#pragma once
// The page that the administrator's browser shows once the consent redirect has reached the tool.
#include <QString>

namespace orma {

class TRedirectQuery;

// A short German page: consent granted, refused (with the error code) or neither, and that the tab can
// be closed because the tool shows the result. Every text taken from the query is HTML-escaped.
[[nodiscard]] QString ConsentResultPage(const TRedirectQuery& query);

} // namespace orma
