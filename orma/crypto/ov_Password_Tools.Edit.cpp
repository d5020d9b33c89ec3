// The one password-tools operation on a widget; built into orma_crypto_widgets so that the encoder
// library links no widgets.
#include "orma/crypto/ov_Password_Tools.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

namespace orma {

void TPasswordTools::RegisterPasswordEdit(QLineEdit* aEdit) {
    if (!aEdit)
        return;
    aEdit->setEchoMode(QLineEdit::Password);
    // The style's own mask character differs between styles; the edit's style sheet fixes it to '*'.
    const QString mask = QStringLiteral("\nQLineEdit { lineedit-password-character: 42; }");
    if (aEdit->styleSheet().contains(mask))
        return;
    aEdit->setStyleSheet(aEdit->styleSheet() + mask);
    // An edit that had a style sheet already keeps its style object and is only marked for
    // repolishing, which does not make it read its mask character again: polish it now, then a
    // style change makes it read the character.
    aEdit->ensurePolished();
    QEvent styleChange(QEvent::StyleChange);
    QCoreApplication::sendEvent(aEdit, &styleChange);
}

} // namespace orma
