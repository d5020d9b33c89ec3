#include "orma/auth/ov_SignInWindow.Loader.h"

#include "orma/platform/ExplainedError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>
#include <stdexcept>

namespace orma {
namespace {

constexpr const char* kPluginBaseName = "orma_browserwindow";
// The package that installs the plugin where the program looks for it.
constexpr const char* kPluginPackage = "orma-admin-consent-browserwindow";

QStringList& FoldersSet() {
    static QStringList folders;
    return folders;
}

QStringList PluginFolders() {
    if (!FoldersSet().isEmpty())
        return FoldersSet();
    const QDir executableFolder(QCoreApplication::applicationDirPath());
    return {executableFolder.path(), QDir::cleanPath(executableFolder.filePath(
                                         QStringLiteral(ORMA_BROWSER_PLUGIN_INSTALL_RELATIVE_DIR)))};
}

// Failures of plugin files that were there: they name their file themselves.
IBrowserWindowFactory* TryLoad(QPluginLoader& loader, const QString& folder, QStringList& failures) {
    loader.setFileName(QDir(folder).filePath(QLatin1String(kPluginBaseName)));
    if (!QFileInfo::exists(loader.fileName()))
        return nullptr;
    if (!loader.load()) {
        failures.append(loader.errorString());
        return nullptr;
    }
    if (auto* factory = qobject_cast<IBrowserWindowFactory*>(loader.instance()))
        return factory;
    failures.append(QStringLiteral("%1 is no browser-window plugin").arg(loader.fileName()));
    loader.unload();
    return nullptr;
}

// Without the plugin's package the program still signs in through the system browser, as documented;
// a plugin that is there but does not load mostly lacks the web engine, which its package brings.
[[noreturn]] void ThrowUnavailable(const QStringList& folders, const QStringList& failures) {
    const QString package = QLatin1String(kPluginPackage);
    const QString explanation =
        failures.isEmpty()
            ? QStringLiteral("Das Anmeldefenster ist nicht installiert. Es gehört zum Paket %1; installieren "
                             "Sie dieses Paket, wenn Sie sich im Programm selbst anmelden wollen.")
                  .arg(package)
            : QStringLiteral(
                  "Das Anmeldefenster ist installiert, lässt sich aber nicht laden; meist fehlt die "
                  "Web-Engine (Qt WebEngine), die es braucht. Installieren Sie das Paket %1 erneut, "
                  "damit auch seine Abhängigkeiten installiert werden.")
                  .arg(package);
    QString details = QStringLiteral("Looked for %1 in: %2")
                          .arg(QLatin1String(kPluginBaseName), folders.join(QLatin1String(", ")));
    if (!failures.isEmpty())
        details += QStringLiteral("; ") + failures.join(QLatin1String("; "));
    throw EExplainedError(explanation, details.toStdString());
}

} // namespace

IBrowserWindowFactory& LoadBrowserWindowFactory() {
    static QPluginLoader loader;
    static IBrowserWindowFactory* factory = nullptr;
    if (factory)
        return *factory;
    const QStringList folders = PluginFolders();
    QStringList failures;
    for (const QString& folder : folders)
        if ((factory = TryLoad(loader, folder, failures)))
            return *factory;
    ThrowUnavailable(folders, failures);
}

void SetBrowserPluginFolders(const QStringList& folders) {
    FoldersSet() = folders;
}

} // namespace orma
