// labels: platform
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/vfs.h>

#include "platform/ExtendedAttributes.h"
#include "platform/PlatformTestSupport.h"

namespace xattr = vlm::xattr;

namespace {
// Exercises writing, reading, listing and removing extended attributes on real temporary files,
// through a symbolic link as well as directly. Each test makes its own folder, and makeFile puts
// the file in it that carries the attributes. Failures are judged by the errno code in the Error.
// The last test depends on the file system under the temporary folder and skips itself where that
// is not ext4.
constexpr char kName[] = "user.com.zephwork.vellumine.xattr.metadata";
// statfs reports this number for ext2 and ext3 as well, so the check below cannot tell them from
// ext4.
constexpr long kExt4Magic = 0xEF53;

QString makeFile(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    vlm::test::writeTestFile(path);
    return path;
}
}  // namespace

TEST(ExtendedAttributes, RoundTripListRemoveThroughLink) {
    QTemporaryDir dir;
    const QString file = makeFile(dir, "comic.cbr");
    const QString link = dir.filePath("link.cbr");
    ASSERT_TRUE(QFile::link(file, link));

    const QByteArray json = QString::fromUtf8("{\"title\":\"Ästhetik\"}").toUtf8();
    vlm::Error e;
    ASSERT_TRUE(xattr::write(link, kName, json, &e)) << e.describe().toStdString();
    EXPECT_EQ(xattr::read(file, kName), json);  // written through the link onto the file
    ASSERT_TRUE(xattr::write(file, "user.empty", QByteArray()));
    // An attribute with an empty value still exists, unlike a removed one, for which read fails
    // with ENODATA.
    EXPECT_EQ(xattr::read(link, "user.empty"), QByteArray());
    // The explicit length keeps the null byte and what follows; from the literal alone the array
    // would end after "a".
    const QByteArray binary("a\0b\xff", 4);
    ASSERT_TRUE(xattr::write(file, "user.bin", binary));
    EXPECT_EQ(xattr::read(file, "user.bin"), binary);

    auto names = xattr::list(link);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->contains(kName));
    EXPECT_TRUE(names->contains("user.empty"));

    ASSERT_TRUE(xattr::remove(link, kName));
    EXPECT_FALSE(xattr::read(file, kName, &e));
    EXPECT_EQ(e.code, ENODATA);
    EXPECT_EQ(e.domain, xattr::kErrorDomain);
    EXPECT_EQ(e.path, file);
    EXPECT_FALSE(xattr::remove(file, kName, &e));
    EXPECT_EQ(e.code, ENODATA);
}

TEST(ExtendedAttributes, FailuresAreReported) {
    QTemporaryDir dir;
    const QString file = makeFile(dir, "f");
    struct Case {
        const char* what;
        QString path;
        QByteArray value;
        int code;
    } cases[] = {
        {"missing file", dir.filePath("none"), "x", ENOENT},
        {"file system without user attributes", "/proc/self/status", "x", ENOTSUP},
        {"over the kernel's limit", file, QByteArray(70000, 'x'), E2BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlm::Error e;
        EXPECT_FALSE(xattr::write(c.path, kName, c.value, &e));
        EXPECT_EQ(e.code, c.code) << e.describe().toStdString();
        EXPECT_FALSE(e.message.isEmpty());
        // In the oversized case the file itself is fine, so this failing read shows that the
        // refused write stored nothing.
        EXPECT_FALSE(xattr::read(c.path, kName, &e));
    }
    EXPECT_FALSE(xattr::list(dir.filePath("none")));
}

TEST(ExtendedAttributes, ValueBeyondTheFileSystemBlockFailsOnExt4) {
    QTemporaryDir dir;
    const QString file = makeFile(dir, "f");
    struct statfs fs {};
    ASSERT_EQ(statfs(QFile::encodeName(file).constData(), &fs), 0);
    if (static_cast<long>(fs.f_type) != kExt4Magic) GTEST_SKIP() << "the temporary folder is not on ext4";
    // With 4096-byte blocks this makes 4097 bytes, well under the kernel's own limit, so the
    // refusal has to come from the file system.
    const QByteArray big(static_cast<int>(fs.f_bsize) + 1, 'x');
    vlm::Error e;
    EXPECT_FALSE(xattr::write(file, kName, big, &e));
    EXPECT_TRUE(e.code == ENOSPC || e.code == E2BIG) << e.describe().toStdString();
    // The failure left no partial value behind.
    EXPECT_FALSE(xattr::read(file, kName));
}
