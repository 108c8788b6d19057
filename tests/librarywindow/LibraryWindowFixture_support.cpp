/*
 * Fills a private object store with comics and lists, and gives tests small helpers for titles, a
 * ZIP comic and string output. The constructor opens the store first, since every record is
 * inserted through the context built on it. Comics are remembered by title and shared records by
 * entity and name, so lists can be built from plain titles once their comics have been added.
 * Inserted records stay unsaved until save() is called.
 */
#include "LibraryWindowFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <ostream>

#include "archives/ZipWriter.h"

#include "library/LibraryModel.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::test {

// A store that can't be added is reported as a non-fatal test failure, and the context is still
// made. dir_ is declared first, so it is destroyed after the context and coordinator members.
TestLibrary::TestLibrary(bool onDisk) {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    Error error;
    const bool added =
        onDisk ? coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(),
                                                  dir_.filePath("Vellumine.sqlstore"), &error)
               : coordinator_->addPersistentStore(PersistentStoreCoordinator::InMemoryStoreType(), {}, &error);
    EXPECT_TRUE(added) << error.describe().toStdString();
    context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

ManagedObject* TestLibrary::reference(const QString& entity, const QString& name) {
    // The entity is part of the key, so "Series/Moon" and "Genre/Moon" are separate records.
    const QString key = entity + QLatin1Char('/') + name;
    if (ManagedObject* found = references_.value(key)) return found;
    ManagedObject* record = context_->insertNewObject(entity);
    record->setValueForKey("name", name);
    references_.insert(key, record);
    return record;
}

ComicBook* TestLibrary::addComic(const ComicRow& row) {
    auto* comic = context_->insertNewObject<ComicBook>("ComicBook");
    comic->setValueForKey("title", row.title);
    // Empty text leaves the attribute unset, whereas rating and volume are written even when 0.
    if (!row.comments.isEmpty()) comic->setValueForKey("comments", row.comments);
    comic->setValueForKey("rating", row.rating);
    comic->setValueForKey("volume", row.volume);
    if (!row.issueLabel.isEmpty()) comic->setValueForKey("issueLabel", row.issueLabel);
    const std::pair<const char*, QString> references[] = {
        {"Series", row.series}, {"Publisher", row.publisher}, {"Genre", row.genre}};
    // The lowercased entity name doubles as the comic's key: "Publisher" is stored under
    // "publisher".
    for (const auto& [entity, name] : references)
        if (!name.isEmpty())
            comic->setValueForKey(QString::fromLatin1(entity).toLower(), reference(entity, name)->selfValue());
    // Two persons give two credits that share one "Writer" role.
    for (const QString& person : row.persons) {
        ManagedObject* credit = context_->insertNewObject("Credit");
        credit->setValueForKey("person", person);
        credit->setValueForKey("role", reference("Role", "Writer")->selfValue());
        comic->addObject("credits", credit);
    }
    // Unlike genres, tags aren't shared: the same name on two comics makes two records.
    for (const QString& name : row.tags) {
        ManagedObject* tag = context_->insertNewObject("Tag");
        tag->setValueForKey("name", name);
        comic->addObject("tags", tag);
    }
    // With a repeated title, the later comic replaces the earlier one in lookups.
    comics_.insert(row.title, comic);
    return comic;
}

ManualGroup* TestLibrary::addReadingList(const QString& name, const QStringList& titles) {
    auto* list = context_->insertNewObject<ManualGroup>("ManualGroup");
    list->setName(name);
    list->setPriority(4000);
    list->setIsEditable(true);
    std::vector<ManagedObject*> members;
    // A title not added before yields a null member.
    for (const QString& t : titles) members.push_back(comic(t));
    list->addComicBooks(members);
    return list;
}

SmartGroup* TestLibrary::addSmartList(const QString& name, const QVariant& rules, int priority) {
    auto* list = context_->insertNewObject<SmartGroup>("SmartGroup");
    list->setName(name);
    list->setPriority(priority);
    // Priority 3000 makes an editable list; another value, say 2000, makes a default one that
    // isn't editable.
    list->setIsEditable(priority == 3000);
    list->setIsDefault(priority != 3000);
    if (rules.isValid()) list->setPredicate(rules);
    return list;
}

bool TestLibrary::save() {
    Error error;
    const bool saved = context_->save(&error);
    EXPECT_TRUE(saved) << error.describe().toStdString();
    return saved;
}

QStringList titlesOf(const QVariantList& comics) {
    QStringList out;
    for (const QVariant& v : comics) out << valueForKeyPath(v, "title").toString();
    return out;
}

bool writeZipComic(const QString& path) {
    QImage image(16, 24, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ZipWriter writer(path);
    // Stops at the first step that fails.
    return writer.open() && writer.addStoredEntry(QStringLiteral("p1.png"), png) && writer.close();
}

}  // namespace vlm::test

// GoogleTest finds this by argument-dependent lookup, so it must stay in QString's namespace, the
// global one.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
