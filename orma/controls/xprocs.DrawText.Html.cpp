/*
 * Lays out and draws marked-up text in two walks over one list of words and tags. The text is
 * first normalised and cut up; the measuring walk then applies the tags to the canvas font as they
 * come and gives each word its place, wrapping at the rectangle's width. Alignment follows while
 * the places still count from the rectangle's left edge, and only then is its corner added. The
 * drawing walk applies the same tags again, so it must begin with the font that measuring began
 * with. Both walks take their widths and heights from font extents cached per thread.
 */
#include "orma/controls/xprocs.DrawText.Html.h"

#include "orma/controls/xprocs.DrawText.Html.Detail.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace orma {
namespace {

using HtmlTextDetail::DrawBidiLines;
using HtmlTextDetail::HasRightToLeftText;
using HtmlTextDetail::IsBlank;
using HtmlTextDetail::kSoftHyphen;
using HtmlTextDetail::TrimTrailingBlanks;
using HtmlTextDetail::Visible;

// Its code lies above the space, so it is not trimmed as a blank, and the tokenizer does not break
// a line at it.
constexpr QChar kNoBreakSpace(0x00A0);
// Attribute text of a <FONT tag beyond this length is not looked at.
constexpr int kMaxAttributeText = 200;

// Text extents in one font. The routine's fonts have no kerning and no ligatures, so a text's width
// is the sum of its characters' advance widths; keeping those per character spares shaping every word.
class TExtents {
public:
    // Height and ascent are whole pixels, while the widths come from the floating-point metrics
    // and stay unrounded.
    TExtents(const QFont& font, const QPaintDevice* device, int dpi)
        : font_(font), dpi_(dpi), metrics_(font, device), height_(QFontMetrics(font, device).height()),
          ascent_(QFontMetrics(font, device).ascent()) {
        // -1 marks a width not measured yet; 0 would not do, as a character may have no advance at
        // all.
        latin_.fill(-1);
    }

    // The resolution counts as well: the same point size has other pixel widths on a device with
    // another dpi.
    [[nodiscard]] bool Matches(const QFont& font, int dpi) const { return dpi_ == dpi && font_ == font; }
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] int Ascent() const { return ascent_; }

    // Adds up single advances, but a surrogate or a non-spacing mark has no meaningful width of
    // its own, so the first one found discards the sum and has the whole text measured at once.
    [[nodiscard]] qreal Width(QStringView text) {
        qreal width = 0;
        for (const QChar c : text) {
            // No surrogate or non-spacing mark lies below this code, so ordinary text is spared
            // the category lookup.
            constexpr char16_t kFirstCombiningMark = 0x0300;
            if (c.unicode() >= kFirstCombiningMark &&
                (c.isSurrogate() || c.category() == QChar::Mark_NonSpacing))
                return metrics_.horizontalAdvance(Visible(text.toString()));
            // Measured as the hyphen that Visible puts in its place when the text is drawn.
            width += Advance(c == kSoftHyphen ? QLatin1Char('-') : c);
        }
        return width;
    }

private:
    qreal Advance(QChar c) {
        if (c.unicode() < latin_.size()) {
            qreal& known = latin_[c.unicode()];
            if (known < 0)
                known = metrics_.horizontalAdvance(c);
            return known;
        }
        return metrics_.horizontalAdvance(c);
    }

    QFont font_;
    int dpi_;
    QFontMetricsF metrics_;
    int height_;
    int ascent_;
    std::array<qreal, 256> latin_;
};

using TKnownExtents = std::vector<std::unique_ptr<TExtents>>;

// Most recently used font first. Being per thread, the list needs no lock.
thread_local TKnownExtents gKnownExtents;
// Cleared again by the clean-up, so that a second application object on the same thread gets its
// own registration.
thread_local bool gReleaseRegistered = false;

void ReleaseKnownExtents() {
    gKnownExtents.clear();
    gReleaseRegistered = false;
}

// The fonts whose extents are known on this thread. On the application's thread they are let go
// while the application object still exists, as font metrics must not outlive it.
TKnownExtents& KnownExtents() {
    // On other threads, or while there is no application object, nothing is registered and the
    // list ends with its thread.
    if (!gReleaseRegistered && qApp && QThread::currentThread() == qApp->thread()) {
        qAddPostRoutine(ReleaseKnownExtents);
        gReleaseRegistered = true;
    }
    return gKnownExtents;
}

