// labels: reader
// The pages drawer's table: what a drag of rows carries, which drops it
// takes, the right-click selection and the thumbnail requests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QToolButton>

#include "DrawerLibrary.h"
#include "platform/Archiver.h"
#include "platform/ManagedObject.h"
#include "reader/logic/ComicPagesTableModel.h"
#include "reader/views/TSRThumbnailTableView.h"

namespace vlm {
namespace {

// Notes each call the table makes rather than acting on it, so a test can check both what was
// passed and how often. It says yes to each drop that reaches it, so a refusal seen in a test
// comes from the table.
class RecordingDelegate : public TSRThumbnailTableView::Delegate {
public:
    bool acceptDrop(const IndexSet& rows, int row) override {
        drops.append({rows, row});
        return true;
    }
    // Answers the same URL whatever rows are asked for and writes no file. The length of promised
    // tells how often the table asked.
    QList<QUrl> promisedFilesForRows(const IndexSet& rows) override {
        promised.append(rows);
        return {QUrl::fromLocalFile("/tmp/a.jpg")};
    }
    QList<std::pair<IndexSet, int>> drops;
    QList<IndexSet> promised;
};

class ThumbnailTableTest : public testing::Test {
protected:
    // The comic has five pages, so the valid rows are 0 to 4.
    void SetUp() override {
        comic_ = library_.makeComic(5);
        view_.setDelegate(&delegate_);
        view_.pagesModel()->setPages(test::visiblePages(comic_));
        view_.resize(200, 600);
    }
    test::DrawerLibrary library_;
    ManagedObject* comic_ = nullptr;
    // Declared before view_, and members are destroyed in reverse order, so the delegate outlives
    // the view that points to it.
    RecordingDelegate delegate_;
    TSRThumbnailTableView view_;
};

TEST_F(ThumbnailTableTest, ADragCarriesTheRowsTheNamesAndFilesOnlyWhenAsked) {
    // Rows count from 0 and page names from 1, so rows 1 and 3 carry p2.jpg and p4.jpg.
    std::unique_ptr<QMimeData> data(view_.mimeDataForRows({1, 3}));
    EXPECT_TRUE(data->hasFormat(TSRThumbnailTableView::kPagesDragType));
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    EXPECT_EQ(data->text(), "p2.jpg\np4.jpg");
    EXPECT_EQ(TSRThumbnailTableView::draggedRows(data.get()), IndexSet({1, 3}));
    // This has to be checked before urls() below, because reading the file list is what makes the
    // table ask its delegate. Asking for the formats and the text must not.
    EXPECT_TRUE(delegate_.promised.isEmpty()) << "nothing is written for a drag within the drawer";

    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/a.jpg")});
    // A second read of the file list is answered from the first one, so the delegate still has a
    // single entry.
    EXPECT_EQ(data->data("text/uri-list"), "file:///tmp/a.jpg\r\n");
    EXPECT_EQ(delegate_.promised, QList<IndexSet>{IndexSet({1, 3})}) << "written once";
}

TEST_F(ThumbnailTableTest, DropsOnlyFromTheSameTable) {
    TSRThumbnailTableView otherWindowsTable;
    // The first three cases share this valid data and differ just in the source, so the source
    // alone decides them. The last two keep the right source and change the data.
    std::unique_ptr<QMimeData> ours(view_.mimeDataForRows({0}));
    QMimeData plain;
    plain.setText("p1.jpg");
    struct {
        const char* what;
        const QObject* source;
        const QMimeData* data;
        bool accepted;
    } const cases[] = {
        {"from this table", &view_, ours.get(), true},
        {"from another window's table", &otherWindowsTable, ours.get(), false},
        {"from another program", nullptr, ours.get(), false},
        {"without the pages type", &view_, &plain, false},
        {"without data", &view_, nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(view_.validateDrop(c.source, c.data), c.accepted) << c.what;
}

TEST_F(ThumbnailTableTest, ADropWithoutReadableRowsIsRefused) {
    // Three kinds of unusable data: bytes that are no archive, an archive that holds a text
    // instead of rows, and data without the pages type.
    QMimeData damaged;
    damaged.setData(TSRThumbnailTableView::kPagesDragType, "not an archive");
    QMimeData wrongKind;
    wrongKind.setData(TSRThumbnailTableView::kPagesDragType, *Archiver::archivedData(QString("rows")));
    QMimeData none;
    for (const QMimeData* data : {&damaged, &wrongKind, &none}) EXPECT_FALSE(view_.acceptDrop(data, 2));
    EXPECT_TRUE(delegate_.drops.isEmpty());

    // A good drop on the same table reaches the delegate, which shows that the empty list above
    // came from refusals and not from a delegate that was never called.
    std::unique_ptr<QMimeData> ours(view_.mimeDataForRows({0, 1}));
    EXPECT_TRUE(view_.acceptDrop(ours.get(), 4));
    ASSERT_EQ(delegate_.drops.size(), 1);
    EXPECT_EQ(delegate_.drops[0].first, IndexSet({0, 1}));
    EXPECT_EQ(delegate_.drops[0].second, 4);
}

TEST_F(ThumbnailTableTest, ARightClickAddsTheRowToTheSelection) {
    QMenu menu;
    view_.setTableMenu(&menu);
    view_.show();
    view_.selectRows({0});
    const QRect third = view_.visualRect(view_.pagesModel()->index(2));
    ASSERT_TRUE(third.isValid());
    // visualRect() answers in viewport coordinates, so the event goes to the viewport and its
    // global position is mapped from there.
    QContextMenuEvent event(QContextMenuEvent::Mouse, third.center(), view_.viewport()->mapToGlobal(third.center()));
    QApplication::sendEvent(view_.viewport(), &event);
    EXPECT_EQ(view_.selectedRows(), IndexSet({0, 2}));
    menu.close();
}

TEST_F(ThumbnailTableTest, EachPageWithoutThumbnailIsAskedForOnce) {
    QList<ManagedObject*> asked;
    view_.pagesModel()->setThumbnailRequest([&](ManagedObject* page) { asked << page; });
    // Two passes read the decoration ten times for five pages. The list compared below has five
    // entries in row order, so the second pass must add nothing.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 5; ++row) view_.pagesModel()->index(row).data(Qt::DecorationRole);
    EXPECT_EQ(asked, test::visiblePages(comic_));
}

TEST_F(ThumbnailTableTest, ThePlacardSitsBesideTheScrollBar) {
    // A QPointer turns null when its object is deleted, so the last check can see the deletion
    // without touching the dead button.
    QPointer<QToolButton> button = new QToolButton;
    view_.setPlacard(button);
    view_.show();
    EXPECT_TRUE(view_.isAncestorOf(button));
    EXPECT_TRUE(button->isVisible());
    // No event loop runs before the next check, so the old button has to be deleted during this
    // call and not later.
    view_.setPlacard(nullptr);
    EXPECT_TRUE(button.isNull()) << "the table owns its placard";
}

}  // namespace
}  // namespace vlm
