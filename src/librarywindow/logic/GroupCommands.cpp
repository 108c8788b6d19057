/*
 * Makes, edits, renames and deletes lists and decides what a drop on the source list does. The
 * public commands check their input first, then open an UndoStep and change the records inside its
 * scope; the private helpers insertReadingList and addComics open none, so that making a list and
 * filling it fall into one step. Comic drops pass through droppableComics, which turns identifiers
 * into live, distinct comics, before any list is made. File drops only choose or make the list and
 * leave the import to the caller.
 */
#include "librarywindow/logic/GroupCommands.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/FetchRequest.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// Walks up the chain of superentities, so an object of an entity derived from ComicBook counts as
// well. Null gives false, which lets callers pass an unresolved object.
bool isComic(const ManagedObject* object) {
    for (const EntityDescription* e = object ? object->entity() : nullptr; e; e = e->superentity())
        if (e->name() == QLatin1String("ComicBook")) return true;
    return false;
}

// The library is told apart by its priority and built-in lists by isDefault; what remains and
// allows members can take dropped comics. Null gives false.
bool isReadingList(const Group* group) {
    return group && group->allowsMembers() && group->priority() != Group::kLibraryPriority && !group->isDefault();
}

void setUpNewList(Group& list, const QString& name, int priority, const GroupCommands::Columns& columns) {
    list.setName(name);
    list.setPriority(priority);
    list.setIsDefault(false);
    list.setIsEditable(true);
    list.setSortDescriptors(BuiltInGroups::defaultComicSortDescriptors());
    if (columns) list.setTableColumns(columns);
}

}  // namespace

QString GroupCommands::suggestUniqueName(const QString& base, const QStringList& taken) {
    // Gaps are filled: with "A" and "A 2" taken the answer is "A 1". The loop ends because `taken`
    // is finite.
    const QSet<QString> names(taken.begin(), taken.end());
    if (!names.contains(base)) return base;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        if (!names.contains(candidate)) return candidate;
    }
}

QString GroupCommands::suggestUniqueName(const QString& base) const {
    QStringList names;
    Error error;
    const auto groups = context_.executeFetchRequest(FetchRequest(s("Group")), &error);
    // A failed fetch is logged and then treated as a library without lists, so `base` comes back
    // unchanged.
    if (!groups) qWarning().noquote() << "The library's lists could not be read:" << error.describe();
    for (ManagedObject* object : groups.value_or(std::vector<ManagedObject*>()))
        if (auto* group = dynamic_cast<Group*>(object)) names.push_back(group->name());
    return suggestUniqueName(base, names);
}

ManualGroup* GroupCommands::insertReadingList(const QString& name, const Columns& columns) {
    auto* list = context_.insertNewObject<ManualGroup>(s("ManualGroup"));
    // Opens no undo step of its own: each caller has one open, so the new list and what follows
    // are undone together. Null when the insertion fails.
    if (list) setUpNewList(*list, name, Group::kReadingListPriority, columns);
    return list;
}

ManualGroup* GroupCommands::doAddList(const Columns& columns) {
    ManualGroup* list = nullptr;
    {
        // The inner block ends this step's lifetime before the context is saved.
        const UndoStep step(context_, L("New List"));
        list = insertReadingList(suggestUniqueName(L("untitled list")), columns);
    }
    if (Error error; list && !context_.save(&error))
        qWarning().noquote() << "The new list could not be saved yet:" << error.describe();
    return list;
}

ManualGroup* GroupCommands::doAddListFromSelection(const QList<ManagedObject*>& selectedComics,
                                                   const Columns& columns) {
    const UndoStep step(context_, L("New List"));
    ManualGroup* list = insertReadingList(suggestUniqueName(L("untitled list")), columns);
    if (!list) return nullptr;
    std::vector<ManagedObject*> comics;
    // A comic selected twice is added once, at its first place: A, B, A becomes A, B.
    QSet<ManagedObject*> seen;
    for (ManagedObject* comic : selectedComics)
        if (isComic(comic) && !comic->isDeleted() && !seen.contains(comic)) {
            seen.insert(comic);
            comics.push_back(comic);
        }
    list->addComicBooks(comics);
    return list;
}

