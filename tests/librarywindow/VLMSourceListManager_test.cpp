// labels: lists
// The source list's tree without a view: rows and sections of a library
// with the built-in lists, reading and smart lists; the list order; what
// can be selected, edited and dropped on; the selection notice with its
// list; renaming; deleting with the confirmation and the reselection; the
// drop matrix of comics and files; undo of each command as one step.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "ListsLibrary.h"
#include "library/ManualGroup.h"
#include "library/ScriptedPrompter.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "librarywindow/logic/GroupArrayController.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "platform/NotificationNames.h"
#include "platform/UndoManager.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

struct Posted {
    QList<Group*> groups;
    ScopedObservers observers;
    explicit Posted(const char* name) {
        observers.add(QString::fromLatin1(name), nullptr, [this](const Notification& n) {
            groups << GroupArrayController::groupOfNotification(n.userInfo);
        });
    }
};

class SourceListManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuiltInGroups::populateGroups(lib_.context());
        a_ = lib_.comic("Alpha");
        b_ = lib_.comic("Beta");
        c_ = lib_.comic("Gamma");
        list10_ = lib_.readingList("List 10", {a_});
        list2_ = lib_.readingList("List 2", {});
        smart_ = lib_.smartList("Mine", Predicate::parse("rating > 3"));
        ASSERT_TRUE(lib_.context().save());
        groups_ = std::make_unique<GroupArrayController>(lib_.context());
        manager_ = std::make_unique<VLMSourceListManager>(*groups_);
        tester_ = std::make_unique<QAbstractItemModelTester>(manager_.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Warning);
        undo_->setGroupsByEvent(false);
        lib_.context().setUndoManager(undo_);
    }
    QStringList titles() {
        QStringList out;
        for (const SourceListRow& row : manager_->rows()) out << (row.isHeading() ? "# " : "") + row.title;
        return out;
    }
    QModelIndex at(const QString& title) {
        for (int r = 0; r < manager_->rows().size(); ++r)
            if (manager_->rows()[r].title == title) {
                const QModelIndex index = manager_->modelIndexOfGroup(manager_->rows()[r].group);
                if (index.isValid()) return index;
                for (int h = 0; h < manager_->rowCount(); ++h)
                    if (manager_->index(h, 0).data().toString() == title) return manager_->index(h, 0);
            }
        return {};
    }
    Group* library() { return manager_->rows()[1].group; }
    // The context's notices, then the rebuild they schedule.
    void settle() {
        for (int i = 0; i < 3; ++i) QTest::qWait(1);
    }

    test::ListsLibrary lib_;
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
    ManagedObject *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
    ManualGroup *list10_ = nullptr, *list2_ = nullptr;
    SmartGroup* smart_ = nullptr;
    std::unique_ptr<GroupArrayController> groups_;
    std::unique_ptr<VLMSourceListManager> manager_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
    ScriptedPrompter prompter_;
    ScopedPrompter scope_{&prompter_};
};

TEST_F(SourceListManagerTest, RowsAndSections) {
    EXPECT_EQ(titles(), (QStringList{"# LIBRARY", "Comics", "# SMART LISTS", "Recently Added", "Recently Read",
                                     "# READING LISTS", "Mine", "List 2", "List 10"}));
    ASSERT_EQ(manager_->rowCount(), 3);
    EXPECT_EQ(manager_->rowCount(manager_->index(2, 0)), 3);
    // Headings take no selection, no edit and no drop; built-in lists keep their names.
    const struct {
        const char* title;
        bool selectable, editable, drop;
    } cases[] = {{"LIBRARY", false, false, false},       {"Comics", true, false, true},
                 {"Recently Added", true, false, false}, {"Mine", true, true, false},
                 {"List 2", true, true, true}};
    for (const auto& c : cases) {
        const Qt::ItemFlags flags = manager_->flags(at(c.title));
        SCOPED_TRACE(c.title);
        EXPECT_EQ(bool(flags & Qt::ItemIsSelectable), c.selectable);
        EXPECT_EQ(bool(flags & Qt::ItemIsEditable), c.editable);
        EXPECT_EQ(bool(flags & Qt::ItemIsDropEnabled), c.drop);
    }
    EXPECT_FALSE(manager_->data(at("Comics"), Qt::DecorationRole).value<QImage>().isNull());
    EXPECT_TRUE(manager_->data(at("LIBRARY"), VLMSourceListManager::IsHeadingRole).toBool());
    EXPECT_EQ(manager_->data(at("List 2"), VLMSourceListManager::BadgeRole).toInt(), -1);

    // New lists join in their place on a later turn.
    lib_.readingList("List 3");
    lib_.context().processPendingChanges();
    settle();
    EXPECT_EQ(titles().mid(6), (QStringList{"Mine", "List 2", "List 3", "List 10"}));
    EXPECT_EQ(groups_->suggestUniqueName("List 2"), "List 2 1");
    EXPECT_EQ(groups_->suggestUniqueName("Other"), "Other");
}

