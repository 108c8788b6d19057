/*
 * Makes a throwaway library for list and rule tests: an SQLite store in a temporary folder, one
 * context over it, and helpers that insert comics, related records and lists into that context.
 * Comics are remembered in the order they were made, which numbers those without a title when a
 * predicate is tried. None of the helpers saves, so a second context sees the records after the
 * caller has saved. The rule fixture at the end is built with these same helpers.
 */
#include "ListsLibrary.h"

#include <QTimeZone>
#include <algorithm>

#include "library/LibraryModel.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "platform/FetchRequest.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::test {

// dir_ is declared before path_, so the folder exists when the path is made, and it is removed
// after the context and this object's hold on the coordinator are gone. The context is made once
// the store was added.
ListsLibrary::ListsLibrary() : path_(dir_.filePath("Vellumine.sqlstore")) {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path_))
        context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

std::unique_ptr<ManagedObjectContext> ListsLibrary::newContext() const {
    return std::make_unique<ManagedObjectContext>(coordinator_);
}

ManagedObject* ListsLibrary::comic(const QString& title, const QVariantMap& values) {
    ManagedObject* comic = context_->insertNewObject("ComicBook");
    // An empty title leaves the key unset, which differs from a stored empty string; a caller who
    // wants that sets it afterwards.
    if (!title.isEmpty()) comic->setValueForKey("title", title);
    for (auto it = values.begin(); it != values.end(); ++it) comic->setValueForKey(it.key(), it.value());
    // location() writes its path to this record and bookmark() makes it the owner of the bookmark,
    // so a comic needs one from the start.
    comic->setValueForKey("docInfo", context_->insertNewObject("ComicDocInfo")->selfValue());
    comics_.push_back(comic);
    return comic;
}

ManagedObject* ListsLibrary::named(const QString& entity, const QString& name) {
    // Looks the name up first, so two comics given the same series or tag share one record; a
    // fetch that fails or finds nothing leads to a new one.
    const auto found = context_->executeFetchRequest(
        FetchRequest(entity, Predicate::parse("name == %@", {name})));
    if (found && !found->empty()) return found->front();
    ManagedObject* record = context_->insertNewObject(entity);
    record->setValueForKey("name", name);
    return record;
}

void ListsLibrary::tag(ManagedObject* comic, const QStringList& tags) {
    for (const QString& t : tags) comic->addObject("tags", named("Tag", t));
}

void ListsLibrary::credit(ManagedObject* comic, const QString& person) {
    ManagedObject* credit = context_->insertNewObject("Credit");
    credit->setValueForKey("person", person);
    comic->addObject("credits", credit);
}

void ListsLibrary::bookmark(ManagedObject* comic, const QString& name) {
    ManagedObject* page = context_->insertNewObject("ComicPage");
    page->setValueForKey("name", "page.jpg");
    comic->addObject("pages", page);
    ManagedObject* mark = context_->insertNewObject("Bookmark");
    mark->setValueForKey("name", name);
    page->setValueForKey("bookmark", mark->selfValue());
    mark->setValueForKey("owner", comic->valueForKey("docInfo"));
}

void ListsLibrary::location(ManagedObject* comic, const QString& path) {
    comic->objectForKey("docInfo")->setValueForKey("url", path);
}

ManualGroup* ListsLibrary::readingList(const QString& name, const QList<ManagedObject*>& comics) {
    auto* list = context_->insertNewObject<ManualGroup>("ManualGroup");
    list->setName(name);
    list->setPriority(4000);
    list->setIsEditable(true);
    list->addComicBooks(std::vector<ManagedObject*>(comics.begin(), comics.end()));
    return list;
}

SmartGroup* ListsLibrary::smartList(const QString& name, const PredicatePtr& predicate, int priority) {
    auto* list = context_->insertNewObject<SmartGroup>("SmartGroup");
    list->setName(name);
    list->setPriority(priority);
    // The priority decides the kind: 3000 makes an editable list, another value a default list
    // that is not editable. A call without a priority thus gives an editable list, one with 2000
    // would not.
    list->setIsEditable(priority == 3000);
    list->setIsDefault(priority != 3000);
    if (predicate) list->setPredicate(QVariant::fromValue(predicate));
    return list;
}

QStringList ListsLibrary::selected(const PredicatePtr& predicate) const {
    QStringList out;
    for (int i = 0; i < comics_.size(); ++i) {
        // A null predicate selects nothing. The comics are evaluated in memory instead of by a
        // fetch, so this tries the predicate's own evaluation.
        if (!predicate || !predicate->evaluate(comics_[i]->selfValue())) continue;
        const QString title = comics_[i]->valueForKey("title").toString();
        // A missing title and an empty one look the same here, so the number tells them apart: in
        // the rule fixture they are #3 and #7.
        out << (title.isEmpty() ? QStringLiteral("#%1").arg(i + 1) : title);
    }
    return out;
}

QStringList ListsLibrary::listNames() {
    QStringList names;
    for (ManagedObject* group : context_->executeFetchRequest(FetchRequest("Group")).value_or(std::vector<ManagedObject*>()))
        names << group->valueForKey("name").toString();
    std::sort(names.begin(), names.end());
    return names;
}

