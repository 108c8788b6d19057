// The multi-comic info editor: the modal panel in which the user edits the
// metadata of two or more selected comics at once. The fields show what the
// comics share (MultiComicInfoEditing's detached template); each field has
// an apply check box, ticked as soon as the field is changed; OK applies the
// ticked fields to every comic (running volume and issue numbers and dates
// in steps, credits and tags replacing or extending the comics' own) under a
// progress dialog with Cancel, then tells what could not be changed.
//
// Slots the library window fills (Hooks): its re-sort after the panel
// closes (sortComics) and the persons word list; the progress session only
// tests set. The credits and tags tables are ComicInfoFields' (over array
// controllers of the template's lists).
//
// One per application (sharedInstance()); main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "library/ProgressSession.h"
#include "librarywindow/logic/MultiComicInfoEditing.h"

class QDialog;

namespace vlm {

class ManagedObject;

class MultiComicInfoWindowController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> sortComics;
        std::function<QStringList()> persons;
        ProgressSessionFactory progressSession;  // the default session when unset
    };

    static MultiComicInfoWindowController& sharedInstance();

    explicit MultiComicInfoWindowController(Hooks hooks = {}, QObject* parent = nullptr);
    ~MultiComicInfoWindowController() override;

    void setHooks(Hooks hooks);
    const Hooks& hooks() const { return hooks_; }

    // The comics to edit, in the library window's order: the template is
    // made from them and the fields show it.
    void setComicsBeingEdited(const QList<ManagedObject*>& comics);
    MultiComicInfoEditing& editing() { return editing_; }

    // Runs the panel modally; returns when it closes.
    void showWindow();
    // OK: ends the edit in progress, applies and closes. Cancel: closes.
    MultiComicApplyResult okay();
    void cancel();

    QDialog* window() const;

private:
    void commitEditing();
    void refreshWidgets();
    void refreshToggles();
    void windowWillClose();

    Hooks hooks_;
    MultiComicInfoEditing editing_;
    struct Window;
    std::unique_ptr<Window> window_;
    bool open_ = false;  // between setComicsBeingEdited and closing
};

}  // namespace vlm