SmartGroup* GroupCommands::doAddSmartList(const QString& name, const PredicatePtr& predicate,
                                          const Columns& columns) {
    const UndoStep step(context_, L("New Smart List"));
    auto* list = context_.insertNewObject<SmartGroup>(s("SmartGroup"));
    if (!list) return nullptr;
    setUpNewList(*list, name, Group::kSmartListPriority, columns);
    if (predicate) list->setPredicate(QVariant::fromValue(predicate));
    return list;
}

void GroupCommands::editSmartGroup(SmartGroup& group, const QString& name, const PredicatePtr& predicate) {
    const UndoStep step(context_, L("Edit Smart List"));
    // A null predicate stores an empty value, which clears the earlier rules.
    group.setPredicate(predicate ? QVariant::fromValue(predicate) : QVariant());
    // An unchanged name is not set again, so the step carries no needless name change.
    if (group.name() != name) group.setName(name);
}

bool GroupCommands::renameGroup(Group& group, const QString& name) {
    if (name.isEmpty() || group.isDefault() || group.name() == name) return false;
    const UndoStep step(context_, L("Rename List"));
    group.setName(name);
    return true;
}

bool GroupCommands::canDeleteGroup(const Group& group) { return !group.isDefault(); }

bool GroupCommands::deletionNeedsConfirmation(const Group& group) {
    // A smart list asks even when it has no rules.
    if (group.isSmartGroup()) return true;
    return group.allowsMembers() && !group.members().empty();
}

Alert GroupCommands::deletionAlert(const Group& group) {
    Alert alert;
    alert.message = L("Are you sure you want to delete the list \"%1\"?").arg(group.name());
    // deleteGroup goes ahead only on answer 0, so "Yes" has to stay the first button.
    alert.buttons = {L("Yes"), L("Cancel")};
    alert.style = Alert::Style::Informational;
    return alert;
}

bool GroupCommands::deleteGroup(Group& group) {
    // These checks come before the question, so the user is never asked about a deletion that
    // would then be refused: a built-in list, a list of another context, or one already deleted.
    if (!canDeleteGroup(group) || group.managedObjectContext() != &context_ || group.isDeleted()) return false;
    if (deletionNeedsConfirmation(group) && Prompter::shared().runAlert(deletionAlert(group)) != 0) return false;
    // Opened after the question, so declining leaves no undo step behind.
    const UndoStep step(context_, L("Delete List"));
    context_.deleteObject(&group);
    return true;
}

std::vector<ManagedObject*> GroupCommands::droppableComics(const ManualGroup* group,
                                                           const QVector<ManagedObjectID>& comics) {
    // Holds the current members at first and then each comic accepted below, so one set stops both
    // re-adding and repeats. With A a member, a drop of A, B, B yields just B. A null group starts
    // it empty.
    QSet<const ManagedObject*> skip;
    if (group)
        for (ManagedObject* member : group->members())
            if (ManagedObject* comic = member->objectForKey(s("comicBook"))) skip.insert(comic);
    std::vector<ManagedObject*> out;
    for (const ManagedObjectID& id : comics) {
        ManagedObject* comic = context_.existingObjectWithID(id);
        // isComic must come first, since it also filters out the null of an identifier that no
        // longer resolves; isDeleted is called on the pointer right after it.
        if (!isComic(comic) || comic->isDeleted() || skip.contains(comic)) continue;
        skip.insert(comic);
        out.push_back(comic);
    }
    return out;
}

int GroupCommands::addComics(ManualGroup& group, const std::vector<ManagedObject*>& comics, bool nameAfterFirst) {
    if (comics.empty()) return 0;
    if (nameAfterFirst) {
        // A comic without a title leaves the list its unique "untitled list" name.
        const QString title = comics.front()->valueForKey(s("title")).toString();
        if (!title.isEmpty()) group.setName(title);
        else if (group.name().isEmpty()) group.setName(suggestUniqueName(L("untitled list")));
    }
    // The answer counts what addComicBooks returned, not the comics passed in.
    return int(group.addComicBooks(comics).size());
}

