// A reading list (or, with priority 1000, the library list): comics put
// together by hand through membership records ("ManualGroupMember":
// displayOrder, comicBook, group), in an order the user controls.
//
// Every caller adds comics through addComicBooks, the one recipe: each comic
// gets a new member record numbered after the list's current members, in the
// order given. Saving is left to the caller.
#pragma once

#include "library/Group.h"

namespace vlm {

class ManualGroup : public Group {
public:
    bool allowsMembers() const override { return true; }
    bool isSmartGroup() const override { return false; }
    QString groupImageName() const override { return QStringLiteral("group_normal_list"); }
    QString summaryString() const override { return QStringLiteral("Boring summary"); }

    std::vector<ManagedObject*> members() const override;
    void addMembersObject(ManagedObject* member) override;
    void removeMembersObject(ManagedObject* member) override;

    // Adds the comics as members with display orders count+1, count+2, ...
    // and lets the context process the changes; answers the new member records.
    std::vector<ManagedObject*> addComicBooks(const std::vector<ManagedObject*>& comics);
    // The member record of `comic` in this list, if any.
    ManagedObject* memberForComicBook(const ManagedObject* comic) const;
};

}  // namespace vlm
