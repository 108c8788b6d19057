// The application's menus, the same on every window: File (Open..., Import...,
// Close, Save, Empty Cache, Quit), Edit (Undo, Redo, the window's own edit
// items, Preferences), Window (Library) and Help (Vellumine Help, Keyboard
// Controls, Release Notes, Acknowledgments, Software License, the web pages,
// About Vellumine), in the order of Linux desktops: File and Edit before a
// window's own menus, Window and Help after them.
//
// One QAction per command serves every window's menus, so a command's state
// is the application's. An action does what its handler says; one without
// a handler is disabled (the library window installs Import... and the
// window's edit items when it comes). Before a menu opens, its actions are
// validated: a validator may enable, retitle or hide an item (Undo names
// what it undoes; a web page without an address is hidden). A key
// reaches every command that has a handler, and the command validates
// itself before it runs.
#pragma once

#include <QHash>
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace vlm {

enum class ApplicationAction {
    Open,
    Import,
    Close,
    Save,
    EmptyCache,
    Quit,
    Undo,
    Redo,
    Preferences,
    Library,
    Help,
    KeyboardControls,
    ReleaseNotes,
    Acknowledgments,
    SoftwareLicense,
    HomePage,
    MailingList,
    About,
};

class ApplicationMenus : public QObject {
    Q_OBJECT
public:
    explicit ApplicationMenus(QObject* parent = nullptr);
    ~ApplicationMenus() override;

    QAction* action(ApplicationAction which) const;
    // What the action does; none disables it.
    void setHandler(ApplicationAction which, std::function<void()> handler);
    bool hasHandler(ApplicationAction which) const;
    // Runs before a menu with the action opens; it answers whether the item
    // is enabled and may retitle or hide it.
    void setValidator(ApplicationAction which, std::function<bool(QAction*)> validator);
    // Enables, titles and shows the items as their validators say.
    void validate();

    // Puts File and Edit before the menus the bar holds and Window and Help
    // after them. A menu of the same name that the window has already
    // takes the application's items instead (File's after the window's own,
    // Edit's around them). Installing twice changes nothing. Call it once a
    // window's own menus are in the bar.
    void installInto(QMenuBar* bar);
    // The application menu of a bar by its object name ("fileMenu",
    // "editMenu", "windowMenu", "helpMenu"); null when the bar has none.
    static QMenu* menuIn(QMenuBar* bar, const QString& objectName);
    // The item before which a window inserts its own edit items (the
    // separator above Preferences in its Edit menu).
    static QAction* editInsertionPoint(QMenuBar* bar);

private:
    bool isValid(int key) const;
    void enableForShortcuts();
    void addEntries(QMenu* menu, const QList<int>& entries, QAction* before = nullptr);
    QMenu* adoptMenu(QMenuBar* bar, const char* objectName, const char* title);
    QMenu* newMenu(QMenuBar* bar, const char* objectName, const char* title);
    void watch(QMenu* menu);

    QHash<int, QAction*> actions_;
    QHash<int, std::function<void()>> handlers_;
    QHash<int, std::function<bool(QAction*)>> validators_;
};

}  // namespace vlm
