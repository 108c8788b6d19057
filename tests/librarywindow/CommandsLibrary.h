// The surroundings of the library window's comic commands, without the
// window: the application's library in a private home, a document
// controller over it (headless unless a window maker is set), scripted
// alerts and panels, a file manager that only records, the freedesktop
// Trash of the private home, and the shown and selected comics as plain
// lists the test sets.
#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "library/ComicAppDelegate.h"
#include "library/ProgressSession.h"
#include "library/ScriptedFilePanels.h"
#include "library/ScriptedPrompter.h"
#include "librarywindow/logic/DesktopServices.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "reader/logic/ComicDocumentController.h"
#include "support/TestSupport.h"

namespace vlm {
class Group;
class ManualGroup;
class ManagedObject;
class ManagedObjectContext;
}  // namespace vlm

namespace vlm::test {

class RecordingFileManager : public FileManagerReveal {
public:
    void revealItem(const QString& path) override { revealed << path; }
    QStringList revealed;
};

// A Trash that records what it is asked to take and leaves it in place: with
// `fail` it refuses everything, as a full or read-only one would; without,
// it answers as if the item had gone.
class FakeTrash : public ItemTrash {
public:
    std::optional<QString> moveToTrash(const QString& path, Error* error) override;
    bool fail = true;
    QStringList asked;
};

// A scripted prompter that lets the test act when an alert comes up, as the
// user might meanwhile (attach a disk).
class ActingPrompter : public ScriptedPrompter {
public:
    int runAlert(const Alert& alert) override {
        if (onAlert) onAlert(alert);
        return ScriptedPrompter::runAlert(alert);
    }
    std::function<void(const Alert&)> onAlert;
};

class CommandsLibrary {
public:
    CommandsLibrary();
    ~CommandsLibrary();

    ManagedObjectContext& context();
    QString file(const QString& relative) const { return home.file(relative); }
    // A ZIP comic of `pages` pages at `relative` in the home, made a library
    // comic with `title` (the file name when empty) and saved.
    ManagedObject* addComic(const QString& relative, int pages, const QString& title = {});
    // The commands over this library, made on first use with `trash`.
    LibraryComicCommands& commands();
    // Every comic of the library, by title.
    QStringList titles();
    // Closes every document and lets the closed ones go.
    void closeDocuments();

    TempHome home;
    std::unique_ptr<ComicAppDelegate> delegate;
    ComicDocumentController documents;
    ActingPrompter prompter;
    ScopedPrompter scope{&prompter};
    ScriptedFilePanels panels;
    RecordingFileManager fileManager;
    FreedesktopTrash desktopTrash;
    ItemTrash* trash = &desktopTrash;
    ProgressSessionFactory sessions;
    QWidget* importAccessory = nullptr;

    QList<ManagedObject*> arranged;
    QList<ManagedObject*> selection;
    Group* group = nullptr;
    int refreshes = 0;
    int importsFinished = 0;
    int redraws = 0;
    QList<ManagedObject*> shownInfo;
    QList<QList<ManagedObject*>> shownMultiInfo;

private:
    std::unique_ptr<LibraryComicCommands> commands_;
};

// A user reading list named "Five" of the comics, in that order (not saved).
ManualGroup* readingList(CommandsLibrary& library, const QList<ManagedObject*>& comics);
// The list's members as "displayOrder title", in display order.
QStringList memberOrders(ManualGroup* list);

// The titles of the alerts shown so far.
QStringList alertTitles(const ScriptedPrompter& prompter);

}  // namespace vlm::test
