// The error box for an error in the consent redirect: the bare code, a German sentence, the decoded
// description.
#include "app/ConsentErrors.h"

#include <gtest/gtest.h>

namespace orma {
namespace {

// One error code and the opening words of its sentence. Only the opening is compared, so the rest
// of a sentence may be reworded without touching these cases.
struct TCodeCase {
    const char* code;
    const char* sentenceStart;
};

class ConsentErrorSentence : public ::testing::TestWithParam<TCodeCase> {};

// The report is built with an empty description, which must leave the details empty rather than
// filled with a placeholder.
TEST_P(ConsentErrorSentence, KeepsTheCodeAsTheTextAndExplainsIt) {
    const TErrorReport report = ConsentErrorReport(QString::fromUtf8(GetParam().code), QString());
    EXPECT_EQ(report.text, QString::fromUtf8(GetParam().code));
    EXPECT_TRUE(report.explanation.startsWith(QString::fromUtf8(GetParam().sentenceStart)))
        << report.explanation.toStdString();
    EXPECT_TRUE(report.details.isEmpty());
}

// The code itself becomes the test's name. GoogleTest accepts only letters, digits and underscores
// there and needs each name to be unique, so a code with a hyphen, or one listed twice, would need
// another name generator.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConsentErrorSentence,
    ::testing::Values(TCodeCase{"access_denied", "Die Berechtigungen wurden nicht erteilt"},
                      TCodeCase{"consent_required", "Für diese Anmeldung ist die Zustimmung"},
                      TCodeCase{"invalid_request", "Die Anmeldeanfrage wurde von Microsoft nicht angenommen"},
                      TCodeCase{"unauthorized_client", "Die Anwendung ORMA ist für diese Anmeldung nicht"},
                      TCodeCase{"server_error", "Bei Microsoft ist ein Fehler aufgetreten"},
                      TCodeCase{"temporarily_unavailable",
                                "Der Anmeldedienst von Microsoft ist vorübergehend"},
                      // Unknown codes, and codes in another letter case, get the general sentence.
                      TCodeCase{"interaction_required", "Die Anmeldung bei Microsoft ist mit diesem Fehler"},
                      TCodeCase{"ACCESS_DENIED", "Die Anmeldung bei Microsoft ist mit diesem Fehler"}),
    [](const auto& info) { return std::string(info.param.code); });

TEST(ConsentErrorDescription, IsDecodedAsAQueryValue) {
    // The third case fixes the order of decoding: a plus sign becomes a space before the percent
    // escapes are resolved. The other way round, %2B would turn into a plus and then into a space,
    // giving "100% sicher " instead of "100% sicher+". The last two cases show that malformed
    // escapes and markup come through unchanged.
    const struct {
        const char* raw;
        const char* decoded;
    } cases[] = {
        {"AADSTS65004%3a+User+declined+to+consent.", "AADSTS65004: User declined to consent."},
        {"Zugriff+verweigert%3A%20%C3%BCberpr%C3%BCfen", "Zugriff verweigert: überprüfen"},
        {"100%25+sicher%2B", "100% sicher+"},
        {"kaputt%zz%", "kaputt%zz%"},
        {"<b>nicht fett</b>", "<b>nicht fett</b>"},
    };
    for (const auto& [raw, decoded] : cases)
        EXPECT_EQ(ConsentErrorReport(QStringLiteral("x"), QString::fromUtf8(raw)).details.toStdString(),
                  decoded)
            << raw;
}

} // namespace
} // namespace orma
