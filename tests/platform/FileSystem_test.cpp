// labels: platform
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/PlatformTestSupport.h"
#include "support/TestSupport.h"

using vlm::FileSystem;

using vlm::test::writeTestFile;

// Exercises the file, trash, text and date helpers on real folders and fixed sample values. The
// file tests build a small tree, call FileSystem and in several places look at the disk through
// Qt, so that a result is not judged by the same code that made it. The trash tests work with a
// temporary home. The text and date tests compare fixed inputs with expected values, and where a
// parser or decoder may refuse its input, an empty optional stands for the refusal.
TEST(FileSystem, FirstBytesAndAtomicWrites) {
    QTemporaryDir dir;
    const QString rar = dir.filePath("a.cbr");
    ASSERT_TRUE(writeTestFile(rar, "Rar!\x1a\x07\x00rest"));
    ASSERT_TRUE(writeTestFile(dir.filePath("short"), "PK"));
    struct Case {
        const char* what;
        QString path;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"a RAR file", rar, QByteArray("Rar!")},
        {"a file shorter than four bytes", dir.filePath("short"), QByteArray("PK")},
        {"a folder", dir.path(), std::nullopt},
        {"nothing there", dir.filePath("none"), std::nullopt},
    };
    // A file shorter than the requested length is no failure and gives the two bytes it has. A
    // folder and a missing path give no value, and then the error must carry a message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlm::Error e;
        EXPECT_EQ(FileSystem::readFirstBytes(c.path, 4, &e), c.expected);
        if (!c.expected) {
            EXPECT_FALSE(e.message.isEmpty());
        }
    }

    const QString target = dir.filePath("cover.jpg");
    ASSERT_TRUE(FileSystem::writeAtomically(target, "first"));
    // The target exists by now, so this write has to replace it instead of being refused.
    ASSERT_TRUE(FileSystem::writeAtomically(target, "second"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
    // Hidden files are listed too, because a leftover temporary file could have a name starting
    // with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("cover").size(), 1);  // no temp left
    vlm::Error e;
    EXPECT_FALSE(FileSystem::writeAtomically(dir.filePath("no/such/folder/x"), "x", &e));
    EXPECT_EQ(e.domain, vlm::kFileSystemErrorDomain);
}

TEST(FileSystem, ListingChildrenAndSubpaths) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Series/Issue 1");
    ASSERT_TRUE(writeTestFile(dir.filePath("Series/Issue 1/p01.jpg"), "x"));
    ASSERT_TRUE(writeTestFile(dir.filePath(".hidden"), "x"));
    ASSERT_TRUE(writeTestFile(dir.filePath("b.cbz"), "x"));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("Series/loop")));  // a link back up must not loop
    // The order is by character code: '.' comes before 'S', and 'S' before 'b'. Hidden entries are
    // included.
    EXPECT_EQ(FileSystem::contentsOfDirectory(dir.path()), (QStringList{".hidden", "Series", "b.cbz"}));
    // Paths are relative to the folder asked about, and a folder comes before its contents. The
    // link appears as an entry but is not entered, which is what ends the walk.
    EXPECT_EQ(FileSystem::subpathsOfDirectory(dir.path()),
              (QStringList{".hidden", "Series", "Series/Issue 1", "Series/Issue 1/p01.jpg", "Series/loop", "b.cbz"}));
    vlm::Error e;
    EXPECT_FALSE(FileSystem::contentsOfDirectory(dir.filePath("b.cbz"), &e));
    EXPECT_EQ(e.code, ENOTDIR);
    EXPECT_FALSE(FileSystem::subpathsOfDirectory(dir.filePath("none"), &e));
    EXPECT_TRUE(FileSystem::isDirectory(dir.filePath("Series/loop")));  // follows the link
    // Unlike isDirectory() above, attributes() describes the link itself and not the folder it
    // points to.
    auto link = FileSystem::attributes(dir.filePath("Series/loop"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymbolicLink);
}

TEST(FileSystem, ModificationDateCanBeSetBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("comic.cbz");
    ASSERT_TRUE(writeTestFile(path, "x"));
    const auto before = FileSystem::attributes(path);
    ASSERT_TRUE(before);
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC);
    ASSERT_TRUE(FileSystem::setModificationDate(path, old));
    // QDateTime compares instants, so the two are equal whatever time zone attributes() uses. The
    // whole number of seconds avoids a loss on file systems with coarse time stamps.
    EXPECT_EQ(FileSystem::attributes(path)->modified, old);
    vlm::Error e;
    EXPECT_FALSE(FileSystem::setModificationDate(dir.filePath("none"), old, &e));
    EXPECT_EQ(e.code, ENOENT);
}

