// labels: lists
// The source list's view: sections always open, the context menu per list
// and what its items do, the Delete key, and the name editor right of the
// icon.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "ListsLibrary.h"
#include "library/ManualGroup.h"
#include "library/ScriptedPrompter.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/GroupArrayController.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "librarywindow/views/GroupImageAndTextCell.h"
#include "librarywindow/views/VLMSourceList.h"
#include "platform/NotificationNames.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

QStringList texts(QMenu* menu) {
    QStringList out;
    if (!menu) return out;
    for (QAction* action : menu->actions()) out << (action->isSeparator() ? "-" : action->text());
    return out;
}

TEST(VLMSourceList, MenusKeysAndTheNameEditor) {
    test::ListsLibrary lib;
    BuiltInGroups::populateGroups(lib.context());
    ManualGroup* kept = lib.readingList("Kept", {lib.comic("Alpha")});
    ManualGroup* empty = lib.readingList("Empty");
    SmartGroup* smart = lib.smartList("Good", Predicate::parse("rating >= 4"));
    lib.context().processPendingChanges();
    GroupArrayController groups(lib.context());
    VLMSourceListManager manager(groups);
    VLMSourceList view;
    view.setManager(&manager);
    view.resize(220, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);

    for (int h = 0; h < manager.rowCount(); ++h) EXPECT_TRUE(view.isExpanded(manager.index(h, 0)));
    const auto menu = [&](Group* g) { return std::unique_ptr<QMenu>(view.menuForIndex(manager.modelIndexOfGroup(g))); };
    EXPECT_EQ(texts(menu(smart).get()), (QStringList{"Edit Smart List", "-", "Delete"}));
    EXPECT_EQ(texts(menu(kept).get()), QStringList{"Delete"});
    EXPECT_FALSE(menu(manager.rows()[1].group));  // Comics
    EXPECT_FALSE(menu(manager.rows()[3].group));  // Recently Added

    // "Edit Smart List" asks for the editor; "Delete" asks first.
    QList<Group*> edits;
    ScopedObservers observers;
    observers.add(QString::fromLatin1(ZEPHSmartGroupEditNotification), nullptr,
                  [&](const Notification& n) { edits << GroupArrayController::groupOfNotification(n.userInfo); });
    menu(smart)->actions().front()->trigger();
    EXPECT_EQ(edits, QList<Group*>{smart});
    prompter.answer("Cancel");
    menu(kept)->actions().front()->trigger();
    EXPECT_EQ(prompter.alerts().size(), 1);
    EXPECT_GE(manager.indexOfGroup(kept), 0);

    // A right click selects nothing.
    view.selectRowIndex(manager.indexOfGroup(smart));
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, view.visualRect(manager.modelIndexOfGroup(kept)).center());
    EXPECT_EQ(manager.selectedGroup(), smart);

    // The Delete key on the selected list; an empty list goes without asking.
    view.selectRowIndex(manager.indexOfGroup(empty));
    EXPECT_EQ(manager.selectedGroup(), empty);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(manager.indexOfGroup(empty), -1);
    EXPECT_EQ(prompter.alerts().size(), 1);
    EXPECT_EQ(manager.selectedGroup(), kept);

    // The arrow keys pass over the headings.
    view.selectRowIndex(1);  // Comics
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(manager.selectedGroup(), manager.rows()[3].group);  // Recently Added
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(manager.selectedGroup(), manager.rows()[1].group);

    // The editor sits right of the icon, the whole name selected.
    view.selectAndEditRowIndex(manager.indexOfGroup(kept));
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->selectedText(), "Kept");
    const QRect row = view.visualRect(manager.modelIndexOfGroup(kept));
    EXPECT_GE(editor->geometry().left(), row.left() + GroupImageAndTextCell::kImageInset + 14);
}

}  // namespace
}  // namespace vlm