TEST_F(SourceListManagerTest, SelectingPostsTheListAndRemembersTheComicsOfTheListLeft) {
    Posted posted(ZEPHGroupSelectionDidChangeNotification);
    manager_->setHooks({[this] { return QVector<ManagedObjectID>{b_->objectID()}; }, {}, {}, {}});
    manager_->selectionModel()->setCurrentIndex(at("LIBRARY"), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(posted.groups.isEmpty());  // a heading is no list
    manager_->selectGroup(list2_);
    manager_->selectGroup(list2_);
    manager_->selectGroup(list10_);
    EXPECT_EQ(posted.groups, (QList<Group*>{list2_, list10_}));
    EXPECT_EQ(list2_->selectedMembers(), QVector<ManagedObjectID>{b_->objectID()});
    EXPECT_EQ(manager_->selectedGroup(), list10_);
    // A click that would leave nothing selected keeps the shown list.
    manager_->selectionModel()->clearSelection();
    EXPECT_EQ(manager_->selectedGroup(), list10_);
    // A rebuild keeps the selection and posts nothing.
    manager_->reloadGroups();
    EXPECT_EQ(manager_->selectedGroup(), list10_);
    EXPECT_EQ(posted.groups.size(), 2);
}

TEST_F(SourceListManagerTest, RenamingKeepsAnEmptyNameOut) {
    manager_->selectGroup(list10_);
    EXPECT_TRUE(manager_->setData(at("List 10"), "Alpha"));
    EXPECT_EQ(list10_->name(), "Alpha");
    EXPECT_FALSE(manager_->setData(at("Alpha"), "", Qt::DisplayRole));
    EXPECT_TRUE(manager_->setData(at("Alpha"), ""));
    EXPECT_EQ(list10_->name(), "Alpha");
    EXPECT_TRUE(manager_->setData(at("Alpha"), "List 2"));  // another list's name is allowed
    manager_->sourceListDidEndEditing();
    EXPECT_EQ(titles().mid(6), (QStringList{"Mine", "List 2", "List 2"}));
    EXPECT_EQ(manager_->selectedGroup(), list10_);
    // A new name moves the list to its place.
    EXPECT_TRUE(manager_->setData(manager_->modelIndexOfGroup(list2_), "Zed"));
    manager_->sourceListDidEndEditing();
    EXPECT_EQ(titles().mid(6), (QStringList{"Mine", "List 2", "Zed"}));
    EXPECT_FALSE(manager_->setData(at("Comics"), "Mine"));
    EXPECT_EQ(library()->name(), "Library");
    // Each rename is one step.
    undo_->undo();
    undo_->undo();
    settle();
    EXPECT_EQ(list2_->name(), "List 2");
    EXPECT_EQ(list10_->name(), "Alpha");
    EXPECT_EQ(at("Alpha").data().toString(), "Alpha");
}

TEST_F(SourceListManagerTest, DeletingAsksAndSelectsTheNearestList) {
    Posted posted(ZEPHGroupSelectionDidChangeNotification);
    manager_->selectGroup(list10_);
    prompter_.answer("Cancel");
    EXPECT_FALSE(manager_->deleteGroupAt(at("List 10")));  // it holds a comic
    ASSERT_EQ(prompter_.alerts().size(), 1);
    EXPECT_EQ(prompter_.alerts()[0].message, "Are you sure you want to delete the list \"List 10\"?");
    prompter_.answer("Yes");
    EXPECT_TRUE(manager_->deleteGroupAt(at("List 10")));
    // The last row of its section: the list before it, never the heading after.
    EXPECT_EQ(manager_->selectedGroup(), list2_);
    EXPECT_EQ(posted.groups.back(), list2_);
    // An empty reading list goes without asking; a built-in list never goes.
    EXPECT_TRUE(manager_->deleteGroupAt(at("List 2")));
    EXPECT_EQ(prompter_.alerts().size(), 2);
    EXPECT_EQ(manager_->selectedGroup(), smart_);
    EXPECT_FALSE(manager_->deleteGroupAt(at("Comics")));
    EXPECT_FALSE(manager_->deleteGroupAt(at("READING LISTS")));
    EXPECT_EQ(titles().mid(5), (QStringList{"# READING LISTS", "Mine"}));
    // Undone, the list comes back with its comic.
    undo_->undo();
    settle();
    EXPECT_EQ(titles().mid(6), (QStringList{"Mine", "List 2"}));
    // Undoing the making of the selected list selects its neighbour too.
    ManualGroup* made = GroupCommands(lib_.context()).doAddList({});
    manager_->reloadGroups();
    manager_->selectGroup(made);
    undo_->undo();
    settle();
    EXPECT_EQ(manager_->indexOfGroup(made), -1);
    EXPECT_EQ(manager_->selectedGroup(), list2_);
}

TEST_F(SourceListManagerTest, ContextMenusAndEditRequests) {
    using M = SourceListMenuItem;
    EXPECT_EQ(manager_->contextMenuItems(at("Mine")), (QVector<M>{M::EditSmartList, M::Separator, M::Delete}));
    EXPECT_EQ(manager_->contextMenuItems(at("List 2")), QVector<M>{M::Delete});
    for (const char* none : {"Comics", "Recently Added", "Recently Read", "SMART LISTS"})
        EXPECT_TRUE(manager_->contextMenuItems(at(none)).isEmpty()) << none;
    Posted edits(ZEPHSmartGroupEditNotification);
    manager_->editSmartGroupAt(at("Recently Read"));
    manager_->editSmartGroupAt(at("List 2"));
    manager_->editSmartGroupAt(at("Mine"));
    EXPECT_EQ(edits.groups, QList<Group*>{smart_});
}

TEST_F(SourceListManagerTest, DropsOfComics) {
    Posted drops(ZEPHGroupAcceptedDropNotification);
    manager_->selectGroup(list2_);
    std::unique_ptr<QMimeData> data(ComicDragPayload::mimeData({b_, a_}, &lib_.context()));
    const auto can = [&](const QString& title, int row = -1) {
        return manager_->canDropMimeData(data.get(), Qt::CopyAction, row, 0, at(title));
    };
    EXPECT_FALSE(can("List 2"));  // the list they are shown from
    EXPECT_FALSE(can("Comics"));
    EXPECT_FALSE(can("Mine"));
    EXPECT_FALSE(can("Recently Added"));
    EXPECT_FALSE(can("READING LISTS"));
    EXPECT_FALSE(can("READING LISTS", 1));  // between lists
    EXPECT_TRUE(can("List 10"));
    EXPECT_FALSE(manager_->canDropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));
    EXPECT_TRUE(manager_->canDropMimeData(data.get(), Qt::CopyAction, -1, 0, {}));

    // Onto a list that has one of them: the other joins after it.
    ASSERT_TRUE(manager_->dropMimeData(data.get(), Qt::CopyAction, -1, 0, at("List 10")));
    EXPECT_EQ(list10_->members().size(), 2u);
    EXPECT_EQ(drops.groups, QList<Group*>{list10_});
    EXPECT_FALSE(manager_->dropMimeData(data.get(), Qt::CopyAction, -1, 0, at("List 10")));  // nothing new
    undo_->undo();
    EXPECT_EQ(list10_->members().size(), 1u);

    // On empty space: a new list named after the first comic, selected and edited.
    QSignalSpy edit(manager_.get(), &VLMSourceListManager::editRequested);
    ASSERT_TRUE(manager_->dropMimeData(data.get(), Qt::CopyAction, -1, 0, {}));
    Group* made = manager_->selectedGroup();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Beta");
    EXPECT_EQ(made->members().size(), 2u);
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(manager_->groupAt(edit[0][0].value<QModelIndex>()), made);
    undo_->undo();  // one step: the list and its comics
    settle();
    EXPECT_EQ(titles().mid(6), (QStringList{"Mine", "List 2", "List 10"}));
}

