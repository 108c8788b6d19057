// labels: librarywindow
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TableFixtures.h"
#include "library/ScriptedFilePanels.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "librarywindow/logic/ComicCopyToFolder.h"
#include "platform/ManagedObject.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

using Copy = ComicCopyToFolder;

// Creates the parent folders first, so tests can name nested paths directly. Returns false when
// the file cannot be opened or written.
bool writeFile(const QString& path, qint64 bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray block(4096, 'x');
    // The last block is cut to what is left: for 1000 bytes a single block of 1000 is written, and
    // the count then drops below zero and ends the loop.
    for (qint64 left = bytes; left > 0; left -= block.size())
        if (file.write(block.left(int(std::min<qint64>(left, block.size())))) < 0) return false;
    return true;
}

// Hidden entries are included so that a leftover temporary file would be noticed too. Sorting by
// name makes the result comparable with a fixed list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(ComicCopyToFolder, NamesMadeFromTitlesAreSafe) {
    // The title is tried first, then the source's own name, then "Untitled". Separators and colons
    // become "-", a NUL is dropped, and a newline or tab becomes a space, so nothing in a title
    // can lead out of the target folder.
    const struct {
        const char* name;
        QString title;
        QString source;
        // In a folder's name a dot starts no extension: "Folder.v1" is kept whole, and ".v1" is
        // not appended to the title "Folder One".
        bool folder;
        QString expected;
    } cases[] = {
        {"title and extension", "Saga 01", "/c/x.cbz", false, "Saga 01.cbz"},
        {"separators", "AC/DC: Live/Loud", "/c/x.cbr", false, "AC-DC: Live-Loud.cbr"},
        {"climbing out", "../../etc/passwd", "/c/x.zip", false, "..-..-etc-passwd.zip"},
        {"NUL and controls", QString("A") + QChar(0) + "B\nC\tD", "/c/x.cbz", false, "AB C D.cbz"},
        {"no title", "", "/c/Saga 02.cbz", false, "Saga 02.cbz"},
        {"blank title", "   ", "/c/Saga 02.cbz", false, "Saga 02.cbz"},
        {"dot", ".", "/c/y.pdf", false, "y.pdf"},
        {"dot dot", "..", "/c/y.pdf", false, "y.pdf"},
        {"nothing usable", "..", "/c/.cbz", false, "Untitled.cbz"},
        {"no extension", "Plain", "/c/plain", false, "Plain"},
        {"folder comic", "Folder One", "/c/Folder.v1", true, "Folder One"},
        {"folder without title", "", "/c/Folder.v1", true, "Folder.v1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Copy::safeFileName(c.title, c.source, c.folder), c.expected) << c.name;

    // A title too long for a file name is cut between characters, keeping the extension.
    const QString longName = Copy::safeFileName(QString(300, QChar(0xE9)) + QString::fromUcs4(U"\U0001F600"), "/c/x.cbz", false);
    EXPECT_LE(longName.toUtf8().size(), Copy::kMaximumNameBytes);
    EXPECT_TRUE(longName.endsWith(".cbz"));
    // A cut in the middle of a multi-byte character would appear as a replacement character.
    EXPECT_FALSE(longName.contains(QChar::ReplacementCharacter));
}

TEST(ComicCopyToFolder, ACancelRemovesThePartialCopy) {
    QTemporaryDir dir;
    const QString big = dir.filePath("src/Big.cbz");
    ASSERT_TRUE(writeFile(big, 3 << 20));
    const QString folderComic = dir.filePath("src/Folder");
    for (const char* page : {"p1.png", "p2.png", "sub/p3.png"}) ASSERT_TRUE(writeFile(folderComic + "/" + page, 1000));
    const QString out = dir.filePath("out");
    QDir().mkpath(out);

    for (const QString& source : {big, folderComic}) {
        std::atomic<bool> cancelled{false};
        Error error;
        // Cancelled once the first bytes are written.
        const auto copy = Copy::copyOne(source, out, "Copy", cancelled, [&](qint64) { cancelled = true; }, &error);
        EXPECT_FALSE(copy.has_value()) << source.toStdString();
        EXPECT_EQ(error.code, Copy::ErrorCancelled);
        // Nothing may remain, neither a partial file nor a folder holding the pages copied so far.
        EXPECT_EQ(entries(out), QStringList{}) << source.toStdString();
    }

    std::atomic<bool> never{false};
    // Runs without a progress callback and without an error object, so both have to be optional.
    const auto folderCopy = Copy::copyOne(folderComic, out, "Copy", never, {});
    ASSERT_TRUE(folderCopy.has_value());
    EXPECT_EQ(QFileInfo(*folderCopy + "/sub/p3.png").size(), 1000);
    Error error;
    // The target lies inside the source. Such a copy would keep meeting its own output, so it is
    // refused with a code of its own.
    EXPECT_FALSE(Copy::copyOne(folderComic, folderComic + "/sub", "Again", never, {}, &error).has_value());
    EXPECT_EQ(error.code, Copy::ErrorIntoItself);
    EXPECT_FALSE(Copy::copyOne(dir.filePath("missing.cbz"), out, "Gone", never, {}, &error).has_value());
    EXPECT_EQ(error.code, Copy::ErrorNoFile);
}

// Prepares four comics for the copy tests: two with the same title, one that is a folder with a
// slash in its title, and one whose file does not exist. The target folder already holds a 3-byte
// "Saga.cbz".
struct Fixture {
    Fixture() {
        QDir().mkpath(out());
        QDir().mkpath(files.filePath("src"));
        EXPECT_TRUE(test::writeZipComic(files.filePath("src/a.cbz")));
        EXPECT_TRUE(writeFile(files.filePath("src/Pages/p1.png"), 500));
        // The name the first copy wants is taken already.
        EXPECT_TRUE(writeFile(out() + "/Saga.cbz", 3));
        comics << test::comicWithFile(library, "Saga", files.filePath("src/a.cbz"))
               << test::comicWithFile(library, "Pages/Folder", files.filePath("src/Pages"))
               << test::comicWithFile(library, "Saga", files.filePath("src/a.cbz"))
               << test::comicWithFile(library, "Lost", files.filePath("src/lost.cbz"));
    }
    QString out() { return files.filePath("out"); }
    QTemporaryDir files;
    test::ListsLibrary library;
    QList<ManagedObject*> comics;
};

TEST(ComicCopyToFolder, CopiesEveryComicUnderAFreeNameAndReports) {
    Fixture f;
    ScriptedProgressSession session;
    const Copy::Result result = Copy::copyItems(Copy::itemsForComics(f.comics), f.out(), session);
    EXPECT_EQ(result.succeeded, 3);
    EXPECT_EQ(result.failed, 1);
    EXPECT_FALSE(result.cancelled);
    // "Saga.cbz" is taken, so the first comic becomes "Saga 1.cbz" and its namesake "Saga 2.cbz".
    // The comic without a file counts as failed, though the others are still copied.
    EXPECT_EQ(entries(f.out()), (QStringList{"Pages-Folder", "Saga 1.cbz", "Saga 2.cbz", "Saga.cbz"}));
    EXPECT_EQ(QFileInfo(f.out() + "/Saga.cbz").size(), 3);  // left alone
    EXPECT_EQ(QFileInfo(f.out() + "/Saga 1.cbz").size(), QFileInfo(f.files.filePath("src/a.cbz")).size());
    EXPECT_TRUE(session.isClosed());
    EXPECT_EQ(session.properties().value("windowTitle").toString(), "Copy to Folder");

    const Alert alert = Copy::summaryAlert("/out", result);
    EXPECT_EQ(alert.message, "Copy Comics To : /out");
    EXPECT_EQ(alert.informativeText, "3 Successful\n1 Failed");
}

TEST(ComicCopyToFolder, StoppingTheSessionCancels) {
    Fixture f;
    ScriptedProgressSession session;
    // The button is pressed on the session's first run, before any comic is finished, which is why
    // neither count goes up and only the file that was there before remains.
    session.pressButtonAtRun(1);
    const Copy::Result result = Copy::copyItems(Copy::itemsForComics(f.comics), f.out(), session);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.succeeded + result.failed, 0);
    EXPECT_EQ(entries(f.out()), QStringList{"Saga.cbz"});
}

