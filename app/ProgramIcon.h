#pragma once
// The program's icon, for its windows: the one installed in the desktop's icon theme (hicolor, beside
// the .desktop entry), so that the window and the entry show the same; where none is installed (a run
// from the build folder, another prefix), the copy compiled into the program.
#include <QIcon>
#include <QString>

namespace orma {

// The icon's name in the theme, the same as the .desktop entry's Icon key.
inline constexpr auto kProgramIconName = "orma-admin-consent";

[[nodiscard]] QIcon ProgramIcon();

} // namespace orma
