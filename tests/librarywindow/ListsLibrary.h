// A library store for the list tests: the application's model over an SQLite
// file in a temporary folder, with helpers that make comics, reading lists
// and smart lists, and that name the comics a predicate selects.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "support/TestSupport.h"

namespace vlm {
class ManualGroup;
class SmartGroup;
}

namespace vlm::test {

class ListsLibrary {
public:
    ListsLibrary();
    ManagedObjectContext& context() { return *context_; }
    const QString& path() const { return path_; }
    // A second context on the same store: it sees only what was saved.
    std::unique_ptr<ManagedObjectContext> newContext() const;

    // A comic with `title` (none when empty) and the stored keys in `values`.
    ManagedObject* comic(const QString& title, const QVariantMap& values = {});
    // Related records, made once per name.
    ManagedObject* named(const QString& entity, const QString& name);
    void tag(ManagedObject* comic, const QStringList& tags);
    void credit(ManagedObject* comic, const QString& person);
    void bookmark(ManagedObject* comic, const QString& name);
    void location(ManagedObject* comic, const QString& path);

    ManualGroup* readingList(const QString& name, const QList<ManagedObject*>& comics = {});
    SmartGroup* smartList(const QString& name, const PredicatePtr& predicate, int priority = 3000);

    // Every comic, in the order they were made.
    const QList<ManagedObject*>& comics() const { return comics_; }
    // The titles (or "#n" for the n-th comic without one) the predicate selects, in order.
    QStringList selected(const PredicatePtr& predicate) const;
    // The names of every list in the store, sorted.
    QStringList listNames();

private:
    QTemporaryDir dir_;
    QString path_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
    QList<ManagedObject*> comics_;
};

// A library of seven comics covering every rule attribute; drawn in the
// support file. "now" is the fixed clock of the smart-rule translation.
struct RuleFixture {
    explicit RuleFixture(ListsLibrary& library, const QDateTime& now);
};

}  // namespace vlm::test
