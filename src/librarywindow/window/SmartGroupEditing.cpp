/*
 * Runs a SmartGroupEditor that lives only for one call and stores what it holds after OK. Both
 * operations fill a fresh editor with the value choices, a name and, for an existing list, its
 * predicate, then go through run(), where only an answer of 1 leads on to GroupCommands. Any other
 * answer returns before anything is stored.
 */
#include "librarywindow/window/SmartGroupEditing.h"

#include <algorithm>

#include "library/ComicBook.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/SmartGroupPredicate.h"
#include "librarywindow/window/SmartGroupEditor.h"
#include "platform/FetchRequest.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

SmartGroupEditing::SmartGroupEditing(ManagedObjectContext& context, QWidget* parent, EditorRun run)
    : context_(context), commands_(context), parent_(parent), run_(std::move(run)) {}

int SmartGroupEditing::run(SmartGroupEditor& editor) {
    if (run_) {
        // showEditorWindow() loads the rows itself; a supplied function gets the editor without
        // that call, so the rows are loaded here first.
        editor.initEditorWindow();
        return run_(editor);
    }
    return editor.showEditorWindow();
}

SmartGroup* SmartGroupEditing::doAddSmartList(const GroupCommands::Columns& columns) {
    SmartGroupEditor editor(choicesFromLibrary(context_), parent_);
    editor.setName(commands_.suggestUniqueName(L("untitled smart list")));
    if (run(editor) != 1) return nullptr;
    return commands_.doAddSmartList(editor.name(), editor.predicate(), columns);
}

bool SmartGroupEditing::userEditSmartGroup(SmartGroup& group) {
    SmartGroupEditor editor(choicesFromLibrary(context_), parent_);
    editor.setPredicate(SmartGroupPredicate::predicateToEdit(group));
    editor.setName(group.name());
    if (run(editor) != 1) return false;
    commands_.editSmartGroup(group, editor.name(), editor.predicate());
    return true;
}

RuleValueChoices SmartGroupEditing::choicesFromLibrary(ManagedObjectContext& context) {
    auto names = [&context](const char* entity) {
        QStringList out;
        const auto records = context.executeFetchRequest(FetchRequest(QString::fromLatin1(entity)));
        for (ManagedObject* record : records.value_or(std::vector<ManagedObject*>()))
            out << record->valueForKey(QStringLiteral("name")).toString();
        // A null string equals an empty one in Qt, so this drops records with an empty name as
        // well as those with none.
        out.removeAll(QString());
        out.removeDuplicates();
        std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
            return QString::localeAwareCompare(a, b) < 0;
        });
        return out;
    };
    const QStringList languages = names("Language");
    const QStringList countries = names("Country");
    QStringList types;
    // The first type without a label ends the loop, so the labelled types have to be numbered from
    // 0 without a gap.
    for (int type = 0; !ComicBook::archiveTypeShortLabel(type).isEmpty(); ++type)
        types << ComicBook::archiveTypeShortLabel(type);
    // The lists are captured by value: the choices stay as they were when the editor was made and
    // need no context later.
    return [languages, countries, types](RuleValueKind kind) {
        switch (kind) {
        case RuleValueKind::Language: return languages;
        case RuleValueKind::Country: return countries;
        case RuleValueKind::ArchiveType: return types;
        default: return QStringList();
        }
    };
}

}  // namespace vlm
