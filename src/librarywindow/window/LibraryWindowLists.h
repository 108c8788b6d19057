// The lists half of the library window: the source list in its pane, the
// list commands (the list button, File > New List, New List from Selection,
// New Smart List...), what selecting a list does to the comics table beyond
// the filter chain (its columns, the status column, the list's action), the
// storing of a list's columns and sort order when the user changes them in
// the table, and the editing of a smart list's rules.
//
// Selecting a list: the source list posts
// "ZEPHGroupSelectionDidChangeNotification" with the list; the window
// controller applies it to the filter chain (userSelectedGroup), then this
// object gives the table the list's stored columns (the title column put
// back second when a stored layout lacks it; a list without stored columns
// takes the table's own columns as its layout), the status column for the
// list, and performs the list's action, if it names a known one.
//
// Storing: a moved, shown or hidden column, and the end of a resize
// gesture, store the table's columns in the selected list; a header click
// stores the comics' new sort order, and in a reading list ordered by hand
// a click on the status column reverses the list's order while any other
// column numbers the shown comics in the new order. None of this is an
// undo step; making, renaming and deleting lists and adding comics to them
// are, one step each.
//
// At start the library list ("Comics") is selected. Which list was selected
// is not kept across launches. Main thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "librarywindow/logic/GroupCommands.h"
#include "librarywindow/views/VLMSourceList.h"
#include "librarywindow/window/SmartGroupEditing.h"
#include "platform/NotificationCenter.h"

namespace vlm {

class Group;
class GroupArrayController;
class LibraryWindowController;
class ManagedObjectContext;
class ManualGroup;
class SmartGroup;
class VLMSourceList;
class VLMSourceListManager;

class LibraryWindowLists : public QObject {
    Q_OBJECT
public:
    LibraryWindowLists(LibraryWindowController& window, ManagedObjectContext& context, QObject* parent = nullptr);
    ~LibraryWindowLists() override;

    GroupArrayController& groupController() const { return *groups_; }
    VLMSourceListManager& sourceListManager() const { return *manager_; }
    VLMSourceList* sourceList() const { return sourceList_; }

    // How the smart-list editor is run (tests fill it in without a modal
    // loop); none: shown modally, or cancelled on the offscreen platform.
    void setEditorRun(SmartGroupEditing::EditorRun run);
    // The import that files dropped on the source list go to (the window's
    // comic commands unless set otherwise).
    void setImportHooks(std::function<bool()> importRunning,
                        std::function<void(const QStringList&, ManualGroup*, int)> importPathsLater);

    // --- Commands -------------------------------------------------------------
    // Each makes its list and selects it; the new reading lists' names are edited.
    ManualGroup* doAddList();
    ManualGroup* doAddListFromSelection();
    SmartGroup* doAddSmartList();
    // Runs the editor on the list's rules; on OK the list is applied again.
    bool userEditSmartGroup(SmartGroup* group);
    // Selects the library list (at start).
    void selectInitialGroup();

    // --- The table and the selected list -----------------------------------------
    // The table's columns, the status column and the list's action for `list`.
    void applyTableLayoutOfGroup(Group* list);
    void updateTableColumnsOfSelectedGroup();
    void updateSortDescriptorsOfSelectedGroup(const QString& clickedIdentifier);
    // The layout a new list starts with: the table's own columns.
    GroupCommands::Columns interfaceDefinitionColumns() const;

    // A list's action (selectorName) runs only when registered here by name.
    void registerAction(const QString& selector, std::function<void()> action);

private:
    void performActionOfGroup(Group* list);

    LibraryWindowController& window_;
    ManagedObjectContext& context_;
    std::unique_ptr<GroupArrayController> groups_;
    std::unique_ptr<VLMSourceListManager> manager_;
    QPointer<VLMSourceList> sourceList_;  // owned by the source-list pane
    std::unique_ptr<SmartGroupEditing> editing_;
    SmartGroupEditing::EditorRun editorRun_;
    QHash<QString, std::function<void()>> actions_;
    ScopedObservers observers_;
};

}  // namespace vlm
