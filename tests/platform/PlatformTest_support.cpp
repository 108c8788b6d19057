/*
 * Writes test files whole: a failed open or a short write answers false.
 */
#include "platform/PlatformTestSupport.h"

#include <QFile>

namespace vlm::test {

bool writeTestFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace vlm::test
