#include "librarywindow/window/LibraryWindowLifecycle.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRubberBand>
#include <algorithm>

#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/ApplicationMenus.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

// What the delegate of an editor does when the editor loses the focus: the
// value goes to the view (and through it to the model), then the editor
// closes. An open editor is a shown child of the view's viewport (a closed
// one is hidden until it is deleted); the window's views put no other
// widgets there but a rubber band.
void commitOpenEditors(QAbstractItemView& view) {
    QAbstractItemDelegate* delegate = view.itemDelegate();
    if (!delegate) return;
    for (QWidget* editor : view.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (editor->isHidden() || qobject_cast<QRubberBand*>(editor)) continue;
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

}  // namespace

bool LibraryWindowLifecycle::commitEditing(LibraryWindowController& library) {
    library.oDatabaseTableView()->cancelDelayedEdit();
    for (QAbstractItemView* view : library.window()->findChildren<QAbstractItemView*>()) commitOpenEditors(*view);
    return true;
}

void LibraryWindowLifecycle::closeInfoPanels() {
    // The panels run modally: only a signal or the session's end reaches
    // the way out while one is up. Neither is made just to be asked.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::none_of(windows.begin(), windows.end(),
                     [](QWidget* w) { return qobject_cast<QDialog*>(w) && w->isVisible(); }))
        return;
    if (ComicInfoWindowController& single = ComicInfoWindowController::sharedInstance(); single.window()->isVisible())
        single.okay();
    if (MultiComicInfoWindowController& multi = MultiComicInfoWindowController::sharedInstance();
        multi.window()->isVisible())
        multi.cancel();
}

void LibraryWindowLifecycle::install(ApplicationController::LibraryWindow& hooks,
                                     std::function<LibraryWindowController*()> library) {
    hooks.commitEditing = [library] {
        // The panels open from reading windows too, with no library window made.
        closeInfoPanels();
        LibraryWindowController* window = library();
        return !window || commitEditing(*window);
    };
    hooks.workerQueue = [library]() -> OperationQueue* {
        LibraryWindowController* window = library();
        return window ? &window->workerQueue() : nullptr;
    };
}

bool LibraryWindowLifecycle::installEditItems(LibraryWindowController& library) {
    QMenuBar* bar = library.window()->menuBar();
    QAction* before = ApplicationMenus::editInsertionPoint(bar);
    if (!before) return false;
    QMenu* edit = ApplicationMenus::menuIn(bar, QStringLiteral("editMenu"));
    const QList<QAction*> items = edit->actions();
    const auto named = [](const QString& name) { return [name](QAction* a) { return a->objectName() == name; }; };
    if (std::any_of(items.begin(), items.end(), named(QStringLiteral("selectAll")))) return true;
    // The window's items stand apart from Undo and Redo.
    for (qsizetype i = 0; i + 1 < items.size(); ++i)
        if (named(QStringLiteral("redo"))(items[i]) && !items[i + 1]->isSeparator()) {
            edit->insertSeparator(items[i + 1]);
            break;
        }
    auto* selectAll = new QAction(L("Select All"), edit);
    selectAll->setObjectName(QStringLiteral("selectAll"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    QObject::connect(selectAll, &QAction::triggered, &library, [&library] { LibraryWindowLifecycle::selectAll(library); });
    edit->insertAction(before, selectAll);
    return true;
}

void LibraryWindowLifecycle::selectAll(LibraryWindowController& library) {
    // A focused field takes the key itself; this is for the menu item.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field && library.window()->isAncestorOf(field)) {
        field->selectAll();
        return;
    }
    ArrayController& comics = library.chain().oComicsController();
    comics.setSelectionIndexes(IndexSet::fromRange(0, comics.count()));
}

}  // namespace vlm
