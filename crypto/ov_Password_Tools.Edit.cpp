// The one password-tools operation on a widget; built into orma_crypto_widgets so that the encoder
// library links no widgets.
#include "crypto/ov_Password_Tools.h"

#include <QLineEdit>

namespace orma {

void TPasswordTools::RegisterPasswordEdit(QLineEdit* aEdit) {
    if (!aEdit)
        return;
    aEdit->setEchoMode(QLineEdit::Password);
    // The style's own mask character differs between styles; the edit's style sheet fixes it to '*'.
    const QString mask = QStringLiteral("\nQLineEdit { lineedit-password-character: 42; }");
    if (!aEdit->styleSheet().contains(mask))
        aEdit->setStyleSheet(aEdit->styleSheet() + mask);
}

} // namespace orma
