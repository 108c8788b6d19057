/*
 * Builds each path from an environment variable or, failing that, from HOME and a fixed suffix. An
 * empty string means no folder was found, and each helper passes it on, so a suffix is not added
 * to a missing base, which would give a path at the root. Only the desktop lookup also reads a
 * file, between those two steps.
 */
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vlm {

namespace {

QString home() {
    const QString h = qEnvironmentVariable("HOME");
    // A relative HOME counts as none. Cleaning drops a trailing slash, so "/home/u/" becomes
    // "/home/u" and callers can append "/...".
    return QDir::isAbsolutePath(h) ? QDir::cleanPath(h) : QString();
}

// The XDG variable if it is an absolute path, else HOME + fallback.
QString xdgBase(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    const QString h = home();
    return h.isEmpty() ? QString() : h + QLatin1Char('/') + QLatin1String(fallback);
}

QString withApp(const QString& base) {
    return base.isEmpty() ? QString() : base + QStringLiteral("/Vellumine");
}

// XDG_DESKTOP_DIR="$HOME/Desktop" in user-dirs.dirs; only "$HOME/..." and
// absolute values are meaningful there.
QString desktopFromUserDirs() {
    const QString config = xdgBase("XDG_CONFIG_HOME", ".config");
    if (config.isEmpty()) return {};
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // Anchored at the line start, so an entry commented out with '#' does not match.
    static const QRegularExpression line(QStringLiteral("^\\s*XDG_DESKTOP_DIR\\s*=\\s*\"([^\"]*)\""));
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine());
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) continue;
        QString value = m.captured(1);
        if (value.startsWith(QLatin1String("$HOME"))) {
            const QString h = home();
            if (h.isEmpty()) return {};
            // "$HOME" is five characters: "$HOME/Desk" with home "/home/u" becomes "/home/u/Desk".
            value = h + value.mid(5);
        }
        // The first matching entry decides; if its value is relative, the empty result sends
        // desktopFolder() on to its HOME fallback.
        return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
    }
    return {};
}

}  // namespace

QString userDataFolder() { return xdgBase("XDG_DATA_HOME", ".local/share"); }

QString applicationSupportFolder() { return withApp(userDataFolder()); }

QString desktopFolder() {
    const QString value = qEnvironmentVariable("XDG_DESKTOP_DIR");
    if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    const QString fromFile = desktopFromUserDirs();
    if (!fromFile.isEmpty()) return fromFile;
    const QString h = home();
    return h.isEmpty() ? QString() : h + QStringLiteral("/Desktop");
}

QString userCacheFolder() { return xdgBase("XDG_CACHE_HOME", ".cache"); }

QString cacheFolder() { return withApp(userCacheFolder()); }

QString configFolder() { return withApp(xdgBase("XDG_CONFIG_HOME", ".config")); }

QString stateFolder() { return withApp(xdgBase("XDG_STATE_HOME", ".local/state")); }

}  // namespace vlm
