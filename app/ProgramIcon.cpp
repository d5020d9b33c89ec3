#include "app/ProgramIcon.h"

#include <QDirIterator>

namespace orma {
namespace {

// Every size rendered into resources/icons/hicolor, which the program carries as resources too.
QIcon BundledIcon() {
    QIcon icon;
    QDirIterator files(QStringLiteral(":/orma/app/icons/hicolor"),
                       {QString::fromLatin1(kProgramIconName) + QStringLiteral(".png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        icon.addFile(files.next());
    return icon;
}

} // namespace

QIcon ProgramIcon() {
    return QIcon::fromTheme(QString::fromLatin1(kProgramIconName), BundledIcon());
}

} // namespace orma
