// labels: editors
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "EditorLibrary.h"
#include "librarywindow/logic/ComicBookNeighbours.h"
#include "librarywindow/views/TSRThumbView.h"
#include "librarywindow/views/VLMComicInfoTabView.h"
#include "librarywindow/views/ZEPHAutoCompletingItemDelegate.h"
#include "librarywindow/views/ZEPHAutoCompletingTextView.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "platform/ManagedObject.h"
#include "platform/UndoManager.h"

namespace vlm {
namespace {

using test::EditorLibrary;

// Two folder comics a and b in the library window's order, the panel over them.
struct Panel {
    // Declared first because arranged and panel are built after it and destroyed before it.
    EditorLibrary library;
    QList<ManagedObject*> arranged{library.folderComic("a"), library.folderComic("b")};
    int sorts = 0;
    // The callbacks give the comic before, the comic after, the sort to run on OK, and the person
    // names that credit editors complete from. The neighbours are looked up in arranged at each
    // call.
    ComicInfoWindowController panel{{[this](ManagedObject* c) { return previousComicBookFor(c, arranged); },
                                     [this](ManagedObject* c) { return nextComicBookFor(c, arranged); },
                                     [this] { ++sorts; }, [] { return QStringList{"Annie Ames", "Bo Bright"}; }}};