// The extents of the canvas's current font; the last few fonts stay known between calls.
TExtents& ExtentsOf(const QPainter& canvas) {
    constexpr std::size_t kKeptFonts = 16;
    TKnownExtents& known = KnownExtents();
    const int dpi = canvas.device()->logicalDpiY();
    const auto it = std::find_if(known.begin(), known.end(),
                                 [&](const auto& extents) { return extents->Matches(canvas.font(), dpi); });
    if (it != known.end()) {
        // Moves the hit to the front and keeps the order of the rest: with A, B, C known, a hit on
        // C gives C, A, B. The last entry is therefore the least recently used one, which is
        // dropped when the list is full.
        std::rotate(known.begin(), it, it + 1);
    } else {
        if (known.size() == kKeptFonts)
            known.pop_back();
        known.insert(known.begin(), std::make_unique<TExtents>(canvas.font(), canvas.device(), dpi));
    }
    // Stays valid while the entry is in the list; a later lookup of a new font may drop it, so
    // callers use the reference at once and do not store it.
    return *known.front();
}

qreal TextWidth(const QPainter& canvas, QStringView text) {
    return ExtentsOf(canvas).Width(text);
}

int TextHeight(const QPainter& canvas) {
    return ExtentsOf(canvas).Height();
}

// The text colour is the pen's colour; working on a copy of the pen keeps its width and style.
void SetFontColor(QPainter& canvas, const QColor& color) {
    QPen pen = canvas.pen();
    pen.setColor(color);
    canvas.setPen(pen);
}

// A byte of one or two hexadecimal digits (upper case), or -1: a sign or a blank is no digit.
int HexByte(QStringView digits) {
    static const QString hexDigits = QStringLiteral("0123456789ABCDEF");
    if (digits.isEmpty() || digits.size() > 2)
        return -1;
    int value = 0;
    for (const QChar c : digits) {
        const qsizetype digit = hexDigits.indexOf(c);
        if (digit < 0)
            return -1;
        // "A5" gives 16 * 10 + 5 = 165; a single digit "F" gives 15.
        value = 16 * value + static_cast<int>(digit);
    }
    return value;
}

// Reads pairs of digits as red, green and blue from the left. A pair that is missing or not
// hexadecimal leaves its channel as it was: "COLOR=#FF80" on black sets red to 255 and green to
// 128, and blue stays 0.
void ApplyColor(QPainter& canvas, QString part) {
    part.remove(QLatin1Char('#'));
    const QString digits = TrimBlanks(part.toUpper().mid(6, kMaxAttributeText));
    QColor color = canvas.pen().color();
    const QStringView view(digits);
    const int red = HexByte(view.mid(0, 2)), green = HexByte(view.mid(2, 2)), blue = HexByte(view.mid(4, 2));
    if (red >= 0)
        color.setRed(red);
    if (green >= 0)
        color.setGreen(green);
    if (blue >= 0)
        color.setBlue(blue);
    SetFontColor(canvas, color);
}

// A value that is not a whole number leaves the font unchanged.
void ApplySize(QPainter& canvas, const QString& value) {
    bool ok = false;
    const int size = value.toInt(&ok);
    if (!ok)
        return;
    QFont font = canvas.font();
    // A negative size is a character height in pixels, as in the toolkit's font; 0 asks for the
    // default height, which here is that of the application's default font.
    if (size > 0) {
        font.setPointSize(size);
    } else if (size < 0) {
        font.setPixelSize(-size);
    } else {
        const QFont standard = QGuiApplication::font();
        // A Qt font reports -1 for the unit it was not set in, so the size has to be taken over in
        // the unit that the default font uses.
        if (standard.pixelSize() > 0)
            font.setPixelSize(standard.pixelSize());
        else
            font.setPointSizeF(standard.pointSizeF());
    }
    canvas.setFont(font);
}

// Only commas and semicolons part the attributes, so a face name may contain blanks: <FONT
// FACE=Times New Roman,SIZE=12> gives "FACE=Times New Roman" and "SIZE=12".
QStringList FontAttributes(const QString& tag) {
    QString text = TrimBlanks(tag.mid(5, kMaxAttributeText));
    text.chop(1);
    text = TrimBlanks(text);
    text.remove(QLatin1Char('"'));
    // Repeated because one replacement only halves a run: four blanks become two, then one.
    while (text.contains(QLatin1String("  ")))
        text = TrimBlanks(text.replace(QLatin1String("  "), QLatin1String(" ")));
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    return text.split(separators);
}

