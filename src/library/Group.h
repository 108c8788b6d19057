// The list records: the library list, reading lists (ManualGroup) and smart
// lists (SmartGroup), all of the abstract entity "Group".
//
// `priority` tells the kind of list (kLibraryPriority ... kReadingListPriority)
// and is the first sort key of the source list. The list's sort order and
// table columns are kept as sequential archives; reading them decodes only
// sort descriptors and plain values. `selectorName` names an action the
// library window performs after applying the list; only names registered as
// known actions are answered, so stored data cannot pick an arbitrary call.
// The attributed name and the remembered selection live with the object and
// are never stored. Operations only a subclass can answer throw
// std::logic_error "You must override <operation> in a subclass" (logged first).
#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

#include "library/CRManagedObject.h"
#include "platform/ManagedObjectID.h"
#include "platform/SortDescriptor.h"

namespace vlm {

// A list name as the source list shows it: the icon (14 by 14; null when the
// list has none) followed by a space and the name.
struct AttributedName {
    QImage image;
    QString text;
};

class Group : public CRManagedObject {
public:
    static constexpr int kLibraryPriority = 1000;
    static constexpr int kBuiltInSmartListPriority = 2000;
    static constexpr int kSmartListPriority = 3000;
    static constexpr int kReadingListPriority = 4000;

    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

    QString name() const;
    void setName(const QString& name);
    int priority() const;
    void setPriority(int priority);
    bool isDefault() const;
    void setIsDefault(bool flag);
    bool isEditable() const;
    void setIsEditable(bool flag);

    // None when no data is stored (or it cannot be read); setting none removes the data.
    std::optional<QVector<SortDescriptor>> sortDescriptors() const;
    void setSortDescriptors(const std::optional<QVector<SortDescriptor>>& descriptors);
    // Table columns as the comics table describes them (plain values).
    std::optional<QVariantList> tableColumns() const;
    void setTableColumns(const std::optional<QVariantList>& columns);

    // The action named by `selectorName`, when it is a known action.
    std::optional<QString> actionSelector() const;
    // Stores the name (none, or an unknown action, stores no name).
    void setActionSelector(const std::optional<QString>& selector);
    static void registerKnownAction(const QString& selector);
    static bool isKnownAction(const QString& selector);

    // Built on first use and cached; setNameWithImage sets the name, drops the
    // cache and announces "nameWithImage".
    AttributedName nameWithImage();
    void setNameWithImage(const QString& name);
    const std::optional<AttributedName>& cachedNameWithImage() const { return cachedNameWithImage_; }
    void setCachedNameWithImage(const std::optional<AttributedName>& name) { cachedNameWithImage_ = name; }

    // The comics selected when the user last left this list.
    const QVector<ManagedObjectID>& selectedMembers() const { return selectedMembers_; }
    void setSelectedMembers(const QVector<ManagedObjectID>& members) { selectedMembers_ = members; }

    virtual bool allowsMembers() const { return false; }
    virtual bool isSmartGroup() const { return false; }
    virtual bool canEditPredicate() const { return false; }
    virtual QString groupImageName() const { return {}; }
    virtual QString summaryString() const { return {}; }

    // Subclass operations.
    virtual QVariant predicate();
    virtual void setPredicate(const QVariant& predicate);
    virtual void setGroupImageName(const QString& name);
    virtual void addMembersObject(ManagedObject* member);
    virtual void removeMembersObject(ManagedObject* member);
    virtual std::vector<ManagedObject*> members() const;

    // The list icons by name ("group_normal_list", "group_smart_list",
    // "group_library"); null
    // for an unknown name.
    static QImage imageNamed(const QString& name);

protected:
    [[noreturn]] static void mustOverride(const char* selector);

private:
    std::optional<AttributedName> cachedNameWithImage_;
    QVector<ManagedObjectID> selectedMembers_;
};

}  // namespace vlm
