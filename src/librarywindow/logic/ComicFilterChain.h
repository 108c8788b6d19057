// The comic filter chain of the library window, without the window: the
// comics of the selected list, narrowed by the search and then by the
// column browser, sorted, with a selection; and the browser's columns of
// distinct genres, publishers and series. The library window owns one and
// binds its views to the end of it; the tests and `vlm filter` drive it
// directly. Main thread only.
//
// The links, each an ArrayController whose content is the one before it:
//   oSourceController        the list's comics: every comic for the library
//                            list (and, filtered by the list's predicate,
//                            for a smart list), a reading list's members in
//                            display order;
//   oComicLibraryController  the search: the predicate of the search text
//                            in the chosen scope;
//   oComicsController        the browser's choice (comicsFilterPredicate),
//                            the list's sort order and the selection that
//                            the table and the cover grid show.
// A reading list's content follows its members: comics added to the list
// while it is shown join, removed ones leave.
//
// The browser columns (oBrowserGenreController, ...Publisher..., ...Series...)
// hold the distinct records of the search link's comics, worked out again
// whenever the search link changes and only while the browser is active;
// nothing observes the comics for them. Each column's records are read from
// the comics once and kept beside them until the search link's comics
// change or a comic's record for that column changes. Records met in the
// search link's order; a column sorts them by name.
//
// Applying a list, searching, browsing, sorting and selecting change no
// stored value that an undo would bring back: what applying a list stores
// (a smart list's replaced rules) registers no undo step.
#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "librarywindow/logic/ComicSearchScope.h"
#include "librarywindow/logic/SmartGroupPredicate.h"
#include "platform/ArrayController.h"
#include "platform/KeyValue.h"
#include "platform/NotificationCenter.h"

namespace vlm {

class ComicSearchEvaluation;
class SearchTextCache;
class Group;
class ManagedObjectContext;

class ComicFilterChain : public QObject, public KeyValueCoding {
    Q_OBJECT
public:
    enum BrowserColumn { GenreColumn = 0, PublisherColumn = 1, SeriesColumn = 2 };
    // The first rows of every browser column; named records follow from row 2.
    enum BrowserRow { UndefinedRow = 0, AllRow = 1, FirstNamedRow = 2 };

    explicit ComicFilterChain(ManagedObjectContext& context, QObject* parent = nullptr);
    ~ComicFilterChain() override;

    ManagedObjectContext& managedObjectContext() const { return context_; }
    ArrayController& oSourceController() { return *source_; }
    ArrayController& oComicLibraryController() { return *library_; }
    ArrayController& oComicsController() { return *comics_; }
    ArrayController& oBrowserGenreController() { return *genres_; }
    ArrayController& oBrowserPublisherController() { return *publishers_; }
    ArrayController& oBrowserSeriesController() { return *series_; }

    // --- Lists -----------------------------------------------------------
    // What selecting a list in the source list does here: the search is
    // cleared (the browser keeps its choice), then the list is applied.
    void userSelectedGroup(Group* list);
    // Shows `list`'s comics in its sort order (null: the library list, also
    // when the library has no list records yet), in one pass of the chain.
    // The comics selected when the list was last left are selected again. A
    // reading list clears the search filter, gives each comic its member's
    // display order and numbers the shown comics 1, 2, 3 ... A smart list
    // shows what SmartGroupPredicate::predicateToApply says.
    void applyPredicateFromGroup(Group* list);
    Group* selectedGroup() const { return group_; }
    // A reading list other than the library list is applied: the status
    // column shows the comics' display orders.
    bool isShowingReadingList() const;
    // The comics' display orders of a reading list were set (in memory).
    // Rearranges the comics and, for a reading list the user may change,
    // numbers them in the new order.
    void sortComics();
    // Gives the comic at index i display order i + 1 (in memory only) and
    // says so through displayOrdersChanged.
    void setIncreasingDisplayOrderForComics(const QVariantList& comics);

    // --- Search ----------------------------------------------------------
    QString searchText() const { return searchText_; }
    // The search field's text changed: the filter follows 0.2 s after the
    // last change.
    void setSearchText(const QString& text);
    SearchScope searchScope() const { return scope_; }
    // A new scope applies the filter at once.
    void setSearchScope(SearchScope scope);
    // Applies the filter of the current text and scope now (nothing when
    // its format equals the one applied last).
    void updateLibraryPredicateFromSearchField();