int GroupCommands::userDroppedComicsOnGroup(ManualGroup& group, const QVector<ManagedObjectID>& comics,
                                            bool willCreateNewList) {
    // Refused before anything is resolved: the library and built-in lists take no comics this way.
    if (!isReadingList(&group)) return 0;
    const std::vector<ManagedObject*> addable = droppableComics(&group, comics);
    if (addable.empty()) return 0;
    const UndoStep step(context_, L("Add to List"));
    return addComics(group, addable, willCreateNewList);
}

GroupCommands::DropResult GroupCommands::acceptComicDrop(Group* target, const QVector<ManagedObjectID>& comics,
                                                         const Columns& columns) {
    auto* list = dynamic_cast<ManualGroup*>(target);
    // `list` is null both for empty space and for a target that is not a ManualGroup; testing
    // `target` separates them, so a drop on a smart list is refused instead of making a new list.
    if (target && !isReadingList(list)) return {};
    const std::vector<ManagedObject*> addable = droppableComics(list, comics);
    // Leaving here, before the step opens, means a drop with nothing to add creates neither a list
    // nor an undo step.
    if (addable.empty()) return {};

    DropResult result;
    const UndoStep step(context_, list ? L("Add to List") : L("New List"));
    if (!list) {
        list = insertReadingList(suggestUniqueName(L("untitled list")), columns);
        if (!list) return {};
        result.createdList = true;
    }
    result.group = list;
    // A list made by this drop is renamed after its first comic; an existing one keeps its name.
    result.added = addComics(*list, addable, result.createdList);
    result.accepted = result.added > 0;
    return result;
}

GroupCommands::DropResult GroupCommands::acceptFileDrop(Group* target, const QStringList& paths,
                                                        const Columns& columns) {
    QStringList existing;
    // Paths that are empty or no longer exist are dropped, and the new list is named after the
    // first one left.
    for (const QString& path : paths)
        if (!path.isEmpty() && QFileInfo::exists(path)) existing.push_back(path);
    if (existing.isEmpty()) return {};

    DropResult result;
    if (!target) {
        const UndoStep step(context_, L("New List"));
        // cleanPath removes a trailing slash, which would make fileName empty: "/comics/Saga/"
        // gives "Saga". The root folder still has no name and falls back to the untitled one.
        const QString name = QFileInfo(QDir::cleanPath(existing.front())).fileName();
        result.group = insertReadingList(name.isEmpty() ? suggestUniqueName(L("untitled list")) : name, columns);
        if (!result.group) return {};
        result.createdList = true;
    } else if (target->priority() == Group::kLibraryPriority) {
        result.group = nullptr;  // imported into the library alone
    } else if (auto* list = dynamic_cast<ManualGroup*>(target); isReadingList(list)) {
        result.group = list;
    } else {
        // Smart lists and built-in lists other than the library take no files.
        return {};
    }
    // Accepted here means a usable target and at least one existing path; `added` stays 0 because
    // nothing has been imported yet.
    result.accepted = true;
    return result;
}

QList<ManagedObject*> GroupCommands::takeRememberedSelection(Group& group, ManagedObjectContext& context,
                                                             const std::function<bool(ManagedObject*)>& isShown) {
    QList<ManagedObject*> out;
    for (const ManagedObjectID& id : group.selectedMembers()) {
        ManagedObject* comic = context.existingObjectWithID(id);
        // An empty `isShown` accepts every comic that still exists.
        if (!comic || comic->isDeleted() || (isShown && !isShown(comic))) continue;
        out.push_back(comic);
    }
    // Cleared after the loop has read it, and even when every comic was skipped, so a remembered
    // selection is handed out once at most.
    group.setSelectedMembers({});
    return out;
}

}  // namespace vlm
