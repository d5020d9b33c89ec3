// The error box for an error in the consent redirect: the bare code, a German sentence, the decoded
// description.
#include "app/ConsentErrors.h"

#include "orma/auth/ov_Microsoft365_OAuth.h"

#include <gtest/gtest.h>

namespace orma {
namespace {

// One error code and the words its explanation must begin with; the rest of the sentence is left
// open, so its ending can change without touching this table.
struct TCodeCase {
    const char* code;
    const char* sentenceStart;
};

class ConsentErrorSentence : public ::testing::TestWithParam<TCodeCase> {};

TEST_P(ConsentErrorSentence, KeepsTheCodeAsTheTextAndExplainsIt) {
    // The description is empty here, which is why the details must come out empty too.
    const TErrorReport report = ConsentErrorReport(QString::fromUtf8(GetParam().code), QString());
    EXPECT_EQ(report.text, QString::fromUtf8(GetParam().code));
    EXPECT_TRUE(report.explanation.startsWith(QString::fromUtf8(GetParam().sentenceStart)))
        << report.explanation.toStdString();
    EXPECT_TRUE(report.details.isEmpty());
}

// The code itself names each test instance. The codes fit because a parameter name may hold only
// letters, digits and underscores and must be unique; access_denied and ACCESS_DENIED differ by
// case alone, which is enough.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConsentErrorSentence,
    ::testing::Values(TCodeCase{"access_denied", "Die Berechtigungen wurden nicht erteilt"},
                      TCodeCase{"consent_required", "Die Berechtigungen kann nur ein Administrator"},
                      TCodeCase{"invalid_request", "Microsoft hat die Anmeldeanfrage nicht angenommen"},
                      TCodeCase{"unauthorized_client", "Die Anwendung ORMA ist für diese Anmeldung nicht"},
                      TCodeCase{"server_error", "Bei Microsoft ist ein Fehler aufgetreten"},
                      TCodeCase{"temporarily_unavailable",
                                "Der Anmeldedienst von Microsoft ist vorübergehend"},
                      // Unknown codes, and codes in another letter case, get the general sentence.
                      TCodeCase{"interaction_required", "Die Anmeldung bei Microsoft ist mit diesem Fehler"},
                      TCodeCase{"ACCESS_DENIED", "Die Anmeldung bei Microsoft ist mit diesem Fehler"}),
    [](const auto& info) { return std::string(info.param.code); });

// The sentence asks for the details to be handed on only where there are any.
TEST(ConsentErrorSentence, NamesTheDetailsOnlyWhereThereAreAny) {
    // Two codes with a sentence of their own and one that falls to the general sentence, each
    // asked for once with a description and once without.
    for (const char* code : {"invalid_request", "unauthorized_client", "interaction_required"}) {
        const QString withDetails =
            ConsentErrorReport(QString::fromUtf8(code), QStringLiteral("AADSTS1")).explanation;
        const QString without = ConsentErrorReport(QString::fromUtf8(code), QString()).explanation;
        EXPECT_TRUE(withDetails.contains(QStringLiteral("den Fehlercode und die Details"))) << code;
        // The two wordings exclude each other at this spot: "den Fehlercode an" ends the request
        // at the code, where the longer form goes on with "und die Details".
        EXPECT_TRUE(without.contains(QStringLiteral("den Fehlercode an"))) << code;
        EXPECT_FALSE(without.contains(QStringLiteral("Details"))) << code;
    }
}

// The program's own message for an answer without a valid tenant ID has no code and no details.
TEST(ConsentErrorSentence, TheInvalidTenantMessageStandsAlone) {
    // The message takes the place of the code and comes back unchanged as the text. Unlike an
    // unknown code, it must not draw the general sentence, so the explanation stays empty.
    const TErrorReport report = ConsentErrorReport(NoValidTenantIdMessage(), QString());
    EXPECT_EQ(report.text, NoValidTenantIdMessage());
    EXPECT_TRUE(report.text.contains(QStringLiteral("keine gültige Mandanten-ID")) &&
                report.text.contains(QStringLiteral("nichts übernommen")))
        << report.text.toStdString();
    EXPECT_TRUE(report.explanation.isEmpty()) << report.explanation.toStdString();
    EXPECT_TRUE(report.details.isEmpty());
}

// A plus sign means a space and %XX a byte, with hex digits in either case. Pluses have to be
// replaced before the percent decoding: in "100%25+sicher%2B" the bare plus becomes a space, while
// the one from %2B stays a plus. The bytes are read as UTF-8 after decoding, so %C3%BC gives one
// "ü". Malformed escapes such as %zz or a lone % at the end are kept as they are, and mark-up
// passes through as text.
TEST(ConsentErrorDescription, IsDecodedAsAQueryValue) {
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
    // The code "x" is arbitrary; just the details are compared.
    for (const auto& [raw, decoded] : cases)
        EXPECT_EQ(ConsentErrorReport(QStringLiteral("x"), QString::fromUtf8(raw)).details.toStdString(),
                  decoded)
            << raw;
}

} // namespace
} // namespace orma