    // --- Browser ---------------------------------------------------------
    bool browserVisibleFlag() const { return browserActive_; }
    // Fills the columns and chooses row 0 of the genre column; nothing when
    // the browser is active already.
    void activateBrowserPane();
    // Empties the columns and drops the browser's filter.
    void deactivateBrowserPane();
    // n + 2 for a loaded column of n records; 0 for a column not loaded.
    int browserNumberOfRowsInColumn(int column);
    QString browserTitleOfColumn(int column) const;
    QString browserTitleOfRow(int column, int row);
    // A click on a row: it becomes the column's choice, the comics are
    // narrowed to it and the next column loads (the columns after it are
    // cleared). False for a row outside the column.
    bool browserSelectRow(int column, int row);
    // The column's choice is dropped (a click on the empty space below its
    // rows): its filter and those of the later columns go.
    void browserDeselectColumn(int column);
    // -1 when the column has no choice.
    int browserSelectedRow(int column);
    // The row of the record named `name` in a loaded column, or -1.
    int browserRowNamed(int column, const QString& name);
    PredicatePtr comicsFilterPredicate() const { return comicsFilterPredicate_; }

    // Key-value access: "browserVisibleFlag", "comicsFilterPredicate".
    QVariant valueForKey(const QString& key) const override;

signals:
    void displayOrdersChanged();
    void browserVisibleFlagChanged();
    void comicsFilterPredicateChanged();
    // A browser column got new rows or another choice.
    void browserColumnsChanged();

private:
    struct Column {
        ArrayController* controller = nullptr;
        QString key;  // "genre", "publisher", "series"
        bool loaded = false;
        int choice = -1;  // a row, or -1
        QVariant chosen;  // the chosen record for a named row
    };

    // The search link's comics with their genre, publisher and series
    // records, read once per column for all the columns' work while the
    // comics and those keys stay as they are.
    struct BrowserTable {
        QVariantList comics;
        std::vector<const KeyValueCoding*> records[3];
        bool filled[3] = {false, false, false};
        std::unordered_map<const KeyValueCoding*, qsizetype> rowOf;  // made when first asked
        // Per column: the answers of its choice's filter, by record.
        const Predicate* answersOf[3] = {nullptr, nullptr, nullptr};
        std::unordered_map<const KeyValueCoding*, bool> answers[3];
    };
    bool tableIsCurrent() const;
    const std::vector<const KeyValueCoding*>& tableColumn(int column);
    // The comics link's filter reads nothing the table has not read.
    bool filterReadsTableOnly(const Predicate& filter) const;
    // The comics link's filter on `comic`, from the table; none when the
    // table cannot tell.
    std::optional<bool> browserAnswer(const QVariant& comic, const Predicate& filter);

    void readingListMembersChanged();
    void contextChanged(const Notification& notice);
    void loadColumn(int column);
    void refreshBrowserColumns();
    PredicatePtr predicateForRow(int column, int row);
    PredicatePtr predicateFromBrowserFilters() const;
    // The filters of what the columns show as chosen.
    void rebuildBrowserFilters();
    void setComicsFilterPredicate(PredicatePtr predicate);
    void setBrowserVisibleFlag(bool flag);
    // `narrower`: the predicate finds only comics the applied one finds.
    void applySearchFilter(PredicatePtr predicate, bool narrower = false);
    QVariantList readingListComics() const;
    // Loads in one go what `filter` will read of `comics`, before it is
    // tested on them.
    static void prefetchForFilter(const QVariantList& comics, const Predicate& filter);

    // A smart list's rule whose filtering form answers parts of it once, as
    // a set of comics (SmartGroupPredicate::predicateForFiltering): comics
    // that join the library, or whose keys those parts start from change,
    // are tested against the rule itself (predicateForTesting, which never
    // looks at the disk), and the filter is patched with the comics whose
    // answer differs from the set's.
    struct AnsweredRule {
        PredicatePtr rule, filtering;
        QSet<QString> firstKeys;  // of the parts answered as a set
        QVariantList passing, failing;
    };
    void applySmartListFilter(PredicatePtr rule, PredicatePtr filtering);
    void recheckAnsweredRule(const Notification& notice);

    ManagedObjectContext& context_;
    std::optional<AnsweredRule> answered_;
    SmartGroupPredicate::StoredAnswers storedAnswers_;
    // Every comic (entity source), the content of the source link for the
    // library list and smart lists.
    std::unique_ptr<ArrayController> allComics_;
    std::unique_ptr<ArrayController> source_, library_, comics_, genres_, publishers_, series_;
    Column columns_[3];
    BrowserTable table_;
    ScopedObservers observers_;

    Group* group_ = nullptr;
    std::weak_ptr<KeyValueCoding> groupHold_;
    QString searchText_;
    SearchScope scope_ = SearchScope::All;
    std::optional<QString> lastSearchFormat_;
    // The text and scope of the search filter applied, if any.
    struct AppliedSearch {
        QString text;
        SearchScope scope;
    };
    std::optional<AppliedSearch> lastSearch_;
    // How the search link's filter is evaluated (null without a search).
    std::shared_ptr<ComicSearchEvaluation> searchEvaluation_;
    // The comics' texts the searches read, kept from one search to the next.
    std::vector<std::shared_ptr<SearchTextCache>> searchTexts_;
    bool browserActive_ = false;
    QMap<QString, PredicatePtr> browserFilters_;
    PredicatePtr comicsFilterPredicate_;
};

}  // namespace vlm