void ApplyFontAttributes(QPainter& canvas, const QString& tag) {
    // The attributes apply in the order written, each to the font left by the one before; a part
    // with another name has no effect.
    for (const QString& part : FontAttributes(tag)) {
        if (part.left(6).toUpper() == QLatin1String("COLOR=")) {
            ApplyColor(canvas, part);
        } else if (part.left(5).toUpper() == QLatin1String("FACE=")) {
            QFont font = canvas.font();
            font.setFamily(TrimBlanks(part.mid(5, kMaxAttributeText)));
            canvas.setFont(font);
        } else if (part.left(5).toUpper() == QLatin1String("SIZE=")) {
            ApplySize(canvas, part.mid(5, kMaxAttributeText));
        }
    }
}

// Writes every occurrence of the given tags in their upper-case form (one pass over the text).
void NormaliseTags(QString& text, std::initializer_list<const char*> tags) {
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0;
         at = text.indexOf(QLatin1Char('<'), at + 1)) {
        for (const char* tag : tags) {
            const QLatin1String upper(tag);
            if (QStringView(text).mid(at).startsWith(upper, Qt::CaseInsensitive)) {
                // The replacement is as long as what it replaces, so positions further on stay
                // valid.
                text.replace(at, upper.size(), upper);
                break;
            }
        }
    }
}

// Expects a tag that IsStyleTag accepted: the letter is at index 1 in "<B>" and at index 2 in
// "</B>". Styles are switches and do not nest, so one "</B>" ends bold however many "<B>" came
// before.
void SetStyle(QPainter& canvas, const QString& tag) {
    QFont font = canvas.font();
    const bool on = !tag.startsWith(QLatin1String("</"));
    switch (tag.at(on ? 1 : 2).unicode()) {
    case 'B':
        font.setBold(on);
        break;
    case 'I':
        font.setItalic(on);
        break;
    case 'U':
        font.setUnderline(on);
        break;
    case 'S':
        font.setStrikeOut(on);
        break;
    }
    canvas.setFont(font);
}

// Compares exactly, relying on NormaliseTags having put the tags in upper case.
bool IsStyleTag(const QString& tag) {
    static const QStringList styleTags = {"<B>", "<I>", "<U>", "<S>", "</B>", "</I>", "</U>", "</S>"};
    return styleTags.contains(tag);
}

// Right-justified and centred lines move right by the room they leave in the rectangle.
void AlignLines(const TTextItems& items, TAlignment alignment, int rectWidth) {
    if (alignment != taRightJustify && alignment != taCenter)
        return;
    std::vector<TTextItem*> line;
    int lineTop = -100;
    // With a rectangle 200 wide and a line of 149, the room is 51: right-justified words move by
    // 51, centred ones by 25, the half being cut to whole pixels. A line wider than the rectangle
    // has negative room and moves left.
    auto finishLine = [&] {
        qreal lineWidth = 0;
        for (const TTextItem* item : line)
            lineWidth = std::max(lineWidth, item->fx + item->fwidth);
        const qreal room = rectWidth - lineWidth;
        const qreal shift = alignment == taRightJustify ? room : std::trunc(room / 2);
        for (TTextItem* item : line)
            item->fx += shift;
        line.clear();
    };
    for (const auto& item : items) {
        if (item->fMode != TTextItem::kText)
            continue;
        // Words of one line share the same top and follow each other in the list, so a change of
        // top is what ends a line.
        if (item->fy != lineTop && !line.empty())
            finishLine();
        lineTop = item->fy;
        line.push_back(item.get());
    }
    if (!line.empty())
        finishLine();
}

// Needs at least one item. Each item begins where the one before ended; a tag has no width, so it
// passes the position on.
void MeasureItems(QPainter& canvas, const TTextItems& items, const QRect& rect, TFontStack& fontStack) {
    // The first item is its own predecessor, which makes it start at 0, 0.
    TTextItem* previous = items.front().get();
    for (const auto& owned : items) {
        TTextItem* current = owned.get();
        current->fx = previous->fx + previous->fwidth;
        current->fy = previous->fy;
        // May move the item down and back to the left edge, by wrapping or by a <BR>; the
        // comparison of tops below detects this.
        current->OutToCanvas(canvas, rect, true, fontStack);
        if (current != previous) {
            if (current->fy > previous->fy) {
                previous->fLastInLine = true;
                // A word right before the break loses its trailing blank in text and width, so
                // that alignment counts only what is visible.
                previous->fText = TrimBlanks(previous->fText);
                previous->fwidth = TextWidth(canvas, previous->fText);
            } else if (previous->fText.endsWith(kSoftHyphen)) {
                // The break was not taken here: the halves join without the hyphen.
                previous->fText.chop(1);
                // The start was computed with the hyphen included, so it moves back by that width:
                // after a first half of 40 with a hyphen of 4, the second half starts at 36.
                current->fx -= TextWidth(canvas, QString(kSoftHyphen));
            }
        }
        previous = current;
    }
}

} // namespace

