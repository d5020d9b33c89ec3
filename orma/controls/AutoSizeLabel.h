#pragma once
// A label that shows an optional image, a caption in the mark-up of DrawHtmlText and an optional
// description under it, wraps them to its width and takes the height they need. All spacing goes
// through the label class scaler, so that the screen density and the user's zoom for labels apply.
#include "orma/controls/xprocs.DrawText.Html.h"
#include "orma/env/ov_Scale.h"
#include "orma/platform/AlignLayout.h"
#include "orma/platform/Color.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QPainter;

namespace orma {

class TImageList;

// The auto-size label: caption (mark-up of DrawHtmlText), description and image, wrapped to the
// label's width; the label takes the height they need (AutoHeight) and, in a Qt layout, the width of
// its unwrapped text (sizeHint).
class TAutoSizeLabel : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("PanelBased", "true")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged)
    Q_PROPERTY(int DescriptionSpace READ DescriptionSpace WRITE SetDescriptionSpace)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int ImageSpace READ ImageSpace WRITE SetImageSpace)
    // Qt's alignment: its horizontal part is the toolkit's left, right or centred (Alignment()).
    Q_PROPERTY(Qt::Alignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(bool AutoHeight READ AutoHeight WRITE SetAutoHeight)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    // The colour as Qt paints it; the toolkit's colour value (Color, SetColor) is underneath.
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE SetParentBackground)
    Q_PROPERTY(bool DesignMode READ DesignMode WRITE SetDesignMode)

public:
    // Sender, canvas (its brush the label's colour), and whether the label still fills its
    // background with that brush (true on entry). Setting it to false suppresses that fill only.
    using TAutoSizeLabelDrawBackgroundEventEvent = std::function<void(QObject*, QPainter&, bool&)>;
    using TResizeEvent = std::function<void(QObject*)>;

    // Every existing label, in the order they were made.
    class TAutoSizeLabels {
    public:
        void Add(TAutoSizeLabel* label) { fLabels.append(label); }
        void Remove(TAutoSizeLabel* label) { fLabels.removeOne(label); }
        [[nodiscard]] const QList<TAutoSizeLabel*>& Items() const { return fLabels; }

    private:
        QList<TAutoSizeLabel*> fLabels;
    };

    // The label class scaler: a new percent re-lays out every label.
    class TAutoSizeLabelScaler : public Tov_ScalerWork {
    public:
        void SetScalePercent(int value) override;
        [[nodiscard]] QString GetRegistryValueName() const override;

    protected:
        TAutoSizeLabelScaler() = default;
        friend class Tov_ScalerWork;
    };

    explicit TAutoSizeLabel(QWidget* parent = nullptr);
    ~TAutoSizeLabel() override;

    [[nodiscard]] QString Caption() const { return fCaption; }
    void SetCaption(const QString& value);
    [[nodiscard]] QString Description() const { return fDescription; }
    void SetDescription(const QString& value);
    [[nodiscard]] int DescriptionSpace() const { return fDescriptionSpace; }
    void SetDescriptionSpace(int value);
    // The image list is not watched: clear Images before the list goes away.
    [[nodiscard]] TImageList* Images() const { return fImages; }
    void SetImages(TImageList* value);
    [[nodiscard]] int ImageIndex() const { return fImageIndex; }
    void SetImageIndex(int value);
    [[nodiscard]] int ImageSpace() const { return fImageSpace; }
    void SetImageSpace(int value);
    [[nodiscard]] TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment value);
    // Qt::AlignLeft (Qt::AlignLeading), Qt::AlignRight (Qt::AlignTrailing) and Qt::AlignHCenter as the
    // toolkit's three; a right-to-left label mirrors them as Qt does. The text always starts at the top.
    [[nodiscard]] Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment value);
    // The label's own inner margin on every side, in logical pixels (5 unless set).
    [[nodiscard]] int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int value);
    [[nodiscard]] bool AutoHeight() const { return fAutoHeight; }
    void SetAutoHeight(bool value);
    // Accepted and ignored, as the height is the label's own business (AutoHeight).
    [[nodiscard]] bool AutoSize() const { return false; }
    void SetAutoSize(bool) {}
    [[nodiscard]] TColor Color() const;
    void SetColor(TColor value);
    // Color as painted (system colours through the label's palette), and SetColor of a QColor.
    [[nodiscard]] QColor color() const { return ToQColor(Color(), palette()); }
    void setColor(const QColor& value) { SetColor(FromQColor(value)); }
    [[nodiscard]] bool ParentColor() const { return fParentColor; }
    void SetParentColor(bool value);
    // The panel's own painting under everything else: the parent's background shows through (on,
    // as construction leaves it), or the label's colour fills it (off).
    [[nodiscard]] bool ParentBackground() const { return fParentBackground; }
    void SetParentBackground(bool value);
    // At design time an empty label keeps 16 pixels and the content rectangles are outlined.
    [[nodiscard]] bool DesignMode() const { return fDesignMode; }
    void SetDesignMode(bool value);

    [[nodiscard]] TAlign Align() const { return WidgetAlign(this); }
    // Client alignment becomes top alignment: the label decides its height.
    void SetAlign(TAlign value);

    [[nodiscard]] const TAutoSizeLabelDrawBackgroundEventEvent& OnDrawBackground() const {
        return fOnDrawBackground;
    }
    void SetOnDrawBackground(TAutoSizeLabelDrawBackgroundEventEvent handler);
    TResizeEvent OnResize;

    // The content (image, caption, description) laid out for the current width, in client coordinates.
    [[nodiscard]] QRect CalcContentRect() const { return ContentRectFor(width()); }
    // Sets the height the content needs at the current width (when the label manages its height).
    void AdjustHeight(bool Force);

    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    // As wide as the content stands unwrapped (QLabel's way), as high as it is at that width; a
    // layout that gives the label less width asks heightForWidth.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // QLabel's names for the caption.
    [[nodiscard]] QString text() const { return fCaption; }

