/*
 * Keeps a reading list's membership through separate member records, each tied to one comic and
 * one list. addComicBooks makes those records in the list's own context, and memberForComicBook
 * searches them for a comic. Nothing here saves.
 */
#include "library/ManualGroup.h"

#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {
QString s(const char* text) { return QString::fromLatin1(text); }
}  // namespace

std::vector<ManagedObject*> ManualGroup::members() const { return objectsForKey(s("members")); }

void ManualGroup::addMembersObject(ManagedObject* member) {
    if (member) addObject(s("members"), member);
}

void ManualGroup::removeMembersObject(ManagedObject* member) {
    if (member) removeObject(s("members"), member);
}

std::vector<ManagedObject*> ManualGroup::addComicBooks(const std::vector<ManagedObject*>& comics) {
    std::vector<ManagedObject*> added;
    ManagedObjectContext* context = managedObjectContext();
    if (!context) return added;
    qint64 next = qint64(members().size()) + 1;
    for (ManagedObject* comic : comics) {
        // Null comics and comics of another context are passed over and use up no number. A list
        // of 3 given a comic, a null and another comic numbers the new members 4 and 5. A comic
        // already in the list gets a further record.
        if (!comic || comic->managedObjectContext() != context) continue;
        ManagedObject* member = context->insertNewObject(s("ManualGroupMember"));
        if (!member) break;
        member->setValueForKey(s("displayOrder"), next++);
        member->setValueForKey(s("comicBook"), comic->selfValue());
        member->setValueForKey(s("group"), selfValue());
        // Both sets already hold the member through the inverses; adding
        // again changes nothing but keeps the recipe explicit.
        addMembersObject(member);
        comic->addObject(s("manualGroupMembers"), member);
        added.push_back(member);
    }
    context->processPendingChanges();
    return added;
}

// Compares records by pointer, so the comic must come from this list's context. With several
// records for one comic, the first found is returned.
ManagedObject* ManualGroup::memberForComicBook(const ManagedObject* comic) const {
    if (!comic) return nullptr;
    for (ManagedObject* member : members())
        if (member->objectForKey(s("comicBook")) == comic) return member;
    return nullptr;
}

}  // namespace vlm
