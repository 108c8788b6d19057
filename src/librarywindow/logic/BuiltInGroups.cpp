/*
 * Creates the library list and the two built-in smart lists, and finds out which of them a library
 * already has. populateGroups() inserts all three without looking, so it suits only an empty
 * library; addMissingGroups() first sorts the existing groups with kindOf() and inserts what is
 * left over. Both hold an UndoRegistrationPause while they insert and save. install() passes them
 * to ComicAppDelegate, which decides when they run.
 */
#include "librarywindow/logic/BuiltInGroups.h"

#include <QDebug>
#include <QSet>

#include "library/ComicAppDelegate.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/FetchRequest.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// Walks the predicate tree and gathers the key path of each comparison, however deeply nested.
// Operators and values are ignored, so a list is still recognised whatever date its predicate
// holds.
void collectKeyPaths(const Predicate& p, QSet<QString>& paths) {
    if (p.kind() == Predicate::Kind::Compound) {
        for (const PredicatePtr& sub : p.subpredicates())
            if (sub) collectKeyPaths(*sub, paths);
    } else if (p.kind() == Predicate::Kind::Comparison) {
        if (!p.keyPath().isEmpty()) paths.insert(p.keyPath());
    }
}

void insertLibraryList(ManagedObjectContext& context) {
    auto* list = context.insertNewObject<ManualGroup>(s("ManualGroup"));
    if (!list) return;
    list->setName(L("Library"));
    list->setPriority(Group::kLibraryPriority);
    list->setSortDescriptors(BuiltInGroups::defaultComicSortDescriptors());
    list->setIsDefault(true);
    list->setIsEditable(false);
}

void insertSmartList(ManagedObjectContext& context, BuiltInGroups::SmartListKind kind) {
    auto* list = context.insertNewObject<SmartGroup>(s("SmartGroup"));
    if (!list) return;
    // The cut-off is a fixed date worked out once: a list made on 15 March stores 1 March. It does
    // not move forward by itself.
    const QDateTime since = QDateTime::currentDateTime().addSecs(-BuiltInGroups::kCreationSpanSeconds);
    const bool added = kind == BuiltInGroups::SmartListKind::RecentlyAdded;
    list->setName(added ? L("Recently Added") : L("Recently Read"));
    if (!added) list->setGroupImageName(s("group_smart_list"));
    list->setPredicate(QVariant::fromValue(added ? BuiltInGroups::recentlyAddedPredicate(since)
                                                 : BuiltInGroups::recentlyReadPredicate(since)));
    list->setPriority(Group::kBuiltInSmartListPriority);
    // Newest first. The key also serves kindOf() as a second mark when the predicate tells
    // nothing.
    list->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor(added ? s("dateAdded") : s("lastReadingDate"), false)});
    list->setIsDefault(true);
    list->setIsEditable(false);
}

void saveLists(ManagedObjectContext& context) {
    // Pending changes are processed here, while the caller's undo pause is still in scope.
    context.processPendingChanges();
    Error error;
    if (!context.save(&error))
        qWarning().noquote() << "The built-in lists could not be saved yet:" << error.describe();
}

}  // namespace

PredicatePtr BuiltInGroups::recentlyAddedPredicate(const QDateTime& since) {
    return Predicate::parse(s("(dateAdded > %@)"), {since});
}

PredicatePtr BuiltInGroups::recentlyReadPredicate(const QDateTime& since) {
    // The count is tested too, so a comic with a recent date but no readings stays out.
    return Predicate::parse(s("(readingCount > 0) && (lastReadingDate > %@)"), {since});
}

QVector<SortDescriptor> BuiltInGroups::defaultComicSortDescriptors() {
    const QString numerically = s("compareNumerically:");
    return {SortDescriptor(s("title"), true, numerically), SortDescriptor(s("series.name"), true, numerically),
            SortDescriptor(s("volume"), true), SortDescriptor(s("issueLabel"), true, numerically)};
}