// ---- TFontSaver, TFontStack ----

TFontSaver::TFontSaver(const QPainter& ASourceCanvas)
    : fFont(ASourceCanvas.font()), fColor(ASourceCanvas.pen().color()) {}

void TFontSaver::AssignIgnorePixelsPerInch(QPainter& ACanvas) const {
    ACanvas.setFont(fFont);
    SetFontColor(ACanvas, fColor);
}

// Leaves the canvas as it is, so attributes applied afterwards build on the font just saved.
void TFontStack::PushFont() {
    fFonts.emplace_back(*fCanvas);
}

void TFontStack::PopFont() {
    if (fFonts.empty())
        return;
    fFonts.back().AssignIgnorePixelsPerInch(*fCanvas);
    fFonts.pop_back();
}

// ---- TTextItem ----

void TTextItem::ApplyTag(QPainter& ACanvas, bool ACalcOnly, TFontStack& AFontStack) {
    if (IsStyleTag(fText)) {
        SetStyle(ACanvas, fText);
    } else if (fText == QLatin1String("</FONT>")) {
        // Brings back the whole font and colour saved at the opening tag, which also undoes style
        // changes made in between.
        AFontStack.PopFont();
    } else if (fText.startsWith(QLatin1String("<FONT"))) {
        AFontStack.PushFont();
        ApplyFontAttributes(ACanvas, fText);
    } else if (fText == QLatin1String("<BR>")) {
        // Only measuring moves positions, as the items carry their final places when drawn. The
        // step down is the height of the font in force at the break.
        if (ACalcOnly) {
            fy += TextHeight(ACanvas);
            fx = 0;
        }
    } else {
        // Not a tag this routine knows: it is text, from now on.
        fMode = kText;
    }
}

void TTextItem::OutToCanvas(QPainter& ACanvas, const QRect& ARect, bool ACalcOnly, TFontStack& AFontStack) {
    if (fMode == kTag)
        ApplyTag(ACanvas, ACalcOnly, AFontStack);
    // Tested again rather than with an else: ApplyTag may just have turned an unknown tag into
    // text, which then has to be measured like a word.
    if (fMode != kText)
        return;
    if (ACalcOnly) {
        fwidth = TextWidth(ACanvas, fText);
        fHeight = TextHeight(ACanvas);
        // The trailing blank may hang over the edge: in a width of 100, a word at 70 whose letters
        // take 30 stays on the line, whatever its blank adds.
        if (fx + TextWidth(ACanvas, TrimTrailingBlanks(fText)) > ARect.width()) {
            fy += fHeight;
            fx = 0;
        }
    } else {
        // Qt places text by its baseline, while fy is the top of the line, hence the ascent.
        ACanvas.drawText(QPointF(fx, fy + ExtentsOf(ACanvas).Ascent()),
                         Visible(TrimTrailingBlanks(fText).toString()));
    }
}

// ---- DrawHtmlText ----

