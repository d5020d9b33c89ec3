/*
 * Checks the conversion of values to and from encoded text, with and without an encoder, and then
 * the handler that password fields share. Encoder() builds a new object from kKeyText on each
 * call, so the round trips depend on the key text alone, not on one instance. The field tests give
 * the module the same key text, which lets them compare a field's stored value with Encoder()'s
 * output.
 */
#include "orma/crypto/ov_Password_Tools.h"

#include <QDate>
#include <QPoint>
#include <gtest/gtest.h>

namespace orma {
namespace {

const QString kKeyText = QStringLiteral("00112233445566778899AABBCCDDEEFF");

std::shared_ptr<IPasswordEncoder> Encoder() {
    return std::make_shared<TRijndaelEncoder>(kKeyText);
}

TEST(PasswordTools, WithoutAnEncoderTextsComeBackAsTheirTextForm) {
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {QStringLiteral("geheim"), QStringLiteral("geheim")},
        {42, QStringLiteral("42")},
        {1.5, QStringLiteral("1.5")},
        {QDate(2024, 1, 5), QStringLiteral("2024-01-05")},
        {QVariant(), QString()},
        {QVariant::fromValue(nullptr), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TPasswordTools::EncodeString(c.value, nullptr), c.text);
        EXPECT_EQ(TPasswordTools::DecodeString(c.value, nullptr), c.text);
        EXPECT_EQ(TPasswordTools::EncodePassword(c.value, nullptr), c.text);
        EXPECT_EQ(TPasswordTools::DecodePassword(c.value, nullptr), c.text);
    }
    EXPECT_EQ(TPasswordTools::EncodeString(QStringLiteral("a+b"), nullptr), QStringLiteral("a+b"));
    EXPECT_EQ(TPasswordTools::DecodeString(QStringLiteral("a+b"), nullptr), QStringLiteral("a+b"));
}

TEST(PasswordTools, NullValuesAreEmptyTextsAndValuesWithoutTextFormAreErrors) {
    EXPECT_EQ(TPasswordTools::DecodeString(QVariant(), Encoder()), QString());
    EXPECT_EQ(TPasswordTools::EncodeString(QVariant(), Encoder()), QString());
    // A QPoint has no conversion to text, so it must throw instead of being encoded as an empty
    // text.
    EXPECT_THROW((void)TPasswordTools::EncodeString(QVariant(QPoint(1, 2)), Encoder()),
                 std::invalid_argument);
}

TEST(PasswordTools, PasswordsRoundTripThroughEncodersOfTheSameKeyText) {
    const QString password = QString::fromUtf8("Passwört €1");
    const QString stored = TPasswordTools::EncodePassword(password, Encoder());
    // Two separate encoders must give identical text, so the encoding has to be deterministic; a
    // random vector per call would break this comparison.
    EXPECT_EQ(stored, Encoder()->Encode(password));
    EXPECT_EQ(TPasswordTools::DecodePassword(stored, Encoder()), password);
    EXPECT_EQ(TPasswordTools::DecodePassword(QVariant(stored), Encoder()), password);
    EXPECT_EQ(TPasswordTools::EncodePassword(QVariant(123), Encoder()),
              Encoder()->Encode(QStringLiteral("123")));
}

TEST(PasswordTools, AnEncoderMadeForTheCallGoesWithIt) {
    auto encoder = std::make_shared<TRijndaelEncoder>(kKeyText);
    // The weak pointer watches without owning. The call below receives the only owning reference,
    // so expiry proves that no copy was kept.
    const std::weak_ptr<TRijndaelEncoder> watch = encoder;
    (void)TPasswordTools::DecodePassword(QStringLiteral("QUJD"), std::move(encoder));
    EXPECT_TRUE(watch.expired());
}

// The field handler is module state: each test starts from a fresh module start-up.
class PasswordField : public ::testing::Test {
protected:
    void SetUp() override {
        // Finalizing first drops a handler left by an earlier test; the key text must be set
        // before a field is registered.
        FinalizePasswordTools();
        InitializePasswordTools();
        TPasswordTools::SetEncoderKeyText(kKeyText);
    }
    void TearDown() override {
        FinalizePasswordTools();
        InitializePasswordTools();
        // Leaves the module started but without a key text, so later tests do not inherit this
        // one.
        TPasswordTools::SetEncoderKeyText(QString());
    }
};

TEST_F(PasswordField, NoFieldMakesNoHandlerAndTwoFieldsShareOne) {
    TPasswordTools::RegisterPasswordField(nullptr);
    EXPECT_EQ(TPasswordTools::PasswordFieldHandler(), nullptr);
    TField first, second;
    TPasswordTools::RegisterPasswordField(&first);
    const auto* handler = TPasswordTools::PasswordFieldHandler();
    ASSERT_NE(handler, nullptr);
    TPasswordTools::RegisterPasswordField(&second);
    EXPECT_EQ(TPasswordTools::PasswordFieldHandler(), handler);
    EXPECT_TRUE(first.OnGetText && first.OnSetText && second.OnGetText && second.OnSetText);
}

TEST_F(PasswordField, StoresTheCipherTextAndShowsThePlainText) {
    TField field;
    // Registration must replace this callback; if it survived, Text() would return "replaced"
    // instead of an empty text.
    field.OnGetText = [](TField&, QString& Text, bool) { Text = QStringLiteral("replaced"); };
    TPasswordTools::RegisterPasswordField(&field);
    EXPECT_EQ(field.Text(), QString());
    EXPECT_EQ(field.DisplayText(), QString());

    field.SetText(QString::fromUtf8("Kennwort ß"));
    // The field's value holds the cipher text, while Text() and DisplayText() decode it on each
    // read.
    EXPECT_EQ(field.Value().toString(), Encoder()->Encode(QString::fromUtf8("Kennwort ß")));
    EXPECT_EQ(field.Text(), QString::fromUtf8("Kennwort ß"));
    EXPECT_EQ(field.DisplayText(), QString::fromUtf8("Kennwort ß"));
}

TEST_F(PasswordField, AFieldUsedAfterTheModulesEndIsAnError) {
    TField field;
    TPasswordTools::RegisterPasswordField(&field);
    // The field keeps its callbacks after the handler is gone, so each use must detect that and
    // throw.
    FinalizePasswordTools();
    EXPECT_EQ(TPasswordTools::PasswordFieldHandler(), nullptr);
    EXPECT_THROW((void)field.Text(), std::logic_error);
    EXPECT_THROW(field.SetText(QStringLiteral("x")), std::logic_error);
}

TEST_F(PasswordField, RegisteringWithoutAKeyTextIsAnError) {
    TPasswordTools::SetEncoderKeyText(QString());
    TField field;
    EXPECT_THROW(TPasswordTools::RegisterPasswordField(&field), std::logic_error);
    // A failed registration must leave the field unhooked, so the key text has to be checked
    // before the callbacks are assigned.
    EXPECT_FALSE(field.OnGetText);
}

} // namespace
} // namespace orma
