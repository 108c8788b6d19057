/*
 * Asks for the comics to open and returns their paths, or an empty list on cancel. Each call first
 * looks for a replacement runner in a function-local static that setOpenPanelRunner fills, and
 * falls back to the Qt dialog when none is set.
 */
#include "librarywindow/window/OpenPanel.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>

#include "platform/Localized.h"

namespace vlm {

namespace {

OpenPanelRunner& runner() {
    static OpenPanelRunner r;
    return r;
}

// Qt's own file dialog, which can be told to accept folders as well as
// files: its Open button takes whatever is selected in the list.
QStringList fileDialogPanel(QWidget* parent) {
    QFileDialog dialog(parent, L("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({L("Comics (*.cbz *.zip *.cbr *.rar *.pdf)"), L("All files (*)")});
    QStringList chosen;
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (open) {
        // Drops the stock reaction to Open, which would enter a selected folder instead of
        // choosing it. The handler below gathers the selected rows of the visible file views.
        open->disconnect();
        QObject::connect(open, &QPushButton::clicked, &dialog, [&dialog, &chosen] {
            for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
                auto* model = qobject_cast<QFileSystemModel*>(view->model());
                if (!model || !view->isVisible()) continue;
                for (const QModelIndex& index : view->selectionModel()->selectedRows()) chosen << model->filePath(index);
            }
            chosen.removeDuplicates();
            if (chosen.isEmpty()) chosen = dialog.selectedFiles();
            // Calls QDialog's done directly because QFileDialog's accept would step into a folder.
            static_cast<QDialog&>(dialog).QDialog::done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    // Nothing was gathered if the dialog closed by another route, such as double-clicking a file.
    return chosen.isEmpty() ? dialog.selectedFiles() : chosen;
}

}  // namespace

QStringList runModalOpenPanel(QWidget* parent) { return runner() ? runner()(parent) : fileDialogPanel(parent); }

void setOpenPanelRunner(OpenPanelRunner r) { runner() = std::move(r); }

}  // namespace vlm
