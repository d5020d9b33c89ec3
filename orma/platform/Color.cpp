/*
 * Turns the toolkit's colour values into plain RGB or a QColor, and a QColor back into a plain
 * value. A negative value goes by its low byte: RoleOf may give a palette role for it, otherwise
 * the fixed default table answers, which also serves when there is neither a given palette nor an
 * application object. The overloads with and without a palette share one path and differ only in
 * the pointer they pass, null for the application's palette.
 */
#include "orma/platform/Color.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <optional>

namespace orma {
namespace {

constexpr int kSystemColorCount = 31;

// The system's default colours (index = low byte of the system colour value), used for the
// colours that have no palette role.
constexpr std::array<uint32_t, kSystemColorCount> kWindowsDefaultsRGB = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

struct TPaletteRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

std::optional<TPaletteRole> RoleOf(int index) {
    switch (index) {
    case 4:  // menu
    case 30: // menu bar
        return TPaletteRole{QPalette::Active, QPalette::Window};
    case 5:
        return TPaletteRole{QPalette::Active, QPalette::Base};
    case 7: // menu text
    case 8:
        return TPaletteRole{QPalette::Active, QPalette::WindowText};
    case 13:
        return TPaletteRole{QPalette::Active, QPalette::Highlight};
    case 14:
        return TPaletteRole{QPalette::Active, QPalette::HighlightedText};
    case 15: // button face: the background of dialogs and panels
        return TPaletteRole{QPalette::Active, QPalette::Window};
    case 16:
        return TPaletteRole{QPalette::Active, QPalette::Dark};
    case 17:
        // The one role taken from the Disabled group: grey text is window text as a disabled
        // widget shows it.
        return TPaletteRole{QPalette::Disabled, QPalette::WindowText};
    case 18:
        return TPaletteRole{QPalette::Active, QPalette::ButtonText};
    case 20:
        return TPaletteRole{QPalette::Active, QPalette::Light};
    case 21:
        return TPaletteRole{QPalette::Active, QPalette::Shadow};
    case 22:
        return TPaletteRole{QPalette::Active, QPalette::Midlight};
    case 23:
        return TPaletteRole{QPalette::Active, QPalette::ToolTipText};
    case 24:
        return TPaletteRole{QPalette::Active, QPalette::ToolTipBase};
    case 26:
        return TPaletteRole{QPalette::Active, QPalette::Link};
    default:
        // Indexes without a role, such as 2 or 29, get their colour from the default table
        // whatever the palette holds.
        return std::nullopt;
    }
}

// palette: null for the application's (none without an application object).
TColor SystemColorToRGB(int index, const QPalette* palette) {
    // Callers mask the index to 0..255, so it is never negative; 31 and above must stop here,
    // before the table is read.
    if (index >= kSystemColorCount)
        return clBlack; // the system answers 0 for an unknown index
    if (const auto role = RoleOf(index); role && (palette || qGuiApp))
        return FromQColor((palette ? *palette : QGuiApplication::palette()).color(role->group, role->role));
    // The table is written as 0xRRGGBB but a TColor has red lowest, so the bytes change places:
    // index 2, 0x99B4D1, becomes 0xD1B499.
    const uint32_t rgb = kWindowsDefaultsRGB[static_cast<size_t>(index)];
    return RGBToColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor PaintColor(TColor color, const QPalette* palette) {
    // Must come first: clNone is positive and its three low bytes are 0xFF, so it would otherwise
    // paint white.
    if (color == clNone)
        return QColor(Qt::transparent);
    // A non-negative value keeps its high byte here, but the three getters below ignore it:
    // 0x020000FF paints the same red as 0x0000FF.
    const TColor rgb = color < 0 ? SystemColorToRGB(color & 0xFF, palette) : color;
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

} // namespace

TColor ColorToRGB(TColor color) {
    // clBtnFace, 0xFF00000F, is negative as an int32_t and gives index 15.
    return color < 0 ? SystemColorToRGB(color & 0xFF, nullptr) : color;
}

TColor ColorToRGB(TColor color, const QPalette& palette) {
    return color < 0 ? SystemColorToRGB(color & 0xFF, &palette) : color;
}

QColor ToQColor(TColor color) {
    return PaintColor(color, nullptr);
}

QColor ToQColor(TColor color, const QPalette& palette) {
    return PaintColor(color, &palette);
}

TColor FromQColor(const QColor& color) {
    const QColor c = color.toRgb();
    return RGBToColor(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                      static_cast<uint8_t>(c.blue()));
}

} // namespace orma
