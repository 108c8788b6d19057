#include "FuzzSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace vlm::fuzz {

namespace {

QTemporaryDir& scratchDir() {
    static QTemporaryDir dir;  // removed again when the run ends
    return dir;
}

}  // namespace

void initialize(int* argc, char*** argv) {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The file kinds record extended attributes and read settings; keep them
    // away from the real home folder.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    new QGuiApplication(*argc, *argv);  // lives as long as the process
    if (!scratchDir().isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        std::abort();
    }
}

QString writeScratchFile(const uint8_t* data, size_t size) {
    const QString path = scratchDir().filePath(QStringLiteral("input"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz: cannot write the scratch file\n");
        std::abort();
    }
    return path;
}

}  // namespace vlm::fuzz
