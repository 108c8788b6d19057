// Sub-commands over the page order and bookmarks of a library comic, as the
// reading window's pages drawer changes them: hide pages, put them back into
// name order, move pages, list, add, rename and remove bookmarks, and write
// page files out. Rows are the 1-based positions among the visible pages.
// Every command but pages-export saves the library and then prints the
// visible pages: "<display order>\t<name>", with "\t[<bookmark>]" for a
// bookmarked page, after a "hidden: N" line.
#include <QFileInfo>
#include <algorithm>

#include "ArchiveOpen.h"
#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "reader/window/ComicBookmarks.h"
#include "reader/logic/ComicPageFiles.h"
#include "reader/logic/ComicPageOrder.h"

namespace vlm::tool {
namespace {

// Opens one library comic, changes its pages or bookmarks or writes pages out, and prints the
// result. LibraryComic finds the archive and its record; visiblePages gives the list that typed
// rows refer to, and parseRow and parseRows turn those rows into indexes into it. Changes stay in
// the context until saveAndPrint, so a command that fails earlier leaves the stored library as it
// was. LibraryComic::open must succeed before the other methods are used, since they rely on the
// pointers it fills in.
Error toolError(const QString& message, const QString& path = {}) {
    return Error{QStringLiteral("vlm"), 1, message, path, {}, {}};
}

// A page's index in this list is the row typed by the user minus one. Hidden pages are left out
// before sorting and so take no row number. The sort is stable: pages with the same display order
// keep the order in which the comic gives them.
QList<ManagedObject*> visiblePages(const ManagedObject* comic) {
    QList<ManagedObject*> pages;
    for (ManagedObject* page : comic->objectsForKey(QStringLiteral("pages")))
        if (!page->valueForKey(QStringLiteral("isHidden")).toBool()) pages << page;
    std::stable_sort(pages.begin(), pages.end(), [](ManagedObject* a, ManagedObject* b) {
        return a->valueForKey(QStringLiteral("displayOrder")).toInt() <
               b->valueForKey(QStringLiteral("displayOrder")).toInt();
    });
    return pages;
}

// A 1-based row among `count`, as a 0-based one.
std::optional<int> parseRow(const QString& text, int count, int maxRow = -1) {
    // Read as 64 bits, so a number too large for int is refused by the range check before the
    // cast. maxRow raises the upper limit: with count 5 and maxRow 6, "6" gives 5, the place after
    // the last page.
    bool ok = false;
    const qint64 row = text.toLongLong(&ok);
    if (!ok || row < 1 || row > (maxRow < 0 ? count : maxRow)) return std::nullopt;
    return int(row - 1);
}

// "2,5-7" as rows 1, 4, 5, 6.
std::optional<IndexSet> parseRows(const QStringList& texts, int count) {
    IndexSet rows;
    for (const QString& text : texts)
        for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // A single row splits into one piece, so front and back are the same and the range has
            // length 1. "5-7" gives 4 and 6, added as three rows from 4. "7-5" is refused, and so
            // is "-3", whose first piece is empty.
            const QStringList ends = part.split(QLatin1Char('-'));
            if (ends.size() > 2) return std::nullopt;
            const auto first = parseRow(ends.front(), count);
            const auto last = parseRow(ends.back(), count);
            if (!first || !last || *last < *first) return std::nullopt;
            rows.addRange(*first, *last - *first + 1);
        }
    // Arguments made of commas alone parse without an error but name no row, so they are refused
    // as well.
    if (rows.isEmpty()) return std::nullopt;
    return rows;
}

// The library and the record of the comic at a path.
class LibraryComic {
public:
    explicit LibraryComic(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {}

    // False after printing why (with *rc the exit code).
    bool open(int* rc) {
        archive_ = openArchive(path_, rc);
        if (!archive_) return false;
        context_ = library_.context();
        // The comma expression sets the exit code and returns false in one statement.
        if (!context_) return (*rc = 1, false);
        Error error;
        // There are two ways to fail: an empty optional means the search itself failed, while an
        // optional holding null means it worked but the comic has no record.
        const std::optional<ComicBook*> found = ComicBookUtils::findComicBookForArchive(*archive_, *context_, nullptr, &error);
        if (!found) return (*rc = fail(error), false);
        comic_ = *found;
        if (!comic_) return (*rc = fail(toolError(QStringLiteral("the comic is not in the library (vlm add adds it)"), path_)), false);
        return true;
    }

    // Saves and prints the visible pages; the exit code.
    int saveAndPrint() {
        Error error;
        // Saved before printing, so the pages listed are the ones stored; a failed save lists
        // none.
        if (!context_->save(&error)) return fail(error);
        const QList<ManagedObject*> visible = visiblePages(comic_);
        // All pages less the visible ones: 10 pages with 8 visible print "hidden: 2".
        out() << "hidden: " << comic_->objectsForKey(QStringLiteral("pages")).size() - size_t(visible.size()) << '\n';
        for (ManagedObject* page : visible) {
            out() << page->valueForKey(QStringLiteral("displayOrder")).toInt() << '\t'
                  << page->valueForKey(QStringLiteral("name")).toString();
            if (const ManagedObject* bookmark = ComicBookmarks::bookmarkOfPage(page))
                out() << "\t[" << bookmark->valueForKey(QStringLiteral("name")).toString() << ']';
            out() << '\n';
        }
        out().flush();
        return 0;
    }

    // Null until open has succeeded.
    ManagedObject* comic() const { return comic_; }
    const ZEPHArchive& archive() const { return *archive_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    HeadlessLibrary library_;
    ZEPHArchivePtr archive_;
    // Comes from library_ and is not deleted here, so it is good only as long as this object
    // lives.
    ManagedObjectContext* context_ = nullptr;
    ComicBook* comic_ = nullptr;
};

int pagesHide(const QStringList& args) {
    if (args.size() < 2) return usage("pages-hide");
    LibraryComic comic(args[0]);
    int rc = 0;
    if (!comic.open(&rc)) return rc;
    const QList<ManagedObject*> visible = visiblePages(comic.comic());
    // Rows refer to the pages visible before the command, so "2 3" hides two neighbours; the
    // numbers do not shift after the first.
    const auto rows = parseRows(args.mid(1), int(visible.size()));
    if (!rows) return fail(toolError(QStringLiteral("rows must lie between 1 and %1").arg(visible.size())));
    // The refusal returns before saveAndPrint, so nothing is saved.
    if (ComicPageOrder::hidePages(visible, *rows, nullptr) == ComicPageOrder::HideOutcome::AllPagesRefused)
        return fail(toolError(QStringLiteral("Hiding all pages is not possible")));
    return comic.saveAndPrint();
}

int pagesSort(const QStringList& args) {
    if (args.size() != 1) return usage("pages-sort");
    LibraryComic comic(args[0]);
    int rc = 0;
    if (!comic.open(&rc)) return rc;
    // Takes the comic's full page set, not visiblePages, so that hidden pages are put into name
    // order too.
    ComicPageOrder::sortPagesByName(comic.comic()->objectsForKey(QStringLiteral("pages")), nullptr);
    return comic.saveAndPrint();
}

int pagesMove(const QStringList& args) {
    if (args.size() != 3) return usage("pages-move");
    LibraryComic comic(args[0]);
    int rc = 0;
    if (!comic.open(&rc)) return rc;
    const QList<ManagedObject*> visible = visiblePages(comic.comic());
    const int n = int(visible.size());
    const auto rows = parseRows({args[1]}, n);
    // A gap is a place between rows, so there is one more than there are pages: with 5 pages, "1"
    // gives 0, before the first, and "6" gives 5, after the last.
    const auto gap = parseRow(args[2], n, n + 1);
    if (!rows || !gap) return fail(toolError(QStringLiteral("rows must lie between 1 and %1, the gap between 1 and %2").arg(n).arg(n + 1)));
    ComicPageOrder::movePages(visible, *rows, *gap, nullptr);
    return comic.saveAndPrint();
}

int bookmarks(const QStringList& args) {
    if (args.isEmpty()) return usage("bookmarks");
    const QString verb = args.value(1);
    // Counts the path as well: 1 to list, 3 for add and remove, 4 for rename. An unknown verb also
    // gets 3 and is then refused by name.
    const int needed = verb.isEmpty() ? 1 : verb == QLatin1String("rename") ? 4 : 3;
    if (args.size() != needed || (!verb.isEmpty() && verb != QLatin1String("add") &&
                                  verb != QLatin1String("remove") && verb != QLatin1String("rename")))
        return usage("bookmarks");
    LibraryComic comic(args[0]);
    int rc = 0;
    if (!comic.open(&rc)) return rc;
    const QList<ManagedObject*> visible = visiblePages(comic.comic());
    // Skipped without a verb: nothing is saved then, and only the menu entries are printed.
    if (!verb.isEmpty()) {
        const auto row = parseRow(args[2], int(visible.size()));
        if (!row) return fail(toolError(QStringLiteral("the row must lie between 1 and %1").arg(visible.size())));
        ManagedObject* page = visible[*row];
        if (verb == QLatin1String("add")) {
            ComicBookmarks::addBookmark(page);
        } else if (verb == QLatin1String("remove")) {
            // A page without a bookmark ends the command here, before the save.
            if (!ComicBookmarks::removeBookmark(page)) return fail(toolError(QStringLiteral("the page has no bookmark")));
        } else {
            ManagedObject* bookmark = ComicBookmarks::bookmarkOfPage(page);
            if (!bookmark) return fail(toolError(QStringLiteral("the page has no bookmark")));
            ComicBookmarks::setBookmarkName(bookmark, args[3]);
        }
        // After a change the page list comes first, then an empty line, then the menu entries; a
        // failed save ends the command before the entries.
        if (const int saved = comic.saveAndPrint(); saved != 0) return saved;
        out() << '\n';
    }
    for (const ComicBookmarks::MenuEntry& entry : ComicBookmarks::bookmarksMenuEntries(visiblePages(comic.comic())))
        out() << (entry.enabled ? "" : "(disabled) ") << entry.title << '\n';
    out().flush();
    return 0;
}

int pagesExport(const QStringList& args) {
    if (args.size() < 3) return usage("pages-export");
    LibraryComic comic(args[0]);
    int rc = 0;
    if (!comic.open(&rc)) return rc;
    const QList<ManagedObject*> visible = visiblePages(comic.comic());
    // args[1] is the destination folder, so the rows start at the third argument.
    const auto rows = parseRows(args.mid(2), int(visible.size()));
    if (!rows) return fail(toolError(QStringLiteral("rows must lie between 1 and %1").arg(visible.size())));
    QList<ComicPageFiles::Page> pages;
    for (qint64 row : rows->toList())
        pages.append({visible[row]->valueForKey(QStringLiteral("name")).toString(),
                      visible[row]->valueForKey(QStringLiteral("displayOrder")).toInt()});
    QStringList paths;
    // Fills paths with the files written; the comparison below relies on it to notice pages that
    // failed.
    ComicPageFiles::writePageFiles(args[1], comic.path(), pages, comic.archive(), &paths);
    for (const QString& path : paths) out() << path << '\n';
    out().flush();
    // With 5 pages asked for and 3 written, the 3 paths are printed, stderr reports 2 and the exit
    // code is 1.
    if (paths.size() != pages.size()) {
        err() << "vlm: " << pages.size() - paths.size() << " page(s) could not be written" << Qt::endl;
        return 1;
    }
    return 0;
}

}  // namespace

VLM_COMMAND("pages-hide", "PATH ROWS...", "hide pages of a library comic (rows such as 2 4-6)", pagesHide);
VLM_COMMAND("pages-sort", "PATH", "put every page of a library comic back into name order, hidden ones too",
            pagesSort);
VLM_COMMAND("pages-move", "PATH ROWS GAP", "move pages of a library comic before the row GAP (n + 1: the end)",
            pagesMove);
VLM_COMMAND("bookmarks", "PATH [add ROW | remove ROW | rename ROW NAME]",
            "list (or change) the bookmarks of a library comic as its bookmarks menu shows them", bookmarks);
VLM_COMMAND("pages-export", "PATH DESTDIR ROWS...",
            "write pages of a library comic into a folder as image files, never overwriting", pagesExport);

}  // namespace vlm::tool
