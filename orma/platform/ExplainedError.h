#pragma once
// A failure that the user can act on: a German sentence that names the likely cause and what to do,
// with the English technical text kept as details (what() returns it, for logs and callers).
#include <QString>
#include <stdexcept>
#include <string>

namespace orma {

// The failure with its German explanation and its technical details.
class EExplainedError : public std::runtime_error {
public:
    EExplainedError(const QString& explanation, const std::string& details)
        : std::runtime_error(details), explanation_(explanation) {}

    [[nodiscard]] const QString& Explanation() const { return explanation_; }

private:
    QString explanation_;
};

} // namespace orma
