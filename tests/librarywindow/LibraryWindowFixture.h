// A library for the library window's tests: the application's model in a
// store of its own (in memory, or in a file for tests that reopen it), comics
// made from one row of values each, reading lists and smart lists. Reference
// records (series, publishers, genres, roles) are shared by name, as the
// library keeps them.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "library/ComicBook.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "platform/ManagedObjectContext.h"

namespace vlm::test {

struct ComicRow {
    QString title;
    QString series;
    QString publisher;
    QString genre;
    QString comments;
    QStringList persons;  // each a Writer credit
    QStringList tags;
    int rating = 0;
    int volume = 0;
    QString issueLabel;
};

class TestLibrary {
public:
    // In memory unless `onDisk`.
    explicit TestLibrary(bool onDisk = false);
    ManagedObjectContext& context() { return *context_; }

    ComicBook* addComic(const ComicRow& row);
    ComicBook* comic(const QString& title) const { return comics_.value(title); }
    // A shared reference record of `entity` named `name` (made on first use).
    ManagedObject* reference(const QString& entity, const QString& name);
    ManualGroup* addReadingList(const QString& name, const QStringList& titles);
    // `rules`: a PredicatePtr or a SmartRuleCollection in a QVariant, or null.
    SmartGroup* addSmartList(const QString& name, const QVariant& rules, int priority = 3000);
    bool save();

private:
    QTemporaryDir dir_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
    QHash<QString, ComicBook*> comics_;
    QHash<QString, ManagedObject*> references_;
};

QStringList titlesOf(const QVariantList& comics);
// A ZIP comic of one PNG page at `path`, without a metadata record.
bool writeZipComic(const QString& path);

}  // namespace vlm::test

// Readable failures.
void PrintTo(const QString& s, std::ostream* os);