TEST(FileSystem, TrashFollowsTheFreedesktopLayout) {
    vlm::test::TempHome home;
    const QString comic = home.file("Old Comic.cbr");
    ASSERT_TRUE(writeTestFile(comic, "Rar!"));
    vlm::Error e;
    auto trashed = FileSystem::moveToTrash(comic, &e);
    ASSERT_TRUE(trashed) << e.describe().toStdString();
    EXPECT_FALSE(QFile::exists(comic));
    EXPECT_EQ(*trashed, home.file(".local/share/Trash/files/Old Comic.cbr"));
    QFile info(home.file(".local/share/Trash/info/Old Comic.cbr.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    // The path is percent-encoded but keeps its slashes, so the space in "Old Comic.cbr" is
    // written as %20. The comparison stops before the deletion date, whose value depends on the
    // clock.
    EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(comic, "/") + "\nDeletionDate="))
        << text.toStdString();

    // A second item of the same name gets a name of its own; a folder goes too.
    ASSERT_TRUE(writeTestFile(comic, "Rar!"));
    // The plain name is taken in the trash by the first item, so a number goes in before the
    // extension.
    EXPECT_EQ(FileSystem::moveToTrash(comic), home.file(".local/share/Trash/files/Old Comic 2.cbr"));
    QDir(home.path()).mkpath("Folder Comic/p");
    EXPECT_EQ(FileSystem::moveToTrash(home.file("Folder Comic")), home.file(".local/share/Trash/files/Folder Comic"));
    EXPECT_FALSE(FileSystem::moveToTrash(comic, &e));  // nothing there any more
    EXPECT_EQ(e.code, ENOENT);
}

// A rename cannot cross volumes, so a file outside the home volume goes to a per-user trash folder
// at the top of its own volume.
TEST(FileSystem, TrashOnAnotherVolumeIsAtItsTop) {
    vlm::test::TempHome home;
    QTemporaryDir shm("/dev/shm/vlm-trash-XXXXXX");
    const auto homeAttrs = FileSystem::attributes(home.path());
    const auto shmAttrs = shm.isValid() ? FileSystem::attributes("/dev/shm") : std::nullopt;
    // With equal device numbers the file would belong to the home trash and the path expected
    // below would be wrong.
    if (!shmAttrs || !homeAttrs || shmAttrs->device == homeAttrs->device)
        GTEST_SKIP() << "no writable second volume at /dev/shm";
    const QString trash = "/dev/shm/.Trash-" + QString::number(getuid());
    // Noted before the move, because the cleanup may delete the whole trash folder just when this
    // test brought it into being.
    const bool trashExisted = QFileInfo::exists(trash);
    const QString comic = shm.filePath("c.cbz");
    ASSERT_TRUE(writeTestFile(comic, "PK"));
    vlm::Error e;
    auto trashed = FileSystem::moveToTrash(comic, &e);
    ASSERT_TRUE(trashed) << e.describe().toStdString();
    // Just the start of the name is compared, since an older c.cbz in this trash would give the
    // new item a numbered name.
    EXPECT_TRUE(trashed->startsWith(trash + "/files/c")) << trashed->toStdString();
    EXPECT_TRUE(QFile::exists(*trashed));
    // The trashed item now lies outside the temporary folder, whose own cleanup would not reach it
    // or its info record.
    QFile::remove(*trashed);
    QFile::remove(trash + "/info/" + QFileInfo(*trashed).fileName() + ".trashinfo");
    if (!trashExisted) QDir(trash).removeRecursively();
}

TEST(FileSystem, TildeExpansion) {
    vlm::test::TempHome home;
    const struct {
        QString in, out;
    } cases[] = {
        {"~", home.path()},
        {"~/Library/Application Support/Tessarine/Tessarine.sqlstore",
         home.path() + "/Library/Application Support/Tessarine/Tessarine.sqlstore"},
        {"~root/x", "/root/x"},
        {"~no-such-user-here/x", "~no-such-user-here/x"},
        {"/abs/~/x", "/abs/~/x"},
    };
    // A tilde counts at the start alone. A known account name gives that account's home, while an
    // unknown one leaves the text unchanged.
    for (const auto& c : cases) EXPECT_EQ(FileSystem::expandTilde(c.in), c.out) << c.in.toStdString();
}