QString TrimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && IsBlank(text.at(first)))
        ++first;
    while (last > first && IsBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QFont ExtentFont(QFont font) {
    // Kerning or ligatures would make a drawn word differ in width from the sum of advances it was
    // placed by.
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QString PreprocessHtmlText(QString AText) {
    // Repeated until no pair is left, so "&&&&" ends as one "&". Coming before the entities, it
    // also turns "&&nbsp;" into "&nbsp;", which is then replaced below.
    while (AText.contains(QLatin1String("&&")))
        AText.replace(QLatin1String("&&"), QLatin1String("&"));
    // Line feeds go and carriage returns become breaks, so a CR LF pair gives one break and a lone
    // line feed none.
    AText.remove(QChar(10));
    NormaliseTags(AText, {"<BR>"});
    AText.replace(QChar(13), QLatin1String("<BR>"));
    if (AText.contains(QLatin1Char('&'))) {
        AText.replace(QLatin1String("&shy;"), QString(kSoftHyphen), Qt::CaseInsensitive);
        AText.replace(QLatin1String("&nbsp;"), QString(kNoBreakSpace), Qt::CaseInsensitive);
    }
    // "<FONT " includes its blank, so a lower-case "<font>" without attributes is not rewritten
    // and ends up as text.
    NormaliseTags(AText, {"<B>", "<U>", "<S>", "<I>", "<FONT ", "</B>", "</U>", "</S>", "</I>", "</FONT>"});
    return AText;
}

TTextItems TokenizeHtmlText(const QString& AText) {
    TTextItems items;
    QString token;
    bool insideTag = false;
    auto emitToken = [&](int mode) {
        items.push_back(std::make_unique<TTextItem>(token, mode));
        token.clear();
    };
    for (const QChar c : AText) {
        // The break character stays with its word: "well-known fact" gives "well-", "known " and
        // "fact". Inside a tag these characters do not split.
        if (!insideTag && (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == kSoftHyphen)) {
            token += c;
            emitToken(TTextItem::kText);
        } else if (c == QLatin1Char('<')) {
            // Ends a pending word, and also an unfinished tag, which becomes text: "a<b<B>" gives
            // the texts "a" and "<b" and then the tag "<B>".
            if (!token.isEmpty())
                emitToken(TTextItem::kText);
            token = c;
            insideTag = true;
        } else if (c == QLatin1Char('>')) {
            token += c;
            // A ">" without a "<" before it also makes a tag item here; ApplyTag does not know it
            // and turns it into text.
            emitToken(TTextItem::kTag);
            insideTag = false;
        } else {
            token += c;
        }
    }
    // An unclosed tag at the end is kept as text too.
    if (!token.isEmpty())
        emitToken(TTextItem::kText);
    return items;
}

namespace {

// Runs `work` on the canvas as the routine measures and draws: the caller's font kept apart (unbalanced
// closing tags may empty the stack early), the stack holding it, plain extents, no brush and no
// background; the caller's font and colour come back afterwards.
template <typename Work> void WithTextCanvas(QPainter& canvas, Work&& work) {
    const TFontSaver callerFont(canvas);
    TFontStack fontStack(canvas);
    fontStack.PushFont();
    canvas.setFont(ExtentFont(canvas.font()));
    canvas.setBrush(Qt::NoBrush);
    canvas.setBackgroundMode(Qt::TransparentMode);
    work(fontStack);
    while (!fontStack.Empty())
        fontStack.PopFont();
    callerFont.AssignIgnorePixelsPerInch(canvas);
}

} // namespace

void DrawHtmlText(QPainter& ACanvas, const QString& AText, TAlignment AAlignment, bool ACalcOnly,
                  QRect& ARect) {
    WithTextCanvas(ACanvas, [&](TFontStack& fontStack) {
        const TTextItems items = TokenizeHtmlText(PreprocessHtmlText(AText));
        // Saves the state that measuring starts from; with balanced font tags, the pop after
        // measuring hands it to the drawing walk.
        fontStack.PushFont();
        if (items.empty()) {
            if (ACalcOnly)
                ARect.setHeight(0);
            // Leaving without a pop is fine, as WithTextCanvas empties the stack.
            return;
        }
        MeasureItems(ACanvas, items, ARect, fontStack);
        // Left-to-right text keeps the routine's own placing; other text is placed by its lines.
        const bool bidi = ACanvas.layoutDirection() == Qt::RightToLeft || HasRightToLeftText(items);
        if (!bidi)
            AlignLines(items, AAlignment, ARect.width());
        for (const auto& item : items) {
            if (item->fMode == TTextItem::kText) {
                item->fx += ARect.left();
                item->fy += ARect.top();
            }
        }
        fontStack.PopFont();
        if (ACalcOnly) {
            // Starting at the top gives tags without any text a height of 0.
            int bottom = ARect.top();
            for (const auto& item : items)
                if (item->fMode == TTextItem::kText)
                    bottom = std::max(bottom, item->fy + item->fHeight);
            // QRect's bottom is the last row inside it: with a top of 10 and text reaching down to
            // 42, the bottom is 41 and the height 32.
            ARect.setBottom(bottom - 1);
        } else if (bidi) {
            DrawBidiLines(ACanvas, items, AAlignment, ARect, fontStack);
        } else {
            for (const auto& item : items)
                item->OutToCanvas(ACanvas, ARect, false, fontStack);
        }
    });
}

int HtmlTextWidth(QPainter& ACanvas, const QString& AText) {
    // Wide enough that only the explicit breaks end lines.
    constexpr int kUnbounded = 1 << 24;
    qreal widest = 0;
    WithTextCanvas(ACanvas, [&](TFontStack& fontStack) {
        const TTextItems items = TokenizeHtmlText(PreprocessHtmlText(TrimBlanks(AText)));
        fontStack.PushFont();
        if (items.empty())
            return;
        MeasureItems(ACanvas, items, QRect(0, 0, kUnbounded, 1), fontStack);
        for (const auto& item : items)
            if (item->fMode == TTextItem::kText)
                widest = std::max(widest, item->fx + item->fwidth);
    });
    // Rounded up, since a rectangle narrower by a fraction would wrap the last word.
    return static_cast<int>(std::ceil(widest));
}

} // namespace orma
