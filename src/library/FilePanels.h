// The one way the program asks the user for a folder or for files and
// folders to work on: the "Copy to Folder..." command, the import panel,
// locating a moved comic and File > Open.
//
// Every such question goes through FilePanels::shared(), so a test (or the
// command-line probe) installs a scripted set of panels and runs the path
// headless, as Prompter does for alerts. A panel answers absolute paths, or
// nothing when the user cancelled.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vlm {

struct OpenPanelRequest {
    QString title;      // the window's title
    QString prompt;     // the text of the button that accepts
    QString message;    // a line of explanation; optional
    QString directory;  // the folder the panel shows first; empty: the home folder
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // Extra controls shown below the files while the panel runs (the import
    // settings, say); not owned: the panel hands it back to its parent
    // (none) before it returns, with the state the user left it in.
    QWidget* accessoryView = nullptr;
};

class FilePanels {
public:
    virtual ~FilePanels() = default;

    // One folder; only the texts, the directory and the accessory of the
    // request apply.
    virtual std::optional<QString> chooseFolder(const OpenPanelRequest& request) = 0;
    // One or more files and/or folders, as the request allows.
    virtual std::optional<QStringList> chooseItems(const OpenPanelRequest& request) = 0;

    // The panels every path uses; QtFilePanels unless some were installed.
    static FilePanels& shared();
    // Installs `panels` (not owned; nullptr restores the default).
    static void setShared(FilePanels* panels);
};

// Installs panels for the lifetime of the object and restores the previous ones.
class ScopedFilePanels {
public:
    explicit ScopedFilePanels(FilePanels* panels);
    ~ScopedFilePanels();
    ScopedFilePanels(const ScopedFilePanels&) = delete;
    ScopedFilePanels& operator=(const ScopedFilePanels&) = delete;

private:
    FilePanels* previous_;
};

}  // namespace vlm