// The rule fixture:
//
//   #  title      series       tags          person     bookmark list        language  size (bytes)  rating
//   1  Batman     Dark*Knight  Manga, noir   Bob Kane   Fight    Favourites  English   1,572,864     4
//   2  Superman   Dark Knight  hero          -          -        -           French    3,145,728,001 2
//   3  (none)     -            -             -          -        -           -         1,048,576     3
//   4  Robin?     -            -             Jo Back\   -        Favourites  -         0             5
//   5  Robinx     -            -             -          Calm     -           -         100           0
//   6  50% off    -            -             -          -        -           -         2,000,000     1
//   7  (empty "") -            -             -          -        -           -         0             0
//
//   #  issue label  volume  read count  added            last read        published (UTC)  location
//   1  "12"         2       3           now - 3 days     now - 1 day      2012-03-01       /comics/batman.cbz
//   2  -            3       0           now - 40 days    -                2012-02-02       /comics/super man.cbr
//   3  "0"          4       1           now - 20 days    now - 30 days    2012-04-02       -
//   4  "x"          -       0           2026-02-10 10:00 -                -                -
//   5  -            -       2           2026-02-11 00:00 now - 10 days    2011-12-01       -
//   6  "7"          1       0           now - 1 hour     -                2012-03-02       -
//   7  -            -       0           -                -                -                -
RuleFixture::RuleFixture(ListsLibrary& l, const QDateTime& now) {
    auto days = [&](int n) { return now.addDays(-n); };
    // Published dates are midnight UTC and do not shift with the machine's time zone, while the
    // relative dates count back from the caller's clock.
    auto utc = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); };
    ManagedObject* c1 = l.comic("Batman", {{"issueLabel", "12"}, {"volume", 2}, {"readingCount", 3},
                                           {"dateAdded", days(3)}, {"lastReadingDate", days(1)},
                                           {"datePublished", utc(2012, 3, 1)}, {"rating", 4},
                                           {"archiveSize", qint64(1572864)}, {"comments", "A dark night"},
                                           {"archiveType", 0}});
    // Read as a wildcard pattern, Dark*Knight would match the second comic's Dark Knight too; the
    // star must be taken literally to tell them apart. Robin? and Robinx form the same kind of
    // pair.
    c1->setValueForKey("series", l.named("Series", "Dark*Knight")->selfValue());
    c1->setValueForKey("publisher", l.named("Publisher", "DC")->selfValue());
    c1->setValueForKey("language", l.named("Language", "English")->selfValue());
    c1->setValueForKey("country", l.named("Country", "USA")->selfValue());
    l.tag(c1, {"Manga", "noir"});
    l.credit(c1, "Bob Kane");
    l.bookmark(c1, "Fight");
    l.location(c1, "/comics/batman.cbz");

    // The size is 3000 times 1,048,576 plus 1 bytes: one byte past a round size, and beyond
    // 2,147,483,647, the largest signed 32-bit number.
    ManagedObject* c2 = l.comic("Superman", {{"volume", 3}, {"dateAdded", days(40)},
                                             {"datePublished", utc(2012, 2, 2)}, {"rating", 2},
                                             {"archiveSize", qint64(3145728001)}, {"archiveType", 1}});
    c2->setValueForKey("series", l.named("Series", "Dark Knight")->selfValue());
    c2->setValueForKey("language", l.named("Language", "French")->selfValue());
    c2->setValueForKey("genre", l.named("Genre", "Hero")->selfValue());
    l.tag(c2, {"hero"});
    l.location(c2, "/comics/super man.cbr");

    l.comic({}, {{"issueLabel", "0"}, {"volume", 4}, {"readingCount", 1}, {"dateAdded", days(20)},
                 {"lastReadingDate", days(30)}, {"datePublished", utc(2012, 4, 2)}, {"rating", 3},
                 {"archiveSize", qint64(1048576)}});
    // The added dates here and in the next comic are fixed and in local time, not relative to
    // `now`; midnight on the 11th is the first moment of that day.
    ManagedObject* c4 = l.comic("Robin?", {{"issueLabel", "x"}, {"rating", 5},
                                           {"dateAdded", QDateTime(QDate(2026, 2, 10), QTime(10, 0))}});
    // The doubled backslash is one character in the stored name, which ends in it.
    l.credit(c4, "Jo Back\\");
    ManagedObject* c5 = l.comic("Robinx", {{"readingCount", 2}, {"lastReadingDate", days(10)}, {"archiveSize", qint64(100)},
                                           {"dateAdded", QDateTime(QDate(2026, 2, 11), QTime(0, 0))},
                                           {"datePublished", utc(2011, 12, 1)}});
    l.bookmark(c5, "Calm");
    l.comic("50% off", {{"issueLabel", "7"}, {"volume", 1}, {"dateAdded", now.addSecs(-3600)},
                        {"datePublished", utc(2012, 3, 2)}, {"rating", 1}, {"archiveSize", qint64(2000000)}});
    ManagedObject* c7 = l.comic({});
    // comic() skips an empty title, so it is stored here to differ from the third comic, which has
    // none.
    c7->setValueForKey("title", "");
    l.readingList("Favourites", {c1, c4});
    l.context().processPendingChanges();
}

}  // namespace vlm::test
