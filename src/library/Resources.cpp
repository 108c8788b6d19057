/*
 * Looks up the resource folder anew on each call and reads whole files from it. defaultTokens()
 * reads through readResourceText(), which gets its path from resourcePath(), so a changed
 * environment variable takes effect at the next read. A file that cannot be opened comes back as
 * nullopt through both.
 */
#include "library/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vlm {

QString resourcesFolder() {
    const QString override = qEnvironmentVariable("VLM_RESOURCES_DIR");
    if (!override.isEmpty()) return override;
    // An installed copy keeps them in share/vellumine beside its bin folder.
    if (QCoreApplication::instance()) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vellumine"));
        // One known file marks a real install: for a program in /opt/v/bin, /opt/v/share/vellumine
        // is used only if it holds this list.
        if (QFileInfo(installed + QStringLiteral("/db_default_genres.txt")).isFile()) return installed;
    }
    return QStringLiteral(VLM_RESOURCES_DIR);
}

QString resourcePath(const QString& fileName) {
    return QDir(resourcesFolder()).filePath(fileName);
}

std::optional<QString> readResourceText(const QString& fileName) {
    // A resource name is a plain file name; anything else never leaves the folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String("..") ||
        fileName == QLatin1String("."))
        return std::nullopt;
    QFile file(resourcePath(fileName));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

std::optional<QStringList> defaultTokens(const QString& list) {
    const auto text = readResourceText(QStringLiteral("db_default_%1.txt").arg(list));
    if (!text) return std::nullopt;
    QStringList lines = text->split(QLatin1Char('\n'));
    // Also drops the empty piece after a final line feed; an empty file gives an empty list, not
    // nullopt.
    lines.removeAll(QString());
    return lines;
}

}  // namespace vlm