    // Finds a widget by object name and type; one with the right name but another type counts as
    // missing, and the failure prints the name sought.
    template <class T>
    T* child(const QString& name) {
        T* widget = panel.window()->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Setting the comic and filling the widgets are two calls; both are made here so that a test
    // can read the fields straight away.
    void show(ManagedObject* comic) {
        panel.setComicBook(comic);
        panel.refreshWidgets();
    }
    void type(const QString& field, const QString& text) { test::typeInto(child<QLineEdit>(field), text); }
};

TEST(ComicInfoWindowController, FieldsShowTheComicAndTheirEditsReachItsFile) {
    Panel p;
    ManagedObject* comic = p.arranged[0];
    comic->setValueForKey("volume", 3);
    comic->setValueForKey("series", p.library.reference("Series", "Northwind")->selfValue());
    // A second series that shares "North" with the first, so the completion below has to tell them
    // apart: "northg" fits only this one.
    p.library.reference("Series", "Northgate");
    p.show(comic);
    EXPECT_EQ(p.child<QLineEdit>("title")->text(), "a");
    EXPECT_EQ(p.child<QLineEdit>("volume")->text(), "3");
    EXPECT_EQ(p.child<QLineEdit>("series")->text(), "Northwind");
    EXPECT_EQ(p.child<QComboBox>("language")->currentText(), "English");
    // The window is not shown in this test, so isVisible would be false in any case; isVisibleTo
    // tells whether the label would appear with its window.
    EXPECT_FALSE(p.child<QLabel>("notEditable")->isVisibleTo(p.panel.window()));
    EXPECT_FALSE(p.child<QPushButton>("previous")->isEnabled()) << "the first comic";
    EXPECT_TRUE(p.child<QPushButton>("next")->isEnabled());

    // An empty title is replaced in the record and in the field alike, while an emptied volume
    // becomes an invalid value rather than 0.
    p.type("title", "");
    EXPECT_EQ(comic->valueForKey("title").toString(), "Unknown Title");
    EXPECT_EQ(p.child<QLineEdit>("title")->text(), "Unknown Title");
    p.type("volume", "");
    EXPECT_FALSE(comic->valueForKey("volume").isValid());
    // The series field completes from the Series records and sets the record when the edit ends.
    auto* series = p.child<ZEPHAutoCompletingTextView>("series");
    // The focus event is sent by hand because the window is not on screen to receive one.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(series, &in);
    series->clear();
    QTest::keyClicks(series, "northg");
    EXPECT_EQ(series->text(), "Northgate");
    // Completion alone changes the field's text; this signal stands for the end of the edit, when
    // the comic gets the record.
    emit series->editingFinished();
    EXPECT_EQ(comic->valueForKeyPath("series.name").toString(), "Northgate");

    // Ticking the box gives the comic a starting date and enables the date field.
    p.child<QCheckBox>("hasDate")->click();
    EXPECT_EQ(comic->valueForKey("datePublished").toDateTime(), test::utc(2000, 1, 2));
    EXPECT_TRUE(p.child<QDateEdit>("datePublished")->isEnabled());
    // The chosen day is dropped: 17 March 1987 is stored as 2 March 1987 in UTC, so just month and
    // year count.
    p.child<QDateEdit>("datePublished")->setDate(QDate(1987, 3, 17));
    EXPECT_EQ(comic->valueForKey("datePublished").toDateTime(), test::utc(1987, 3, 2));

    // okay() writes the file, runs the sort callback once and lets go of the comic, so the file is
    // checked through the local pointer.
    p.panel.okay();
    EXPECT_EQ(p.sorts, 1);
    EXPECT_EQ(p.panel.comicBook(), nullptr);
    EXPECT_EQ(EditorLibrary::fileTitle(comic), "Unknown Title");
    EXPECT_TRUE(EditorLibrary::fileRecord(comic)->contains("Northgate"));
}

TEST(ComicInfoWindowController, CreditsAndTagsAreAddedAndEditedInTheirTables) {
    Panel p;
    ManagedObject* comic = p.arranged[0];
    p.library.reference("Role", "Writer");
    p.show(comic);
    p.panel.window()->show();
    auto* credits = p.child<QTableView>("credits");
    auto* delegate = qobject_cast<ZEPHAutoCompletingItemDelegate*>(credits->itemDelegate());
    ASSERT_TRUE(delegate);

    // A new credit opens its person for editing, completing from the persons list.
    p.child<QPushButton>("addCredit")->click();
    ASSERT_EQ(credits->model()->rowCount(), 1);
    ZEPHAutoCompletingTextView* editor = delegate->currentEditor();
    ASSERT_TRUE(editor);
    // Emptied first so that the typed letters are the whole text; "bo" then completes to "Bo
    // Bright" from the names given in Panel.
    editor->clear();
    QTest::keyClicks(editor, "bo");
    EXPECT_EQ(editor->text(), "Bo Bright");
    delegate->commitCurrentEditor();
    // The button created this credit, so the test has to fetch it from the comic.
    ManagedObject* credit = comic->objectsForKey("credits").at(0);
    EXPECT_EQ(credit->valueForKey("person").toString(), "Bo Bright");
    // A role typed in place is found by name, and the writer becomes primary.
    credits->model()->setData(credits->model()->index(0, 1), "Writer");
    EXPECT_EQ(credit->valueForKeyPath("role.name").toString(), "Writer");
    EXPECT_EQ(comic->objectForKey("primaryWriter"), credit);
    EXPECT_EQ(p.child<QComboBox>("primaryWriter")->currentText(), "Bo Bright");
    // Another role in place: the credit leaves the writers for the artists.
    credits->model()->setData(credits->model()->index(0, 1), "Artist");
    EXPECT_EQ(comic->objectForKey("primaryWriter"), nullptr);
    EXPECT_EQ(p.child<QComboBox>("primaryWriter")->count(), 1) << "none to choose but none";
    EXPECT_EQ(p.child<QComboBox>("primaryArtist")->currentText(), "Bo Bright");
    // Going back to Writer makes the credit primary again without anyone choosing it in the combo
    // box.
    credits->model()->setData(credits->model()->index(0, 1), "Writer");
    EXPECT_EQ(p.child<QComboBox>("primaryWriter")->currentText(), "Bo Bright");

    auto* tags = p.child<QTableView>("tags");
    p.child<QPushButton>("addTag")->click();
    ASSERT_EQ(tags->model()->rowCount(), 1);
    tags->model()->setData(tags->model()->index(0, 0), "noir");
    tags->selectRow(0);
    p.child<QPushButton>("addTag")->click();
    ASSERT_EQ(tags->model()->rowCount(), 2);
    // The new row is selected explicitly, so that removing takes the unnamed tag and leaves
    // "noir".
    tags->selectRow(1);
    p.child<QPushButton>("removeTags")->click();
    ASSERT_EQ(tags->model()->rowCount(), 1);

    p.panel.okay();
    // Without a record the text is empty and the check fails normally. The closing bracket after
    // "noir" in the expected text shows that the removed tag was not written.
    const QString record = EditorLibrary::fileRecord(comic).value_or("");
    EXPECT_TRUE(record.contains("Bo Bright") && record.contains(R"("tags":["noir"])")) << record.toStdString();
}

// With a and b as the whole order, one step leads from the first comic to the last, so the two
// buttons swap which one is enabled.
TEST(ComicInfoWindowController, StepsThroughTheOrderAndRunsModallyUntilOK) {
    Panel p;
    p.show(p.arranged[0]);
    p.type("title", "First");
    p.child<QPushButton>("next")->click();
    EXPECT_EQ(p.panel.comicBook(), p.arranged[1]);
    EXPECT_EQ(EditorLibrary::fileTitle(p.arranged[0]), "First") << "the comic left was saved";
    EXPECT_EQ(p.child<QLineEdit>("title")->text(), "b");
    EXPECT_FALSE(p.child<QPushButton>("next")->isEnabled()) << "the last comic";
    EXPECT_TRUE(p.child<QPushButton>("previous")->isEnabled());

    // Ctrl+] from a field steps the tabs, wrapping.
    VLMComicInfoTabView* tabs = p.panel.oTabView();
    // Starting on the last tab lets a single key press prove the wrap to 0.
    tabs->setCurrentIndex(tabs->count() - 1);
    QTest::keyClick(tabs, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Must be queued before showWindow, which does not return until the dialog closes. The timer
    // fires inside the dialog's own event loop and clicks OK; without it the test would hang.
    QTimer::singleShot(0, p.panel.window(), [&] { p.child<QPushButton>("ok")->click(); });
    p.panel.showWindow();
    EXPECT_FALSE(p.panel.window()->isVisible());
    // One sort in total: stepping with the next button did not run the callback, closing with OK
    // did.
    EXPECT_EQ(p.sorts, 1);
    EXPECT_EQ(p.panel.comicBook(), nullptr);
}

TEST(ComicInfoWindowController, AComicThatCannotBeWrittenSaysSo) {
    Panel p;
    // The file is locked before the comic is shown, and stays so until the test ends. Setting the
    // immutable attribute needs privileges and a file system that supports it, so elsewhere the
    // test is skipped.
    test::Immutable lock(EditorLibrary::pathOf(p.arranged[1]));
    if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
    p.show(p.arranged[1]);
    EXPECT_FALSE(p.panel.isComicBookEditable());
    EXPECT_TRUE(p.child<QLabel>("notEditable")->isVisibleTo(p.panel.window()));
    p.type("title", "Library only");
    // The title is kept in the library although the file cannot take it; the file ends up with no
    // record at all.
    p.panel.okay();
    EXPECT_EQ(p.arranged[1]->valueForKey("title").toString(), "Library only");
    EXPECT_FALSE(EditorLibrary::fileRecord(p.arranged[1]));
}

TEST(ComicInfoWindowController, TheCoverViewShowsTheComicsCover) {
    Panel p;
    ManagedObject* blob = p.library.context().insertNewObject("BinaryBlob");
    // The unusual size of 20 by 30 is how the test recognises this cover in the view.
    blob->setValueForKey("data", test::encodedImage(20, 30, "JPEG"));
    p.arranged[0]->setValueForKey("coverThumbnail", blob->selfValue());
    p.arranged[1]->setValueForKey("coverThumbnail", {});
    auto* cover = p.child<TSRThumbView>("cover");
    p.show(p.arranged[0]);
    EXPECT_EQ(cover->image().size(), QSize(20, 30));
    p.panel.doSelectNextComicBook();
    EXPECT_TRUE(cover->image().isNull()) << "a comic without a cover shows the placeholder";
    p.panel.doSelectPreviousComicBook();
    EXPECT_EQ(cover->image().size(), QSize(20, 30));
}

// What is edited in the panel while a comic is shown is one undo step,
// taken when the panel leaves the comic; undoing it writes the file again.
TEST(ComicInfoWindowController, EachComicEditedInThePanelIsOneUndoStep) {
    Panel p;
    // Saved before the undo manager is attached, so that creating the comics is not itself
    // undoable; the final canUndo check relies on this.
    ASSERT_TRUE(p.library.context().save());
    auto undo = std::make_shared<UndoManager>();
    p.library.context().setUndoManager(undo);
    p.show(p.arranged[0]);
    p.type("title", "Typed a");
    // Ends an event loop turn between the two edits. Both must still land in one step, not one per
    // turn.
    QCoreApplication::processEvents();
    p.type("volume", "4");
    p.panel.doSelectNextComicBook();
    p.type("title", "Typed b");
    p.panel.okay();
    EXPECT_EQ(EditorLibrary::fileTitle(p.arranged[1]), "Typed b");
    EXPECT_EQ(undo->undoActionName(), "Edit Comic Info");

    // The first undo touches only b, the comic edited last; a keeps "Typed a" until the second,
    // which takes back its title and volume together.
    undo->undo();
    EXPECT_EQ(p.arranged[1]->valueForKey("title").toString(), "b");
    EXPECT_EQ(EditorLibrary::fileTitle(p.arranged[1]), "b");
    EXPECT_EQ(p.arranged[0]->valueForKey("title").toString(), "Typed a");
    undo->undo();
    EXPECT_EQ(p.arranged[0]->valueForKey("title").toString(), "a");
    EXPECT_NE(p.arranged[0]->valueForKey("volume").toInt(), 4);
    EXPECT_EQ(EditorLibrary::fileTitle(p.arranged[0]), "a");
    EXPECT_FALSE(undo->canUndo());
    // Detached before the panel and library are torn down, so nothing done then is registered.
    p.library.context().setUndoManager(nullptr);
}

}  // namespace
}  // namespace vlm
