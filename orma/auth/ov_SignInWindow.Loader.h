#pragma once
#include "orma/auth/ov_SignInWindow.Interface.h"

#include <QStringList>

namespace orma {

// Loads the browser-window plugin once and keeps it loaded. It is looked for next to the executable
// (where the build tree writes it), then in the installed plugin folder relative to the executable;
// nowhere else.
// Throws std::runtime_error when it cannot be found or loaded.
[[nodiscard]] IBrowserWindowFactory& LoadBrowserWindowFactory();

// The folders to look in instead, for tests that make the plugin unavailable; empty restores the
// usual folders. Takes effect for a load not yet made.
void SetBrowserPluginFolders(const QStringList& folders);

} // namespace orma