public slots:
    void setText(const QString& text) { SetCaption(text); }
    void clear() { SetCaption(QString()); }

public:
signals:
    void CaptionChanged(const QString& caption);
    void DescriptionChanged(const QString& description);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A caption of blanks only counts as none.
    [[nodiscard]] bool HasCaption() const;
    [[nodiscard]] bool HasImage() const;
    [[nodiscard]] bool ManagesHeight() const;
    [[nodiscard]] int ScaledBorder() const;
    [[nodiscard]] QRect ContentRectFor(int width) const;
    [[nodiscard]] int HeightFor(int width) const;
    // The width the content needs unwrapped: borders, image and the wider of caption and description.
    [[nodiscard]] int NaturalWidth() const;
    // The label's font at the label scaler's own percent, as the text is measured and drawn in.
    [[nodiscard]] QFont ScaledFont() const;
    // The toolkit's resize notification: height first, then OnResize.
    void ResizeNotification();
    // After a change of what is shown: new height, new size hints, repaint.
    void ContentChanged();
    void DrawContent(QPainter& painter, QRect r) const;

    TImageList* fImages = nullptr;
    int fImageIndex = -1;
    int fImageSpace = 5;
    TAlignment fAlignment = taLeftJustify;
    int fBorderWidth = 5;
    bool fInternalResize = false;
    bool fAutoHeight = true;
    QString fCaption;
    QString fDescription;
    int fDescriptionSpace = 3;
    TAutoSizeLabelDrawBackgroundEventEvent fOnDrawBackground;
    TColor fColor = clBtnFace;
    bool fParentColor = false;
    bool fParentBackground = true;
    bool fDesignMode = false;
    bool fLoaded = false;
};

// The list of every label and the label class scaler; null outside the module's life.
[[nodiscard]] TAutoSizeLabel::TAutoSizeLabels* AutoSizeLabels();
[[nodiscard]] TAutoSizeLabel::TAutoSizeLabelScaler* AutoSizeLabelScaler();
// The label class scaler, or the main scaler when there is none.
[[nodiscard]] Tov_Scaler* LabelScaler();

// Module start-up: the label list, then the label class scaler (percent from the registry, or 100
// written there) with its entry in ScaleClasses.
void InitializeAutoSizeLabel();
// Module end: the scaler goes first, then the list; each variable is emptied before its object goes.
void FinalizeAutoSizeLabel();
// The module's start-up and end steps, after those of the modules it needs, for
// StartModulesOnFirstUse and the program's sequence.
[[nodiscard]] std::vector<TModuleStep> AutoSizeLabelModules();

} // namespace orma
