/*
 * Runs a dialog for each request and waits for it to close, picking the dialog by what the request
 * allows. FileDialog wraps Qt's own dialog for files only and for a single folder, and chooseItems
 * hands the single-folder case to chooseFolder. Every way out without a path gives nullopt, so a
 * returned list has at least one entry.
 */
#include "library/QtFilePanels.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>

#include "library/FileItemsDialog.h"
#include "library/PanelExtras.h"

namespace vlm {

namespace {

// Qt's dialog with the request's texts, and its message and accessory in a
// row of their own below the files.
class FileDialog {
public:
    explicit FileDialog(const OpenPanelRequest& request)
        : dialog_(QApplication::activeWindow(), request.title, request.directory), extras_(request, &dialog_) {
        // Must come before layout() is asked for: a native dialog has no Qt widgets, so there
        // would be no grid to extend.
        dialog_.setOption(QFileDialog::DontUseNativeDialog);
        if (!request.prompt.isEmpty()) dialog_.setLabelText(QFileDialog::Accept, request.prompt);
        auto* grid = qobject_cast<QGridLayout*>(dialog_.layout());
        // rowCount() is the index of the first free row: in a grid of 4 rows (0 to 3) the extras
        // go into row 4, across all columns.
        if (grid && extras_.widget()) grid->addWidget(extras_.widget(), grid->rowCount(), 0, 1, grid->columnCount());
    }
    QFileDialog* operator->() { return &dialog_; }

private:
    // Must stay declared above extras_, whose constructor is given its address.
    QFileDialog dialog_;
    PanelExtras extras_;
};

}  // namespace

std::optional<QString> QtFilePanels::chooseFolder(const OpenPanelRequest& request) {
    FileDialog dialog(request);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    return dialog->selectedFiles().first();
}

std::optional<QStringList> QtFilePanels::chooseItems(const OpenPanelRequest& request) {
    if (request.canChooseFiles && !request.canChooseDirectories) {
        FileDialog dialog(request);
        dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
        return dialog->selectedFiles();
    }
    if (!request.canChooseFiles && !request.allowsMultipleSelection) {
        const std::optional<QString> folder = chooseFolder(request);
        if (!folder) return std::nullopt;
        return QStringList{*folder};
    }
    FileItemsDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList paths = dialog.chosenPaths();
    if (paths.isEmpty()) return std::nullopt;
    return paths;
}

}  // namespace vlm
