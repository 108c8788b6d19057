/*
 * Makes one QAction per application command from a single table and inserts those same actions
 * into every menu bar it is given. Handlers and validators are kept in hashes keyed by the
 * action's integer value, so bars installed earlier follow a later change of handler.
 * installInto() adopts or creates the four menus of a bar and watches each of them: validate()
 * sets the states just before a menu opens, enableForShortcuts() widens them again when it closes.
 * Since an enabled action may therefore be invalid at that moment, the triggered slot asks
 * isValid() once more before it runs the handler.
 */
#include "librarywindow/window/ApplicationMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/Localized.h"

namespace vlm {

namespace {

using A = ApplicationAction;
// Entries of a menu list that are no command. They are negative because the enumerators of
// ApplicationAction count up from 0 (Open), so neither value can be mistaken for an action's key.
constexpr int kSeparator = -1;
constexpr int kEditInsertionPoint = -2;

// One row of the command table. The name becomes the action's object name as it stands, while the
// title goes through L() when the action is made.
struct Item {
    A action;
    const char* name;
    const char* title;
    QList<QKeySequence> shortcuts;
    QAction::MenuRole role = QAction::NoRole;
};

// Keys that the reading window's own commands leave free.
const QList<Item>& items() {
    static const QList<Item> table = {
        {A::Open, "doOpen", "Open...", {QKeySequence::Open}},
        {A::Import, "doImport", "Import...", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
        {A::Close, "performClose", "Close", {QKeySequence::Close}},
        {A::Save, "saveAction", "Save", {QKeySequence::Save}},
        {A::EmptyCache, "doEmptyCache", "Empty Cache", {}},
        {A::Quit, "terminate", "Quit", {QKeySequence::Quit}, QAction::QuitRole},
        {A::Undo, "undo", "Undo", {QKeySequence::Undo}},
        {A::Redo, "redo", "Redo", {QKeySequence::Redo}},
        {A::Preferences, "doShowPreferences", "Preferences...", {QKeySequence::Preferences}, QAction::PreferencesRole},
        {A::Library, "showMainApplicationWindow", "Library", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}},
        {A::Help, "showHelp", "Vellumine Help", {QKeySequence::HelpContents}},
        {A::KeyboardControls, "doShowKeyboardControls", "Keyboard Controls", {}},
        {A::ReleaseNotes, "doShowReleaseNotes", "Release Notes", {}},
        {A::Acknowledgments, "doShowAcknowledgments", "Acknowledgments", {}},
        {A::SoftwareLicense, "doShowSoftwareLicense", "Software License", {}},
        {A::HomePage, "doVisitHomePage", "Vellumine Home Page", {}},
        {A::MailingList, "doSubscribeToMailingList", "Subscribe to the Mailing List", {}},
        {A::About, "doShowAboutMenu", "About Vellumine", {}, QAction::AboutRole},
    };
    return table;
}

}  // namespace

ApplicationMenus::ApplicationMenus(QObject* parent) : QObject(parent) {
    for (const Item& item : items()) {
        auto* action = new QAction(L(item.title), this);
        action->setObjectName(QString::fromLatin1(item.name));
        action->setShortcuts(item.shortcuts);
        action->setMenuRole(item.role);
        // No handler can be set yet, so the action starts disabled; setHandler() enables it.
        action->setEnabled(false);
        const int key = int(item.action);
        connect(action, &QAction::triggered, this, [this, key] {
            // A shortcut may come long after the last validation.
            const auto handler = handlers_.value(key);
            // The handler was copied out of the hash, so it stays alive while it runs even if it
            // calls setHandler() for its own action.
            if (handler && isValid(key)) handler();
        });
        actions_.insert(key, action);
    }
}

ApplicationMenus::~ApplicationMenus() = default;

QAction* ApplicationMenus::action(ApplicationAction which) const { return actions_.value(int(which)); }

void ApplicationMenus::setHandler(ApplicationAction which, std::function<void()> handler) {
    if (handler)
        handlers_.insert(int(which), std::move(handler));
    else
        handlers_.remove(int(which));
    // A key reaches only an enabled action, so a new handler has to show in the action's state at
    // once and not just when a menu next opens.
    enableForShortcuts();
}

bool ApplicationMenus::hasHandler(ApplicationAction which) const { return handlers_.contains(int(which)); }

// Leaves the action's present state alone: the new validator is first asked when a menu opens or
// the action is triggered.
void ApplicationMenus::setValidator(ApplicationAction which, std::function<bool(QAction*)> validator) {
    if (validator)
        validators_.insert(int(which), std::move(validator));
    else
        validators_.remove(int(which));
}

// Without a handler the answer is false and the validator isn't asked; with a handler but no
// validator it is true. The validator receives the shared action, so a title it sets shows in
// every window's menu.
bool ApplicationMenus::isValid(int key) const {
    if (!handlers_.contains(key)) return false;
    const auto validator = validators_.value(key);
    return !validator || validator(actions_.value(key));
}

void ApplicationMenus::validate() {
    for (auto it = actions_.begin(); it != actions_.end(); ++it) it.value()->setEnabled(isValid(it.key()));
}

// Looks at handlers only, not validators. If Undo was disabled while the menu was open, its
// shortcut would otherwise stay dead after the menu closes, even once there is something to undo.
void ApplicationMenus::enableForShortcuts() {
    for (auto it = actions_.begin(); it != actions_.end(); ++it) it.value()->setEnabled(handlers_.contains(it.key()));
}

// Each entry goes in front of the same `before`, so the list keeps its order: Undo, Redo,
// separator before Cut gives Undo, Redo, separator, Cut. A null `before` appends. Separators are
// made anew and belong to the menu; command actions are shared and stay owned by this object.
void ApplicationMenus::addEntries(QMenu* menu, const QList<int>& entries, QAction* before) {
    for (int entry : entries) {
        QAction* item;
        if (entry == kSeparator || entry == kEditInsertionPoint) {
            item = new QAction(menu);
            item->setSeparator(true);
            if (entry == kEditInsertionPoint) item->setObjectName(QStringLiteral("editInsertionPoint"));
        } else {
            item = actions_.value(entry);
        }
        menu->insertAction(before, item);
    }
}

// Compares translated titles without their mnemonic marks, so "&File" matches "Fi&le". The menu
// found loses its former object name to the given one, which is what menuIn() searches for.
QMenu* ApplicationMenus::adoptMenu(QMenuBar* bar, const char* objectName, const char* title) {
    // A window that has a menu of this name already keeps it: the
    // application's items join it.
    const QString plain = L(title).remove(QLatin1Char('&'));
    for (QAction* a : bar->actions())
        if (QMenu* menu = a->menu(); menu && menu->title().remove(QLatin1Char('&')) == plain) {
            menu->setObjectName(QString::fromLatin1(objectName));
            return menu;
        }
    return nullptr;
}

QMenu* ApplicationMenus::newMenu(QMenuBar* bar, const char* objectName, const char* title) {
    auto* menu = new QMenu(L(title), bar);
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

void ApplicationMenus::watch(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &ApplicationMenus::validate);
    // Between two openings the keys reach every installed command, which
    // validates itself when it runs.
    connect(menu, &QMenu::aboutToHide, this, &ApplicationMenus::enableForShortcuts);
}

void ApplicationMenus::installInto(QMenuBar* bar) {
    // The mark is a property of the bar itself, so a repeated call for the same bar adds no second
    // set of items.
    if (!bar || bar->property("vlmApplicationMenus").toBool()) return;
    bar->setProperty("vlmApplicationMenus", true);
    const auto k = [](A a) { return int(a); };
    const QList<int> fileItems{k(A::Open), k(A::Import), kSeparator, k(A::Close), k(A::Save), kSeparator,
                               k(A::EmptyCache), kSeparator, k(A::Quit)};
    const QList<int> helpItems{k(A::Help), k(A::KeyboardControls), k(A::ReleaseNotes), k(A::Acknowledgments),
                               k(A::SoftwareLicense), kSeparator, k(A::HomePage), k(A::MailingList), kSeparator,
                               k(A::About)};
    const QList<QAction*> existing = bar->actions();
    // Taken before anything is inserted: a new File menu goes in front of this item, or is simply
    // appended when the bar is empty.
    QAction* first = existing.isEmpty() ? nullptr : existing.first();

    QMenu* file = adoptMenu(bar, "fileMenu", "&File");
    if (file) {
        addEntries(file, QList<int>{kSeparator} + fileItems);
    } else {
        file = newMenu(bar, "fileMenu", "&File");
        addEntries(file, fileItems);
        bar->insertMenu(first, file);
    }
    QMenu* edit = adoptMenu(bar, "editMenu", "&Edit");
    if (edit) {
        const QList<QAction*> own = edit->actions();
        // The window's first own item is the anchor, so Undo and Redo come above its items and
        // Preferences below them.
        addEntries(edit, {k(A::Undo), k(A::Redo), kSeparator}, own.isEmpty() ? nullptr : own.first());
        addEntries(edit, {kEditInsertionPoint, k(A::Preferences)});
    } else {
        edit = newMenu(bar, "editMenu", "&Edit");
        addEntries(edit, {k(A::Undo), k(A::Redo), kEditInsertionPoint, k(A::Preferences)});
        // Just after File.
        const QList<QAction*> items = bar->actions();
        const qsizetype at = items.indexOf(file->menuAction());
        // The bar is read again because File may just have been added. With File and View in it,
        // File is at 0 and Edit goes before item 1, giving File, Edit, View; if File is last, Edit
        // is appended.
        bar->insertMenu(at + 1 < items.size() ? items[at + 1] : nullptr, edit);
    }
    QMenu* help = adoptMenu(bar, "helpMenu", "&Help");
    // Help is looked up before Window is placed, because a new Window menu has to go in front of a
    // Help menu the bar already holds.
    QMenu* window = adoptMenu(bar, "windowMenu", "&Window");
    if (window) {
        addEntries(window, {kSeparator, k(A::Library)});
    } else {
        window = newMenu(bar, "windowMenu", "&Window");
        addEntries(window, {k(A::Library)});
        bar->insertMenu(help ? help->menuAction() : nullptr, window);
    }
    if (help) {
        addEntries(help, QList<int>{kSeparator} + helpItems);
    } else {
        help = newMenu(bar, "helpMenu", "&Help");
        addEntries(help, helpItems);
        bar->addMenu(help);
    }
    for (QMenu* menu : {file, edit, window, help}) watch(menu);
}

QMenu* ApplicationMenus::menuIn(QMenuBar* bar, const QString& objectName) {
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (QMenu* menu = a->menu(); menu && menu->objectName() == objectName) return menu;
    return nullptr;
}

// Null when the bar is null, has no menu named "editMenu" or that menu holds no such separator, so
// it gives a result only after installInto().
QAction* ApplicationMenus::editInsertionPoint(QMenuBar* bar) {
    QMenu* edit = menuIn(bar, QStringLiteral("editMenu"));
    if (!edit) return nullptr;
    for (QAction* a : edit->actions())
        if (a->objectName() == QLatin1String("editInsertionPoint")) return a;
    return nullptr;
}

}  // namespace vlm
