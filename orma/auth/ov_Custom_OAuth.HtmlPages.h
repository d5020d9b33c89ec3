#pragma once
// The short German pages that the administrator's browser gets from the redirect listener.
#include <QString>

namespace orma {

// A page with a heading and paragraphs of HTML; whatever comes from a request must be escaped already.
[[nodiscard]] QString BrowserPage(const QString& heading, const QStringList& paragraphs);
// For an answer whose sign-in has already been answered, closed or cancelled: nothing was taken over.
[[nodiscard]] QString SignInNoLongerCurrentPage();
// For a start address that has been used already, or belongs to no pending sign-in.
[[nodiscard]] QString StartAddressUsedPage();

} // namespace orma
