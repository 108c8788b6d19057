// labels: librarywindow
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <memory>

#include "TableFixtures.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "platform/Archiver.h"
#include "platform/IndexSet.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PromisedFilesMimeData.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Checks the bytes and the mime data that a drag of comics carries, using a library with three
// saved comics and one that is made after the save. Comics go through encode and decode and must
// come back as the same objects; decode is also given hand-made archives that it must refuse, and
// the mime data is asked for its formats, comics and files in turn. Decoding gives an optional: no
// value means the data was refused, while an empty list means it was well formed but led to no
// comic.
struct Fixture {
    Fixture() {
        for (const char* title : {"A", "B", "C"}) saved << library.comic(title);
        EXPECT_TRUE(library.context().save());
        // Made after the save, so the round trip also covers a comic the store does not hold yet.
        unsaved = library.comic("New");
    }
    QString store() { return library.context().persistentStoreCoordinator()->storeIdentifier(); }
    std::optional<QList<ManagedObject*>> decode(const QVariant& value) {
        // Archives the value directly instead of calling encode, so a test can hand decode a list
        // that encode would not write.
        return ComicDragPayload::decode(*Archiver::archivedData(value), library.context());
    }
    test::ListsLibrary library;
    // Deleted with its contents when the fixture goes, so comic files written here last no longer
    // than their test.
    QTemporaryDir files;
    QList<ManagedObject*> saved;
    ManagedObject* unsaved = nullptr;
};

TEST(ComicDragPayload, IdentifiersComeBackAsTheSameComicsInOrder) {
    Fixture f;
    // Neither the order of creation nor its reverse, so the order can only come from the payload.
    const QList<ManagedObject*> dragged{f.saved[2], f.unsaved, f.saved[0]};
    const auto comics = ComicDragPayload::decode(ComicDragPayload::encode(dragged), f.library.context());
    ASSERT_TRUE(comics.has_value());
    EXPECT_EQ(*comics, dragged);

    // A comic deleted since the drag began is left out.
    const QByteArray payload = ComicDragPayload::encode(f.saved);
    // Neither saved nor processed before decoding: a deletion that is still pending already
    // counts.
    f.library.context().deleteObject(f.saved[1]);
    EXPECT_EQ(*ComicDragPayload::decode(payload, f.library.context()), (QList<ManagedObject*>{f.saved[0], f.saved[2]}));
    EXPECT_EQ(*ComicDragPayload::decode(ComicDragPayload::encode({}), f.library.context()), QList<ManagedObject*>{});
}

TEST(ComicDragPayload, DamagedDataIsRefusedAsAWhole) {
    Fixture f;
    // The real store identifier keeps the damaged addresses below correct except for the part that
    // each case names.
    const QString s = f.store();
    // A valid identifier beside the number 3 shows that one bad element refuses the whole list,
    // not just itself.
    const QString good = f.saved[0]->objectID().uriRepresentation();
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {
        {"not a list", 7},
        {"row indexes", QVariant::fromValue(IndexSet{0, 1})},
        {"a number among the identifiers", QVariantList{good, 3}},
        {"no scheme", QVariantList{"ComicBook/p1"}},
        {"another scheme", QVariantList{"http://" + s + "/ComicBook/p1"}},
        {"no key", QVariantList{"x-vlm-store://" + s + "/ComicBook/p"}},
        {"bad key letter", QVariantList{"x-vlm-store://" + s + "/ComicBook/q1"}},
        {"negative key", QVariantList{"x-vlm-store://" + s + "/ComicBook/p-1"}},
        {"padded key", QVariantList{"x-vlm-store://" + s + "/ComicBook/p01"}},
        {"extra part", QVariantList{"x-vlm-store://" + s + "/ComicBook/p1/x"}},
        {"temporary with a store", QVariantList{"x-vlm-store://" + s + "/ComicBook/t1"}},
        {"saved without a store", QVariantList{"x-vlm-store:///ComicBook/p1"}},
        {"another library", QVariantList{QString("x-vlm-store://OTHER/ComicBook/p1")}},
        {"not a comic", QVariantList{"x-vlm-store://" + s + "/ManualGroup/p1"}},
        {"unknown entity", QVariantList{"x-vlm-store://" + s + "/Nothing/p1"}},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a domain left by the case before cannot satisfy the check.
        Error error;
        const auto comics = ComicDragPayload::decode(*Archiver::archivedData(c.value), f.library.context(), &error);
        EXPECT_FALSE(comics.has_value()) << c.name;
        EXPECT_EQ(error.domain, ComicDragPayload::kErrorDomain) << c.name;
    }
    for (const QByteArray& bytes : {QByteArray(), QByteArray("garbage"), ComicDragPayload::encode(f.saved).left(9)})
        EXPECT_FALSE(ComicDragPayload::decode(bytes, f.library.context()).has_value());
    // A record that is not there is simply not dragged.
    EXPECT_EQ(f.decode(QVariantList{"x-vlm-store://" + s + "/ComicBook/p999"})->size(), 0);
}

TEST(ComicDragPayload, DragContentsMakeTheFileListOnlyWhenAsked) {
    Fixture f;
    const QString path = f.files.filePath("A.cbz");
    ASSERT_TRUE(test::writeZipComic(path));
    f.saved[0]->objectForKey("docInfo")->setValueForKey("url", path);
    // Nothing is written at this path, so the comic is still dragged but its file must be missing
    // from the urls.
    f.saved[1]->objectForKey("docInfo")->setValueForKey("url", f.files.filePath("gone.cbz"));

    const std::unique_ptr<QMimeData> data(ComicDragPayload::mimeData(f.saved, &f.library.context()));
    auto* promised = dynamic_cast<PromisedFilesMimeData*>(data.get());
    ASSERT_NE(promised, nullptr);
    EXPECT_EQ(data->formats(), (QStringList{"VLMComicBookPBoardType", "text/uri-list"}));
    EXPECT_EQ(*ComicDragPayload::comicsFromMimeData(data.get(), f.library.context()), f.saved);
    // Has to come before urls(): reading the formats and the comics must not build the file list,
    // and the next call does.
    EXPECT_FALSE(promised->filesWereAskedFor());
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(path)}));
    EXPECT_TRUE(promised->filesWereAskedFor());
    EXPECT_EQ(ComicDragPayload::dragActionsOutside(), Qt::CopyAction);

    QMimeData foreign;
    foreign.setText("x");
    EXPECT_FALSE(ComicDragPayload::comicsFromMimeData(&foreign, f.library.context()).has_value());
}

}  // namespace
}  // namespace vlm
