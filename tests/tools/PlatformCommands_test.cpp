// labels: platform
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/Archiver.h"
#include "platform/IndexSet.h"
#include "support/TestSupport.h"

using vlm::test::runTool;

namespace {
// WriteOnly truncates, so a second call on the same path replaces the contents; a short write
// counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}  // namespace

TEST(PlatformCommands, ExtendedAttributes) {
    QTemporaryDir dir;
    const QString file = dir.filePath("c.cbr");
    ASSERT_TRUE(writeFile(file, "Rar!"));
    // Linux wants a namespace prefix, and user. is the one open to ordinary processes. The file
    // system of the temporary folder has to support it.
    const QString name = "user.com.zephwork.vellumine.xattr.metadata";
    EXPECT_EQ(runTool({"xattr-set", file, name, "{\"a\":1}"}).exitCode, 0);
    EXPECT_EQ(runTool({"xattr-get", file, name}).out, "{\"a\":1}");
    EXPECT_TRUE(runTool({"xattr-list", file}).out.contains(name.toUtf8()));
    EXPECT_EQ(runTool({"xattr-remove", file, name}).exitCode, 0);
    const auto missing = runTool({"xattr-get", file, name});
    EXPECT_EQ(missing.exitCode, 1);
    // The number is the system's errno, here ENODATA because the attribute was just removed; the
    // constant keeps the test in step with the platform.
    EXPECT_TRUE(missing.err.contains("ExtendedAttributeErrorDomain " + QByteArray::number(ENODATA))) << missing.err.toStdString();
    // Files under /proc take no user attributes, so setting one fails.
    EXPECT_EQ(runTool({"xattr-set", "/proc/self/status", name, "x"}).exitCode, 1);
    EXPECT_EQ(runTool({"xattr-get", file}).exitCode, 2);
}

TEST(PlatformCommands, AliasAndUnarchive) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.cbz");
    ASSERT_TRUE(writeFile(file, "PK"));
    const QString data = dir.filePath("a.alias");
    const auto made = runTool({"alias", file, data});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("inode: "));
    // The old path is now dead, but a rename keeps the inode, so the alias can still lead to the
    // file under its new name.
    ASSERT_TRUE(QFile::rename(file, dir.filePath("b.cbz")));
    EXPECT_EQ(runTool({"alias-resolve", data}).out.trimmed(), dir.filePath("b.cbz").toUtf8());
    EXPECT_EQ(runTool({"alias", dir.filePath("none")}).exitCode, 1);
    EXPECT_EQ(runTool({"alias-resolve", file}).exitCode, 1);  // not alias data

    const QString archived = dir.filePath("rows.bin");
    // In the output 1, 2 and 3 collapse into a range, while 7 stands alone.
    ASSERT_TRUE(writeFile(archived, *vlm::Archiver::archivedData(QVariant::fromValue(vlm::IndexSet{1, 2, 3, 7}))));
    EXPECT_EQ(runTool({"unarchive", archived}).out.trimmed(), "indexes 1-3,7");
    // The literal has no zero byte inside, so its conversion to QByteArray keeps all of it.
    ASSERT_TRUE(writeFile(archived, "VLMA\x01\x0a\xff\xff\xff\x0f"));
    const auto bad = runTool({"unarchive", archived});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("ArchiverErrorDomain 3:")) << bad.err.toStdString();
}
