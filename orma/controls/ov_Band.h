#pragma once
// A borderless, captionless container that stacks its children, takes its parent's colour, paints
// itself flat without flicker and normally sizes itself around its children.
#include "orma/platform/AlignLayout.h"
#include "orma/platform/Color.h"
#include "orma/platform/ControlColor.h"

#include <QColor>
#include <QMargins>
#include <memory>

namespace orma {

// The band's behaviour (Tov_Band is the band forms place): no caption, no bevel, the parent's
// colour, flat and flicker-free painting, children aligned or laid out by a Qt layout inside
// BorderWidth (and Margins with UseMargins), an automatic size around them with AutoSize.
class Tov_CustomBand : public TAlignPanel {
    Q_OBJECT
    // The colour as Qt paints it; the toolkit's colour value (Color, SetColor) is underneath.
    Q_PROPERTY(QColor Color READ color WRITE setColor NOTIFY ColorChanged)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor NOTIFY ParentColorChanged)
    Q_PROPERTY(
        bool ParentBackground READ ParentBackground WRITE SetParentBackground NOTIFY ParentBackgroundChanged)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth NOTIFY BorderWidthChanged)
    // Designer edits no QMargins: it shows the four sides as Qt's layouts name theirs.
    Q_PROPERTY(QMargins Margins READ Margins WRITE SetMargins NOTIFY MarginsChanged DESIGNABLE false)
    Q_PROPERTY(int leftMargin READ leftMargin WRITE setLeftMargin NOTIFY MarginsChanged)
    Q_PROPERTY(int topMargin READ topMargin WRITE setTopMargin NOTIFY MarginsChanged)
    Q_PROPERTY(int rightMargin READ rightMargin WRITE setRightMargin NOTIFY MarginsChanged)
    Q_PROPERTY(int bottomMargin READ bottomMargin WRITE setBottomMargin NOTIFY MarginsChanged)
    Q_PROPERTY(bool UseMargins READ UseMargins WRITE SetUseMargins NOTIFY UseMarginsChanged)
    Q_PROPERTY(bool DesignMode READ DesignMode WRITE SetDesignMode NOTIFY DesignModeChanged)

public:
    // Constructs a band and runs its InitializeBand hook (which a constructor cannot dispatch).
    template <class T = Tov_CustomBand, class... Args>
    [[nodiscard]] static T* Create(QWidget* parent, Args&&... args) {
        auto band = std::unique_ptr<T>(new T(parent, std::forward<Args>(args)...));
        band->InitializeBand();
        band->FinishCreate();
        return band.release(); // owned by the parent from here on (or by the caller without one)
    }
    ~Tov_CustomBand() override;

    // The colour rule: the parent's colour (white without a parent); with UseDefaultColorHandling
    // the stored colour unless ParentColor is on and there is a parent.
    [[nodiscard]] TColor Color() const;
    // Without UseDefaultColorHandling the value is ignored: the parent's colour (or white) is stored.
    void SetColor(TColor value);
    // The colour rule's colour as painted (system colours through the band's palette), and SetColor
    // of a QColor: the Qt form of Color, for setProperty, Designer and style code.
    [[nodiscard]] QColor color() const { return ToQColor(Color(), palette()); }
    void setColor(const QColor& value) { SetColor(FromQColor(value)); }
    [[nodiscard]] bool ParentColor() const { return fParentColor; }
    void SetParentColor(bool value);
    [[nodiscard]] bool ParentBackground() const { return fParentBackground; }
    void SetParentBackground(bool value);

    [[nodiscard]] int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int value);
    // The toolkit's margins (3 on every side); they narrow the client area only with UseMargins.
    [[nodiscard]] QMargins Margins() const { return fMargins; }
    void SetMargins(const QMargins& value);
    [[nodiscard]] int leftMargin() const { return fMargins.left(); }
    [[nodiscard]] int topMargin() const { return fMargins.top(); }
    [[nodiscard]] int rightMargin() const { return fMargins.right(); }
    [[nodiscard]] int bottomMargin() const { return fMargins.bottom(); }
    void setLeftMargin(int value) {
        SetMargins({value, fMargins.top(), fMargins.right(), fMargins.bottom()});
    }
    void setTopMargin(int value) {
        SetMargins({fMargins.left(), value, fMargins.right(), fMargins.bottom()});
    }
    void setRightMargin(int value) {
        SetMargins({fMargins.left(), fMargins.top(), value, fMargins.bottom()});
    }
    void setBottomMargin(int value) {
        SetMargins({fMargins.left(), fMargins.top(), fMargins.right(), value});
    }
    [[nodiscard]] bool UseMargins() const { return FUseMargins; }
    void SetUseMargins(bool value);

    bool FUseDefaultColorHandling = false;
    [[nodiscard]] bool UseDefaultColorHandling() const { return FUseDefaultColorHandling; }
    void SetUseDefaultColorHandling(bool value) { FUseDefaultColorHandling = value; }

    // At design time the band shows its outline (a dash-dot frame) instead of a plain fill.
    [[nodiscard]] bool DesignMode() const { return fDesignMode; }
    void SetDesignMode(bool value);

    // Recomputes the automatic size of this band and, with ARecursive, first of every band in it;
    // the children are placed once, at the end.
    void ReAutoSize(bool ARecursive);

signals:
    void ColorChanged(const QColor& color);
    void ParentColorChanged(bool parentColor);
    void ParentBackgroundChanged(bool parentBackground);
    void BorderWidthChanged(int borderWidth);
    void MarginsChanged(const QMargins& margins);
    void UseMarginsChanged(bool useMargins);
    void DesignModeChanged(bool designMode);

protected:
    explicit Tov_CustomBand(QWidget* parent = nullptr);

    virtual void InitializeBand() {}
    virtual void FinalizeBand() {}
    virtual void DoReAutoSize(bool ARecursive, int ALevel);
    // Runs FinalizeBand once. The destructor of each class that overrides FinalizeBand calls it,
    // because a base destructor no longer reaches the override.
    void RunFinalizeBand();

    void AdjustClientRect(QRect& rect) const override;
    void paintEvent(QPaintEvent* event) override;
    // What construction does after the hook, so that a band always starts this way; doing it again
    // changes nothing.
    void FinishCreate();

private:
    bool FUseMargins = false;
    TColor fColor = clBtnFace;
    bool fParentColor = true;
    bool fParentBackground = false;
    int fBorderWidth = 0;
    QMargins fMargins{3, 3, 3, 3};
    bool fDesignMode = false;
    bool fFinalized = false;
};

// The band that forms place. (Every property is already a Q_PROPERTY; there is nothing left to publish.)
class Tov_Band : public Tov_CustomBand {
    Q_OBJECT

public:
    // Complete as Create<Tov_Band> makes it (Tov_Band has no hook of its own), for code that constructs
    // with new, as the forms that Qt's uic generates do.
    explicit Tov_Band(QWidget* parent = nullptr) : Tov_CustomBand(parent) { FinishCreate(); }
    ~Tov_Band() override { RunFinalizeBand(); }
};

} // namespace orma
