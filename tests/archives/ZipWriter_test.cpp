// labels: archives zip
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "archives/ZEPHArchiveZIP.h"
#include "archives/ZipWriter.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

TEST(ZipWriter, WritesStoredEntriesAndAComment) {
    test::TempHome home;
    const QString path = home.file("out.cbz");
    const QByteArray page = test::pageBytes(9, 7000);
    {
        ZipWriter writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.addStoredEntry(QString::fromUtf8("Kapitel 1/Seite 01.jpg"), page));
        ASSERT_TRUE(writer.addStoredEntry("ComicInfo.xml", "<ComicInfo/>"));
        // An entry without a name is refused, but the writer stays usable: close still succeeds
        // and the listing below has exactly two entries.
        EXPECT_FALSE(writer.addStoredEntry("", "no name"));
        // Finishes the archive and stores the comment, which the ZIP class then reads back as its
        // metadata.
        ASSERT_TRUE(writer.close(R"({"appID":"Vellumine"})"));
    }
    EXPECT_EQ(test::runProgram("/usr/bin/unzip", {"-tq", path}), 0);
    ZEPHArchiveZIP zip(path);
    const auto files = zip.archivedFiles();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2);
    EXPECT_EQ(files->at(0).name(), QString::fromUtf8("Kapitel 1/Seite 01.jpg"));
    EXPECT_EQ(files->at(0).compressedSize(), 7000u) << "stored, not compressed";
    EXPECT_EQ(zip.extractArchivedFile(files->at(0)), page);
    EXPECT_EQ(zip.metadata(), R"({"appID":"Vellumine"})");
    EXPECT_EQ(zip.comicRackXMLMetadata(), QByteArray("<ComicInfo/>"));
}

TEST(ZipWriter, NeverReplacesAndLeavesNothingOnFailure) {
    test::TempHome home;
    const QString existing = home.file("existing.cbz");
    test::writeFile(existing, "someone else's file");
    {
        ZipWriter writer(existing);
        // The failed writer is also destroyed in this scope, so its cleanup must not remove a file
        // that it did not create.
        EXPECT_FALSE(writer.open());
    }
    EXPECT_EQ(test::readFile(existing), QByteArray("someone else's file"));

    // The zero byte needs the explicit length 3, as the literal would otherwise end after the "a".
    // The abandoned case has no comment because it never calls close.
    const struct {
        const char* label;
        QByteArray comment;
    } cases[] = {
        {"too long", QByteArray(ZipMaxCommentBytes + 1, 'c')},
        {"zero byte", QByteArray("a\0b", 3)},
        {"abandoned", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = home.file("new.cbz");
        {
            ZipWriter writer(path);
            ASSERT_TRUE(writer.open());
            ASSERT_TRUE(writer.addStoredEntry("1.jpg", "one"));
            if (std::string(c.label) != "abandoned") {
                EXPECT_FALSE(writer.close(c.comment));
            }
        }
        // Checked after the writer is gone, since its destructor is the last chance to clean up.
        // All rounds share one path, and open refuses an existing file, so a leftover would also
        // stop the next round.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

}  // namespace
}  // namespace vlm
