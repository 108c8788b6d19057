// labels: editors
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "EditorLibrary.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"
#include "platform/ManagedObject.h"

namespace vlm {
namespace {

using test::EditorLibrary;
namespace K = MultiComicKeys;

struct Panel {
    EditorLibrary library;
    // The titles start as "a", "b" and "c", so they differ until a test applies a common one.
    QList<ManagedObject*> comics{library.folderComic("a"), library.folderComic("b"), library.folderComic("c")};
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    int sorts = 0;
    MultiComicInfoWindowController panel{
        {[this] { ++sorts; }, {}, [] { return std::make_unique<ScriptedProgressSession>(); }}};

    template <class T>
    T* child(const QString& name) {
        // Widgets are looked up by object name. The auto-fill widgets are named by their
        // MultiComicKeys constants, and the check boxes by "apply." and the field.
        T* widget = panel.window()->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    void type(const QString& field, const QString& text) { test::typeInto(child<QLineEdit>(field), text); }
};

TEST(MultiComicInfoWindowController, EditsTickTheirCheckBoxesAndOKAppliesThem) {
    Panel p;
    // A shared volume is prefilled into the start number, and the loop below shows that prefilling
    // ticks no box.
    for (ManagedObject* comic : p.comics) comic->setValueForKey("volume", 2);
    p.panel.setComicsBeingEdited(p.comics);
    EXPECT_EQ(p.child<QLineEdit>("title")->text(), "") << "the titles differ";
    EXPECT_EQ(p.child<QLineEdit>(K::autoFillVolumeStartNumber)->text(), "2") << "the common volume";
    for (QCheckBox* box : p.panel.window()->findChildren<QCheckBox*>(QRegularExpression("^apply\\.")))
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();

    p.type("title", "Shared");
    EXPECT_TRUE(p.child<QCheckBox>("apply.title")->isChecked());
    p.type(K::autoFillVolumeStartNumber, "5");
    // Without this flag the 5 would go to all three comics; with it they get 5, 6 and 7.
    p.child<QCheckBox>(K::autoFillVolumeFlag)->click();
    EXPECT_TRUE(p.child<QCheckBox>("apply.volume")->isChecked());
    // A check box unticked by hand keeps its field out.
    p.type("series", "Northwind");
    // Typing has ticked the box, so this click unticks it. The text stays in the field, but OK
    // must not write it.
    p.child<QCheckBox>("apply.series")->click();
    EXPECT_FALSE(p.panel.editing().isTicked(K::series));

    // showWindow() returns only when the dialog is closed, so the click is queued beforehand and
    // runs in the dialog's own event loop.
    QTimer::singleShot(0, p.panel.window(), [&] { p.child<QPushButton>("ok")->click(); });
    p.panel.showWindow();
    EXPECT_EQ(p.sorts, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.comics[i]->valueForKey("title").toString(), "Shared");
        EXPECT_EQ(p.comics[i]->valueForKey("volume").toInt(), 5 + i);
        EXPECT_FALSE(p.comics[i]->objectForKey("series"));
        EXPECT_EQ(EditorLibrary::fileTitle(p.comics[i]), "Shared");
    }
}

TEST(MultiComicInfoWindowController, CancelAndClosingChangeNothing) {
    Panel p;
    p.panel.setComicsBeingEdited(p.comics);
    p.type("title", "Never");
    p.child<QPushButton>("cancel")->click();
    EXPECT_EQ(p.sorts, 1);

    // The same controller is opened a second time, so cancelling must leave it ready for another
    // edit.
    p.panel.setComicsBeingEdited(p.comics);
    p.type("title", "Never either");
    p.panel.window()->reject();  // the window's close button, Escape
    EXPECT_EQ(p.sorts, 2);
    // The first five letters cover both "Never" and "Never either".
    for (ManagedObject* comic : p.comics) EXPECT_NE(comic->valueForKey("title").toString().left(5), "Never");
    EXPECT_FALSE(EditorLibrary::fileRecord(p.comics[0]));
}

}  // namespace
}  // namespace vlm