TEST_F(SourceListManagerTest, DropsOfFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Saga 01.cbz");
    QFile(file).open(QIODevice::WriteOnly);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // Without an import to hand them to, files are refused.
    EXPECT_FALSE(manager_->canDropMimeData(&data, Qt::CopyAction, -1, 0, at("Comics")));

    struct Import {
        QStringList paths;
        Group* group;
        int delay;
    };
    QList<Import> imports;
    bool running = false;
    manager_->setHooks({{}, {}, [&] { return running; }, [&](const QStringList& p, ManualGroup* g, int d) {
                            imports.push_back({p, g, d});
                        }});
    const struct {
        const char* title;
        int row;
        bool ok;
    } cases[] = {{"Comics", -1, true},         {"List 2", -1, true},       {"Mine", -1, false},
                 {"Recently Read", -1, false}, {"LIBRARY", -1, false},     {"READING LISTS", 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(manager_->canDropMimeData(&data, Qt::CopyAction, c.row, 0, at(c.title)), c.ok) << c.title;
    running = true;
    EXPECT_FALSE(manager_->canDropMimeData(&data, Qt::CopyAction, -1, 0, at("Comics")));
    running = false;

    ASSERT_TRUE(manager_->dropMimeData(&data, Qt::CopyAction, -1, 0, at("Comics")));
    ASSERT_TRUE(manager_->dropMimeData(&data, Qt::CopyAction, -1, 0, at("List 2")));
    ASSERT_TRUE(manager_->dropMimeData(&data, Qt::CopyAction, -1, 0, {}));
    ASSERT_EQ(imports.size(), 3);
    EXPECT_EQ(imports[0].group, nullptr);  // the library alone
    EXPECT_EQ(imports[1].group, list2_);
    EXPECT_EQ(imports[2].group->name(), "Saga 01.cbz");
    EXPECT_EQ(manager_->selectedGroup(), imports[2].group);
    for (const Import& i : imports) {
        EXPECT_EQ(i.paths, QStringList{file});
        EXPECT_EQ(i.delay, 300);
    }
    // Paths that do not exist make nothing.
    QMimeData gone;
    gone.setUrls({QUrl::fromLocalFile(dir.filePath("gone.cbz"))});
    EXPECT_FALSE(manager_->dropMimeData(&gone, Qt::CopyAction, -1, 0, {}));
    EXPECT_EQ(imports.size(), 3);
}

}  // namespace
}  // namespace vlm
