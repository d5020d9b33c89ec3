#include "orma/auth/ov_SignInWindow.Loader.h"

#include "orma/platform/ExplainedError.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QStringList>
#include <stdexcept>

namespace orma {
namespace {

constexpr const char* PluginBaseName = "orma_browserwindow";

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

IBrowserWindowFactory* TryLoad(QPluginLoader& loader, const QString& folder, QStringList& failures) {
    loader.setFileName(QDir(folder).filePath(QLatin1String(PluginBaseName)));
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

} // namespace

IBrowserWindowFactory& LoadBrowserWindowFactory() {
    static QPluginLoader loader;
    static IBrowserWindowFactory* factory = nullptr;
    if (factory)
        return *factory;
    QStringList failures;
    for (const QString& folder : PluginFolders())
        if ((factory = TryLoad(loader, folder, failures)))
            return *factory;
    throw EExplainedError(
        QStringLiteral("Das Anmeldefenster fehlt oder die Web-Engine, die es braucht, ist nicht installiert. "
                       "Installieren Sie das Programm vollständig neu."),
        QStringLiteral("The browser window cannot be loaded: %1")
            .arg(failures.join(QLatin1String("; ")))
            .toStdString());
}

void SetBrowserPluginFolders(const QStringList& folders) {
    FoldersSet() = folders;
}

} // namespace orma
