// The panel that chooses files and folders together (or several folders):
// a list of one folder's entries over the file-system model, with the folder
// above it (typed in, or left with the up button), the request's message and
// accessory view below, and Cancel and the prompt's button.
//
// A double click opens a folder, or chooses a file when files may be chosen.
// Accepting answers the selected entries that may be chosen, in the list's
// order, or, when folders may be chosen and nothing is selected, the folder
// shown; the prompt's button is enabled only when that answer is not empty.
// The accessory view is handed back to its own parent when the dialog closes.
#pragma once

#include <QDialog>
#include <memory>

#include "library/FilePanels.h"

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;
class QModelIndex;

namespace vlm {

class PanelExtras;

class FileItemsDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileItemsDialog(const OpenPanelRequest& request, QWidget* parent = nullptr);
    ~FileItemsDialog() override;

    QString currentFolder() const;
    void setCurrentFolder(const QString& path);
    // Selects the entries of the folder shown whose paths are given.
    void selectPaths(const QStringList& paths);
    QStringList chosenPaths() const;

    QFileSystemModel* fileSystemModel() const { return model_; }
    QTreeView* fileList() const { return list_; }
    QPushButton* acceptButton() const { return accept_; }

public slots:
    void accept() override;
    void done(int result) override;

private:
    void entryActivated(const QModelIndex& index);
    void updateAcceptButton();
    bool mayChoose(const QModelIndex& index) const;

    OpenPanelRequest request_;
    QFileSystemModel* model_ = nullptr;
    QTreeView* list_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QToolButton* up_ = nullptr;
    QPushButton* accept_ = nullptr;
    std::unique_ptr<PanelExtras> extras_;
};

}  // namespace vlm