BuiltInGroups::SmartListKind BuiltInGroups::kindOf(SmartGroup& group) {
    // Both marks are needed, so a list that merely shares the priority is not taken for a built-in
    // one.
    if (group.priority() != Group::kBuiltInSmartListPriority || !group.isDefault()) return SmartListKind::None;
    QSet<QString> paths;
    if (const PredicatePtr p = group.filterPredicate()) collectKeyPaths(*p, paths);
    // The reading keys are tested first: a predicate over both lastReadingDate and dateAdded
    // counts as Recently Read.
    if (paths.contains(s("lastReadingDate")) || paths.contains(s("readingCount"))) return SmartListKind::RecentlyRead;
    if (paths.contains(s("dateAdded"))) return SmartListKind::RecentlyAdded;
    // Only the first sort key decides; later ones are not looked at.
    const auto sort = group.sortDescriptors();
    if (sort && !sort->isEmpty()) {
        if (sort->front().keyPath() == QLatin1String("lastReadingDate")) return SmartListKind::RecentlyRead;
        if (sort->front().keyPath() == QLatin1String("dateAdded")) return SmartListKind::RecentlyAdded;
    }
    return SmartListKind::None;
}

void BuiltInGroups::populateGroups(ManagedObjectContext& context) {
    // Start-up data, not something the user did.
    const UndoRegistrationPause pause(context);
    insertLibraryList(context);
    insertSmartList(context, SmartListKind::RecentlyAdded);
    insertSmartList(context, SmartListKind::RecentlyRead);
    saveLists(context);
}

int BuiltInGroups::addMissingGroups(ManagedObjectContext& context) {
    if (!context.model().entity(s("Group"))) return 0;
    Error error;
    const auto groups = context.executeFetchRequest(FetchRequest(s("Group")), &error);
    // Without the fetched groups nothing can be known to be missing, so nothing is inserted; going
    // on would duplicate all three lists.
    if (!groups) {
        qWarning().noquote() << "The library's lists could not be read:" << error.describe();
        return 0;
    }
    bool hasLibrary = false;
    bool hasAdded = false, hasRead = false;
    int unrecognised = 0;
    for (ManagedObject* object : *groups) {
        auto* group = dynamic_cast<Group*>(object);
        if (!group) continue;
        // Priority alone marks the library list, because its name depends on the language it was
        // made in.
        if (group->priority() == Group::kLibraryPriority) hasLibrary = true;
        auto* smart = dynamic_cast<SmartGroup*>(group);
        if (!smart || smart->priority() != Group::kBuiltInSmartListPriority || !smart->isDefault()) continue;
        switch (kindOf(*smart)) {
        case SmartListKind::RecentlyAdded: hasAdded = true; break;
        case SmartListKind::RecentlyRead: hasRead = true; break;
        case SmartListKind::None: ++unrecognised; break;
        }
    }
    // A built-in smart list that tells nothing about itself still fills a place.
    for (; unrecognised > 0; --unrecognised) {
        // Places fill in a fixed order. One unrecognised list alone stands for Recently Added, so
        // only Recently Read is inserted; beside a recognised Recently Added it stands for
        // Recently Read, and neither is inserted.
        if (!hasAdded) hasAdded = true;
        else if (!hasRead) hasRead = true;
    }

    const UndoRegistrationPause pause(context);
    int inserted = 0;
    if (!hasLibrary) {
        insertLibraryList(context);
        ++inserted;
    }
    if (!hasAdded) {
        insertSmartList(context, SmartListKind::RecentlyAdded);
        ++inserted;
    }
    if (!hasRead) {
        insertSmartList(context, SmartListKind::RecentlyRead);
        ++inserted;
    }
    // A complete library is not saved, so an ordinary start writes nothing here.
    if (inserted > 0) saveLists(context);
    return inserted;
}

void BuiltInGroups::install() {
    ComicAppDelegate::setDefaultGroupsPopulator(&BuiltInGroups::populateGroups);
    // The wrapper drops the count that addMissingGroups() returns.
    ComicAppDelegate::setDefaultGroupsCompleter([](ManagedObjectContext& context) { addMissingGroups(context); });
}

}  // namespace vlm
