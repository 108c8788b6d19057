// labels: librarywindow
// What a drag of comics carries: their identifiers, never row numbers, and
// the comic files that exist; drops that carry anything else are refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "CoverLibrary.h"
#include "librarywindow/logic/ComicBookDragData.h"
#include "platform/Archiver.h"

namespace vlm {
namespace {

TEST(ComicBookDragData, CarriesIdentifiersAndExistingFiles) {
    test::CoverLibrary library;
    const QString file = library.home().file("A.cbz");
    // Opening for writing is enough to create an empty file. The file of comic B is never created,
    // so B has an identifier to carry but no URL.
    QFile(file).open(QIODevice::WriteOnly);
    ManagedObject* a = library.addComic("A", {}, file);
    ManagedObject* b = library.addComic("B", {}, library.home().file("gone.cbz"));
    // B is passed before A so that the check below also shows that the order of the drag is kept.
    std::unique_ptr<QMimeData> data(ComicBookDragData::mimeDataForComics({b, a}));
    EXPECT_EQ(ComicBookDragData::draggedComicURIs(data.get()),
              (QStringList{b->objectID().uriRepresentation(), a->objectID().uriRepresentation()}));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)}) << "only files that are there";
}

TEST(ComicBookDragData, RefusesOtherContents) {
    const QString type = ComicBookDragData::kComicBookDragType;
    // Wraps the bytes in the right drag type, so that in these cases only the content can be the
    // reason for a refusal.
    const auto with = [&](const QByteArray& bytes) {
        auto data = std::make_unique<QMimeData>();
        data->setData(type, bytes);
        return data;
    };
    QMimeData plain;
    // The text looks like a comic's identifier, but it is offered as plain text and not under the
    // drag type.
    plain.setText("x-vlm-store://s/ComicBook/p1");
    EXPECT_FALSE(ComicBookDragData::draggedComicURIs(nullptr));
    EXPECT_FALSE(ComicBookDragData::draggedComicURIs(&plain));
    EXPECT_FALSE(ComicBookDragData::draggedComicURIs(with("garbage").get()));
    EXPECT_FALSE(ComicBookDragData::draggedComicURIs(with(*Archiver::archivedData(QVariantList{1, 2})).get()))
        << "row numbers are not comics";
    EXPECT_FALSE(ComicBookDragData::draggedComicURIs(with(*Archiver::archivedData(QString("one"))).get()));
    // An empty list is well formed, so the result holds a value that is an empty list, unlike the
    // refusals above, which hold none.
    EXPECT_EQ(ComicBookDragData::draggedComicURIs(with(*Archiver::archivedData(QVariantList{})).get()), QStringList());
}

}  // namespace
}  // namespace vlm
