#pragma once
// The settings store's care for its INI file, where the store is one (not on Windows, where it is the
// registry: RegIniFile.Backup.cpp is built elsewhere only); not part of the installed headers.
#include <QString>

namespace orma::RegIniDetail {

// Raises ERegistryError when `path` is a symbolic link to a file that the user running the program does
// not own (or to none): writing through it would replace that file by one of this user's, and as root
// lock its owner out. The first refusal of the process is also reported on standard error.
void RefuseLinkToAnotherUsersFile(const QString& path);

// Before the store file is rewritten: when the rewrite would lose content the store cannot keep (text
// that is not UTF-8, a key given twice, comments, lines the store does not understand, anything it would
// write otherwise), the file as it stands is kept as `storeFile`.bak. The store's own files come back as
// they are, so this happens once for what a hand or another program put in. Raises ERegistryError when
// the copy cannot be made.
void KeepFormerFileIfLossy(const QString& storeFile);

} // namespace orma::RegIniDetail
