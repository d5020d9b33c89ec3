/*
 * Implements a panel that resolves its colour from its parent, paints its own background and
 * insets the area its children are aligned in. The setters return early on an unchanged value, so
 * signals and realignment follow real changes only. Creation runs the InitializeBand hook before
 * FinishCreate, and destruction runs FinalizeBand through a guard.
 */
#include "orma/controls/ov_Band.h"

#include "orma/controls/ControlsAccessibility.h"
#include "orma/graphics/XGraphic.h"

#include <QPaintEvent>
#include <QPainter>

namespace orma {

Tov_CustomBand::Tov_CustomBand(QWidget* parent) : TAlignPanel(parent) {
    InstallControlsAccessibility();
    // Only paintEvent draws: no erase of the background first, so the band does not flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Tov_CustomBand::FinishCreate() {
    // Both calls come after the hook, so they override whatever InitializeBand chose for these two
    // properties.
    SetParentBackground(false);
    SetParentColor(true);
}

Tov_CustomBand::~Tov_CustomBand() {
    RunFinalizeBand();
}

void Tov_CustomBand::RunFinalizeBand() {
    if (fFinalized)
        return;
    // Set before the hook runs, so a nested call returns at once, as does the base destructor's
    // call after a derived one's.
    fFinalized = true;
    FinalizeBand();
}

TColor Tov_CustomBand::Color() const {
    const QWidget* parent = parentWidget();
    if (FUseDefaultColorHandling)
        return fParentColor && parent ? ParentControlColor(parent) : fColor;
    return parent ? ParentControlColor(parent) : clWhite;
}

void Tov_CustomBand::SetColor(TColor value) {
    // The value is replaced before the comparison below, so setting a different colour under an
    // unchanged parent emits no ColorChanged.
    if (!FUseDefaultColorHandling)
        value = parentWidget() ? ParentControlColor(parentWidget()) : clWhite;
    // As in the toolkit, a colour of its own ends following the parent's.
    SetParentColor(false);
    if (fColor == value)
        return;
    fColor = value;
    update();
    emit ColorChanged(color());
}

void Tov_CustomBand::SetParentColor(bool value) {
    if (fParentColor == value)
        return;
    fParentColor = value;
    update();
    emit ParentColorChanged(value);
}

void Tov_CustomBand::SetParentBackground(bool value) {
    if (fParentBackground == value)
        return;
    fParentBackground = value;
    // With the parent's background Qt erases with it first, as the toolkit's panel then did.
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
    emit ParentBackgroundChanged(value);
}

void Tov_CustomBand::SetBorderWidth(int value) {
    if (fBorderWidth == value)
        return;
    fBorderWidth = value;
    Realign();
    update();
    emit BorderWidthChanged(value);
}

void Tov_CustomBand::SetMargins(const QMargins& value) {
    if (fMargins == value)
        return;
    fMargins = value;
    // Without UseMargins the new margins are only stored, and SetUseMargins realigns when they
    // come into force.
    if (FUseMargins)
        Realign();
    emit MarginsChanged(value);
}

void Tov_CustomBand::SetUseMargins(bool value) {
    if (FUseMargins == value)
        return;
    FUseMargins = value;
    Realign();
    emit UseMarginsChanged(value);
}

void Tov_CustomBand::SetDesignMode(bool value) {
    if (fDesignMode == value)
        return;
    fDesignMode = value;
    update();
    emit DesignModeChanged(value);
}

void Tov_CustomBand::AdjustClientRect(QRect& rect) const {
    // The insets add up: with a border of 2 and margins of 3 on every side, a rectangle 200 wide
    // keeps 200 - 4 - 6 = 190.
    rect.adjust(fBorderWidth, fBorderWidth, -fBorderWidth, -fBorderWidth);
    if (FUseMargins)
        rect.adjust(fMargins.left(), fMargins.top(), -fMargins.right(), -fMargins.bottom());
}

void Tov_CustomBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TColor fill = ColorToRGB(Color(), palette());
    const QRect r = rect();
    if (!fDesignMode) {
        painter.fillRect(r, ToQColor(fill));
        DrawStyleSheetBackground(painter, this);
        return;
    }
    painter.setBrush(ToQColor(fill));
    painter.setPen(QPen(ToQColor(DarkenColor(fill, 0.5)), 1, Qt::DashDotLine));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // it is shrunk by one to keep the frame inside the band.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

void Tov_CustomBand::ReAutoSize(bool ARecursive) {
    DoReAutoSize(ARecursive, 0);
}

void Tov_CustomBand::DoReAutoSize(bool ARecursive, int ALevel) {
    // A recursive pass goes on even when this band has no AutoSize, because bands inside it may
    // have it.
    if (!ARecursive && !AutoSize())
        return;
    // Only the outermost level holds alignment off, and its restore lifts that last, after the
    // nested bands have their settings back.
    if (ALevel == 0)
        DisableAlign();
    const TAlign align = Align();
    const bool autoSize = AutoSize();
    // Restores what the size computation switched off, also when a nested band throws.
    struct TRestore {
        Tov_CustomBand* band;
        TAlign align;
        bool autoSize;
        int level;
        ~TRestore() {
            band->SetAutoSize(autoSize);
            band->SetAlign(align);
            if (level == 0)
                band->EnableAlign();
        }
    } restore{this, align, autoSize, ALevel};
    SetAlign(TAlign::alNone);
    SetAutoSize(false);
    // The restore object is destroyed when this function returns, so the child bands finish before
    // this band gets its AutoSize and alignment back.
    if (ARecursive)
        for (QObject* child : children())
            if (auto* band = qobject_cast<Tov_CustomBand*>(child))
                band->DoReAutoSize(ARecursive, ALevel + 1);
}

} // namespace orma