TEST(TextHelpers, MacRomanUtf8AndUuids) {
    EXPECT_EQ(vlm::decodeMacRoman("Caf\x8e \xa5 \xd2x\xd3"), QString::fromUtf8("Café • “x”"));
    // This byte has no standard Unicode character, so it maps to a code point in the private use
    // area.
    EXPECT_EQ(vlm::decodeMacRoman("\xf0"), QString(QChar(0xF8FF)));
    EXPECT_EQ(vlm::decodeUTF8("Caf\xc3\xa9"), QString::fromUtf8("Café"));
    // The byte for é in MacRoman is a lone continuation byte in UTF-8; the decoder must refuse it,
    // not put in a replacement character.
    EXPECT_FALSE(vlm::decodeUTF8("Caf\x8e"));
    EXPECT_FALSE(vlm::decodeUTF8("\xc3"));  // cut in the middle of a character

    const QString a = vlm::newUUIDString(), b = vlm::newUUIDString();
    // The pattern wants upper case and no braces, whereas QUuid::toString() gives lower case in
    // braces by default.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(a).hasMatch())
        << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(DateText, WritesUtcAndReadsAnyOffset) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1365181401789, Qt::UTC);  // 2013-04-05 17:03:21.789
    // The 789 milliseconds are cut off, not rounded up to 22 seconds.
    EXPECT_EQ(vlm::dateText(t), "2013-04-05 17:03:21 +0000");
    // At this offset the clock reads 19:03:21, but the text must still give the UTC time.
    EXPECT_EQ(vlm::dateText(t.toOffsetFromUtc(7200)), "2013-04-05 17:03:21 +0000");
    const struct {
        const char* text;
        std::optional<qint64> secs;
    } cases[] = {
        {"2013-04-05 17:03:21 +0000", 1365181401},
        {"2013-04-05 19:03:21 +0200", 1365181401},
        {"2013-04-05 12:33:21 -0430", 1365181401},
        {"2013-04-05 17:03:21", std::nullopt},
        {"2013-04-05T17:03:21 +0000", std::nullopt},
        {"2013-02-30 17:03:21 +0000", std::nullopt},
        {"2013-04-05 24:00:00 +0000", std::nullopt},
        {"2013-04-05 17:03:21 +0060", std::nullopt},
        {" 2013-04-05 17:03:21 +0000", std::nullopt},
        {"", std::nullopt},
    };
    // The first three texts name one instant: 19:03:21 less two hours and 12:33:21 plus four and a
    // half hours are both 17:03:21 UTC. The others are refused for their shape or for a value out
    // of range, such as 30 February, hour 24 or offset minute 60.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = vlm::parseDateText(c.text);
        // ASSERT leaves the test on a mismatch, so below this line a parsed date means that c.secs
        // holds a value too.
        ASSERT_EQ(d.has_value(), c.secs.has_value());
        if (d) {
            EXPECT_EQ(d->toSecsSinceEpoch(), *c.secs);
        }
    }
}

TEST(Calendar, TruncationAndAddition) {
    const QDateTime local(QDate(2011, 3, 17), QTime(14, 30), Qt::LocalTime);
    EXPECT_EQ(vlm::dateAtZeroHour(local), QDateTime(QDate(2011, 3, 17), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(vlm::dateAtZeroHourFirstDayOfMonth(local), QDateTime(QDate(2011, 3, 1), QTime(0, 0), Qt::LocalTime));

    // 23:30 at -05:00 is already the next day in UTC.
    const QDateTime late(QDate(2011, 3, 31), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600);
    EXPECT_EQ(vlm::dateAtZeroHourUTC(late), QDateTime(QDate(2011, 4, 1), QTime(0, 0), Qt::UTC));
    // The instant is 04:30 on 1 April in UTC. Cutting to the month before converting would wrongly
    // give 1 March.
    EXPECT_EQ(vlm::dateAtZeroHourFirstDayOfMonthUTC(late), QDateTime(QDate(2011, 4, 1), QTime(0, 0), Qt::UTC));
    // The date's own offset is kept here, so the day remains 31 March.
    EXPECT_EQ(vlm::dateAtZeroHour(late), QDateTime(QDate(2011, 3, 31), QTime(0, 0), Qt::OffsetFromUTC, -5 * 3600));

    const QDateTime jan31(QDate(2012, 1, 31), QTime(10, 0), Qt::UTC);
    // February 2012 has no 31st day, so the result is held to its last day, the 29th in a leap
    // year.
    EXPECT_EQ(vlm::dateByAdding(jan31, 0, 1, 0), QDateTime(QDate(2012, 2, 29), QTime(10, 0), Qt::UTC));
    // One year back gives 31 January 2011, 31 days back from there give 31 December 2010, and
    // 10:00 plus 1:30:15 is 11:30:15.
    EXPECT_EQ(vlm::dateByAdding(jan31, -1, 0, -31, 1, 30, 15), QDateTime(QDate(2010, 12, 31), QTime(11, 30, 15), Qt::UTC));
    EXPECT_FALSE(vlm::dateAtZeroHour(QDateTime()).isValid());
}