TEST(ComicCopyToFolder, TheCommandAsksForTheFolderAndReports) {
    Fixture f;
    ScriptedFilePanels panels;
    // Puts the scripted panels in place of the real ones while it is in scope. It is declared
    // after them, so it is gone before they are destroyed; the prompter below follows the same
    // pattern.
    ScopedFilePanels panelScope(&panels);
    ScriptedPrompter prompter;
    ScopedPrompter prompterScope(&prompter);
    const auto sessions = [] { return std::make_unique<ScriptedProgressSession>(); };

    panels.answerCancel();
    // An empty optional means that no copy was started. It is kept apart from a result with zero
    // counts, and no summary is shown for it.
    EXPECT_EQ(Copy::copyComicsToFolder(f.comics, sessions), std::nullopt);
    EXPECT_TRUE(prompter.alerts().isEmpty());
    EXPECT_EQ(Copy::copyComicsToFolder({}, sessions), std::nullopt);

    panels.answer({f.out()});
    // Takes only the first two comics, whose files exist, so the summary has no failures.
    const auto result = Copy::copyComicsToFolder(f.comics.mid(0, 2), sessions);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->succeeded, 2);
    // One request was cancelled and one answered. The call with no comics adds none, so it must
    // return before asking for a folder.
    ASSERT_EQ(panels.requests().size(), 2);
    EXPECT_FALSE(panels.requests().last().canChooseFiles);
    ASSERT_EQ(prompter.alerts().size(), 1);
    EXPECT_EQ(prompter.alerts().first().informativeText, "2 Successful\n0 Failed");
}

}  // namespace
}  // namespace vlm
