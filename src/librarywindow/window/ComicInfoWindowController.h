// The comic info editor: the modal panel in which the user reads and edits
// one comic's metadata beside its cover, and steps to the previous or next
// comic of the library window's order. It is opened from the library window
// for one selected comic and from a reading window for its comic (the
// "Comic Info..." command, ComicInfoCommands.h).
//
// What happens to the comic is ComicInfoEditing's (the sync with the file on
// entry, the change tracking, the write on leaving, the edits); this class
// builds the panel, shows the comic and hands the fields' edits down. What
// is edited while a comic is shown is one undo step, taken when the panel
// leaves the comic (a step to another one, or closing).
//
// Slots the library window fills (Hooks): the neighbours of a comic in its
// arranged comics (previousComicBookFor / nextComicBookFor, by identity:
// ComicBookNeighbours.h over the comics controller's arranged objects), its
// re-sort after the panel closes (sortComics), and the persons word list
// (the "persons" entry of ComicAppDelegate::tokens()). The cover is a
// TSRThumbView over the comic's cover thumbnail.
//
// One per application (sharedInstance()); main thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "librarywindow/logic/ComicInfoEditing.h"

class QDialog;

namespace vlm {

class ManagedObject;
class VLMComicInfoTabView;

class ComicInfoWindowController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<ManagedObject*(ManagedObject*)> previousComicBookFor;
        std::function<ManagedObject*(ManagedObject*)> nextComicBookFor;
        std::function<void()> sortComics;
        std::function<QStringList()> persons;
    };

    // The panel of the application, made (hidden, without hooks) on first use.
    static ComicInfoWindowController& sharedInstance();

    explicit ComicInfoWindowController(Hooks hooks = {}, QObject* parent = nullptr);
    ~ComicInfoWindowController() override;

    void setHooks(Hooks hooks);
    const Hooks& hooks() const { return hooks_; }

    // Leaves the current comic (saving it into its file when it changed) and
    // makes `comic` current, synced with its file; the fields are not refreshed.
    void setComicBook(ManagedObject* comic);
    ManagedObject* comicBook() const { return editing_.comicBook(); }
    bool isComicBookEditable() const { return editing_.isComicBookEditable(); }
    ComicInfoEditing& editing() { return editing_; }

    // Refreshes the fields, then runs the panel modally; returns when it
    // closes (the comic left saved, the library re-sorted).
    void showWindow();
    // Ends the edit in progress and closes the panel (OK).
    void okay();

    void doSelectPreviousComicBook();
    void doSelectNextComicBook();
    void refreshWidgets();

    QDialog* window() const;
    VLMComicInfoTabView* oTabView() const;

private:
    void commitEditing();
    void windowWillClose();
    void step(bool forward);

    Hooks hooks_;
    ComicInfoEditing editing_;
    struct Window;
    std::unique_ptr<Window> window_;
};

}  // namespace vlm
