/*
 * Finds and loads the browser module once, keeping the factory in a function-local static so later
 * calls return it without searching. It tries the installed library folder beside the executable,
 * then the build tree's folder.
 */
#include "WebBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace tallyglass {

WebBrowserFactory *webBrowserFactory(QString *error)
{
    static WebBrowserFactory *factory = nullptr;
    if (factory)
        return factory;
    // Beside an installed program the module lies in its library folder; in a build tree, in
    // the tree's own plugin folder.
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList folders{
        QDir(appDir).filePath(QStringLiteral(TALLYGLASS_PLUGIN_RELATIVE_DIR)),
        QStringLiteral(TALLYGLASS_PLUGIN_BUILD_DIR),
    };
    QStringList tried;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QStringLiteral("libtallyglass_webengine.so"));
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        if (auto *f = qobject_cast<WebBrowserFactory *>(loader.instance())) {
            factory = f;
            return factory;
        }
        tried << path + QStringLiteral(": ") + loader.errorString();
    }
    // With no file found, the error names the folders searched; otherwise it lists each failed
    // path with its loader message, one per line. A failure is not kept, so the next call searches
    // again.
    if (error)
        *error = tried.isEmpty() ? QStringLiteral("The web browser module was not found in %1.")
                                       .arg(folders.join(QStringLiteral(", ")))
                                 : tried.join(u'\n');
    return nullptr;
}

} // namespace tallyglass
