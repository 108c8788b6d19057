// The dialog half of making and editing smart lists: runs the smart-list
// editor for a new list (proposing a unique "untitled smart list" and the
// default rule) or for an existing one (its name and readable rules), and
// on OK stores the result as one undoable step through GroupCommands.
//
// What the library window does afterwards (rebuild and select in the source
// list, apply the list) is the caller's: each operation answers the list it
// made or changed. The editor is run through a function, so tests can fill
// it in and press a button without a modal loop.
#pragma once

#include <functional>

#include "librarywindow/logic/GroupCommands.h"
#include "librarywindow/logic/RuleCatalogue.h"

class QWidget;

namespace vlm {

class ManagedObjectContext;
class SmartGroup;
class SmartGroupEditor;

class SmartGroupEditing {
public:
    // Runs the configured editor; answers 1 for OK. The default shows it modally.
    using EditorRun = std::function<int(SmartGroupEditor&)>;

    SmartGroupEditing(ManagedObjectContext& context, QWidget* parent = nullptr, EditorRun run = {});

    // The new list, or null after Cancel.
    SmartGroup* doAddSmartList(const GroupCommands::Columns& columns);
    // True when the user pressed OK and the list took the editor's result.
    bool userEditSmartGroup(SmartGroup& group);

    // The names the value pop-ups offer: the library's languages and
    // countries, and the archive types.
    static RuleValueChoices choicesFromLibrary(ManagedObjectContext& context);

private:
    int run(SmartGroupEditor& editor);

    ManagedObjectContext& context_;
    GroupCommands commands_;
    QWidget* parent_;
    EditorRun run_;
};

}  // namespace vlm
