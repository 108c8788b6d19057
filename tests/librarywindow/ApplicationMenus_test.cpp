// labels: lifecycle
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "librarywindow/window/ApplicationMenus.h"

namespace vlm {
namespace {

using A = ApplicationAction;

// Flattens a menu or menu bar into plain strings so that a whole layout can be compared in one
// assertion. Separators become "-", and "&File" compares as "File" because the mnemonic marker is
// dropped. text() returns a copy, so the action keeps its marker.
QStringList titles(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text().remove('&'));
    return out;
}

TEST(ApplicationMenus, GoAroundAWindowsOwnMenusInTheLinuxOrder) {
    ApplicationMenus menus;
    QMenuBar bar;
    bar.addMenu("Go");
    bar.addMenu("View");
    menus.installInto(&bar);
    // The second install has to find the first one's work: a repeated "File" or "Help" would make
    // the list below longer than six titles.
    menus.installInto(&bar);
    EXPECT_EQ(titles(bar.actions()), (QStringList{"File", "Edit", "Go", "View", "Window", "Help"})) << "once";
    EXPECT_EQ(titles(ApplicationMenus::menuIn(&bar, "fileMenu")->actions()),
              (QStringList{"Open...", "Import...", "-", "Close", "Save", "-", "Empty Cache", "-", "Quit"}));
    EXPECT_EQ(titles(ApplicationMenus::menuIn(&bar, "editMenu")->actions()),
              (QStringList{"Undo", "Redo", "-", "Preferences..."}));
    EXPECT_EQ(titles(ApplicationMenus::menuIn(&bar, "windowMenu")->actions()), QStringList{"Library"});
    EXPECT_EQ(titles(ApplicationMenus::menuIn(&bar, "helpMenu")->actions()),
              (QStringList{"Vellumine Help", "Keyboard Controls", "Release Notes", "Acknowledgments", "Software License",
                           "-", "Vellumine Home Page", "Subscribe to the Mailing List", "-", "About Vellumine"}));
    QAction* point = ApplicationMenus::editInsertionPoint(&bar);
    ASSERT_NE(point, nullptr);
    // Index 2 is the separator between Redo and Preferences, so an item inserted before this
    // action lands right after Redo.
    EXPECT_EQ(ApplicationMenus::menuIn(&bar, "editMenu")->actions().indexOf(point), 2) << "the window's edit items go here";
    EXPECT_EQ(menus.action(A::Quit)->shortcut(), QKeySequence(QKeySequence::Quit));
}

// Existing menus are matched although their titles carry "&", and no second File or Edit appears.
// In File the window's item stays first; in Edit it ends up between Undo/Redo and Preferences,
// with separators on both sides.
TEST(ApplicationMenus, AWindowsOwnFileAndEditMenusTakeTheApplicationsItems) {
    ApplicationMenus menus;
    QMenuBar bar;
    bar.addMenu("&File")->addAction("New List");
    bar.addMenu("&Edit")->addAction("Select All");
    bar.addMenu("&View");
    menus.installInto(&bar);
    EXPECT_EQ(titles(bar.actions()), (QStringList{"File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(titles(ApplicationMenus::menuIn(&bar, "fileMenu")->actions()),
              (QStringList{"New List", "-", "Open...", "Import...", "-", "Close", "Save", "-", "Empty Cache", "-",
                           "Quit"}));
    EXPECT_EQ(titles(ApplicationMenus::menuIn(&bar, "editMenu")->actions()),
              (QStringList{"Undo", "Redo", "-", "Select All", "-", "Preferences..."}));
}

TEST(ApplicationMenus, AnActionWithoutAHandlerIsDisabledAndValidatorsDecide) {
    ApplicationMenus menus;
    EXPECT_FALSE(menus.action(A::Import)->isEnabled());
    int runs = 0;
    bool allowed = false;
    menus.setHandler(A::Undo, [&] { ++runs; });
    // The validator may rename the item even when it refuses it, which is why the text is checked
    // after the first trigger.
    menus.setValidator(A::Undo, [&](QAction* item) {
        item->setText("Undo Typing");
        return allowed;
    });
    menus.action(A::Undo)->trigger();
    EXPECT_EQ(runs, 0) << "disabled by its validator";
    EXPECT_EQ(menus.action(A::Undo)->text(), "Undo Typing");
    // Changing the captured flag notifies nobody, so the next trigger runs the handler only if the
    // validator is asked again.
    allowed = true;
    menus.action(A::Undo)->trigger();
    EXPECT_EQ(runs, 1) << "validated again before it runs";
    // An empty function takes the handler away. The validator would still answer true here, so the
    // missing handler alone must disable the action.
    menus.setHandler(A::Undo, {});
    EXPECT_FALSE(menus.action(A::Undo)->isEnabled());
}

}  // namespace
}  // namespace vlm
