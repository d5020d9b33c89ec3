/*
 * Lays out the notice once, with empty labels, and refills the same widgets for each failure. The
 * panel loads nothing itself: a click on the button is only passed on as Retry, and whoever shows
 * the panel decides what to load.
 */
#include "orma/auth/ov_WebViewWindow.Notice.h"

#include "orma/auth/ov_SignInWindow.SystemBrowser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orma {
namespace {

constexpr int kPanelMargin = 24;

} // namespace

TLoadFailurePanel::TLoadFailurePanel(QWidget* parent) : QWidget(parent) {
    heading_ = NewFocusableLabel(QString(), this);
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    explanation_ = NewFocusableLabel(QString(), this);
    details_ = NewCopyableLabel(QString(), this);
    details_->setFont(SmallerPrint(details_->font()));
    retry_ = NewDialogButton(QStringLiteral("Erneut &versuchen"), this);
    connect(retry_, &QPushButton::clicked, this, &TLoadFailurePanel::Retry);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(retry_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    layout->addWidget(heading_);
    layout->addWidget(explanation_);
    layout->addWidget(details_);
    layout->addSpacing(kPanelMargin / 2);
    layout->addLayout(buttons);
    // The stretch takes the spare height, so the notice stays at the top of a tall window.
    layout->addStretch(1);
}

void TLoadFailurePanel::Show(const TLoadFailureNotice& notice) {
    heading_->setText(notice.heading);
    explanation_->setText(notice.explanation);
    details_->setText(QStringLiteral("Details: ") + notice.details);
    // The details are kept out of this text; they can still be read in their own label.
    OfferButton(retry_, notice.heading + QLatin1Char(' ') + notice.explanation);
}

} // namespace orma
