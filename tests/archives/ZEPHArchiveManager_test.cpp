// labels: archives zip
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ArchiveFixtures.h"
#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveManager.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::writeFile;

// What recognition must answer for one path: a kind, or a refusal code, or
// (for the kinds that may refuse a damaged file themselves) "no error".
struct RecognitionCase {
    const char* label;
    // Runs inside the loop, once the temporary folder exists, and creates whatever the case needs
    // before it answers the path.
    std::function<QString(const QString& dir)> make;  // answers the path to recognise
    // The loop tests for type >= 0, so the -1 convention relies on the archive kinds having values
    // of zero or more.
    int type;       // expected kind, or -1
    int errorCode;  // expected code when no archive, or 0
    // For files that have only the opening bytes of their kind and no body behind them. With this
    // set, a null archive passes as long as the error is null too; if an archive does come back,
    // it is checked like the others.
    bool kindMayRefuse = false;
};

// Uses EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
// function that returns a string.
QString file(const QString& dir, const char* name, const QByteArray& bytes) {
    const QString p = dir + '/' + name;
    EXPECT_TRUE(writeFile(p, bytes));
    return p;
}

QString zipFile(const QString& dir, const char* name) {
    const QString p = dir + '/' + name;
    EXPECT_TRUE(test::writeZip(p, {{"1.jpg", "page", false}}));
    return p;
}

TEST(ZEPHArchiveManager, RecognisesByContentNotName) {
    test::TempHome home;
    const QString dir = home.path();
    // Names and contents disagree on purpose: a ZIP called .cbr, text called .cbz, a folder called
    // comic.cbz. A path that cannot be reached gives CannotOpen, while something that exists but
    // matches no kind gives UnknownFormat.
    const std::vector<RecognitionCase> cases = {
        {"zip named cbr", [](const QString& d) { return zipFile(d, "a.cbr"); }, ZEPHArchiveTypeZIP, 0},
        {"zip without extension", [](const QString& d) { return zipFile(d, "plain"); }, ZEPHArchiveTypeZIP, 0},
        {"spanned marker", [](const QString& d) { return file(d, "s.zip", "PK00PK\x03\x04rest"); },
         ZEPHArchiveTypeZIP, 0},
        {"text named cbz", [](const QString& d) { return file(d, "t.cbz", "hello, world\n"); }, -1,
         ZEPHArchiveErrorUnknownFormat},
        {"rar magic", [](const QString& d) { return file(d, "r.cbz", "Rar!\x1a\x07\x00"); }, ZEPHArchiveTypeRAR, 0,
         true},
        {"pdf magic", [](const QString& d) { return file(d, "p.cbz", "%PDF-1.4\n"); }, ZEPHArchiveTypePDF, 0, true},
        {"three bytes", [](const QString& d) { return file(d, "short.zip", "PK\x03"); }, -1,
         ZEPHArchiveErrorUnknownFormat},
        {"empty file", [](const QString& d) { return file(d, "empty.cbz", ""); }, -1, ZEPHArchiveErrorUnknownFormat},
        {"missing file", [](const QString& d) { return d + "/missing.cbz"; }, -1, ZEPHArchiveErrorCannotOpen},
        {"empty path", [](const QString&) { return QString(); }, -1, ZEPHArchiveErrorCannotOpen},
        {"fifo never blocks",
         [](const QString& d) {
             // A plain open for reading on a pipe waits until a writer appears, and none ever does
             // here. Recognition that opened it that way would hang the test rather than fail it.
             const QString p = d + "/pipe.cbz";
             EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
             return p;
         },
         -1, ZEPHArchiveErrorUnknownFormat},
        {"character device", [](const QString&) { return QStringLiteral("/dev/zero"); }, -1,
         ZEPHArchiveErrorUnknownFormat},
        {"folder",
         [](const QString& d) {
             QDir(d).mkpath("comic.cbz");
             return d + "/comic.cbz";
         },
         ZEPHArchiveTypeFolder, 0},
        {"link to a zip",
         [](const QString& d) {
             // The contents are found through the link, but the path check in the loop expects the
             // archive to keep the link's own path, not the target's.
             const QString target = zipFile(d, "target.zip");
             QFile::link(target, d + "/link.cbz");
             return d + "/link.cbz";
         },
         ZEPHArchiveTypeZIP, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = c.make(dir);
        Error error;
        const auto archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path, &error);
        if (c.type >= 0) {
            if (!archive && c.kindMayRefuse) {
                // A null archive with no error means that the kind was recognised and its own
                // reader declined the file.
                EXPECT_TRUE(error.isNull()) << error.describe().toStdString();
                continue;
            }
            // ASSERT, because the next lines dereference the archive. It ends the whole test, not
            // just this case.
            ASSERT_TRUE(archive) << error.describe().toStdString();
            EXPECT_EQ(archive->type(), c.type);
            EXPECT_EQ(archive->path(), path);
        } else {
            EXPECT_FALSE(archive);
            EXPECT_EQ(error.domain, ZEPHArchiveErrorDomain);
            EXPECT_EQ(error.code, c.errorCode);
            // The error repeats the path exactly as it was passed in, and for the empty path the
            // message must still say something.
            EXPECT_EQ(error.path, path);
            EXPECT_FALSE(error.message.isEmpty());
        }
    }
}

TEST(ZEPHArchiveManager, ErrorMessagesNameTheComic) {
    // The codes stand as plain numbers and not as the named constants, so a renumbered constant
    // would not carry the test along with it. The texts are compared character by character.
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {1000, "Error opening comic: Batman 01.cbz"},
        {1001, "Error reading comic: Batman 01.cbz"},
        {1002, "Error recognising format of comic: Batman 01.cbz"},
        {2001, "RAR comic archive \"Batman 01.cbz\" may be corrupt"},
        {2002, "RAR comic archive \"Batman 01.cbz\" contains filesnames in an unknown language encoding"},
        {3001, "ZIP comic archive \"Batman 01.cbz\" may be corrupt"},
        {3002, "ZIP comic archive \"Batman 01.cbz\" contains filesnames in an unknown language encoding"},
    };
    for (const auto& c : cases) {
        Error e;
        // The full path goes in; the message shows just its last part, while the error's path
        // field keeps all of it.
        setZEPHArchiveError(&e, c.code, "/comics/Batman 01.cbz");
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.path, "/comics/Batman 01.cbz");
    }
    // A trailing slash is dropped before the last part is taken, otherwise the name of a folder
    // comic would come out empty.
    EXPECT_EQ(ZEPHArchiveErrorMessage(1000, "/comics/Folder Comic/"), "Error opening comic: Folder Comic");
}

}  // namespace
}  // namespace vlm
