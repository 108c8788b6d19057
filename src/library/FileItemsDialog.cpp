#include "library/FileItemsDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "library/PanelExtras.h"
#include "platform/Localized.h"

namespace vlm {

FileItemsDialog::FileItemsDialog(const OpenPanelRequest& request, QWidget* parent)
    : QDialog(parent), request_(request), extras_(std::make_unique<PanelExtras>(request, this)) {
    setWindowTitle(request.title);
    setModal(true);
    resize(640, 420);

    model_ = new QFileSystemModel(this);
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (request.canChooseFiles) filters |= QDir::Files;
    model_->setFilter(filters);
    model_->setReadOnly(true);
    model_->setRootPath(QDir::rootPath());

    up_ = new QToolButton(this);
    up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up_->setToolTip(L("Enclosing Folder"));
    folder_ = new QLineEdit(this);
    auto* top = new QHBoxLayout;
    top->addWidget(up_);
    top->addWidget(folder_, 1);

    list_ = new QTreeView(this);
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSortingEnabled(true);
    list_->sortByColumn(0, Qt::AscendingOrder);
    list_->setSelectionMode(request.allowsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                            : QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    if (extras_->widget()) layout->addWidget(extras_->widget());
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    accept_ = buttons->addButton(request.prompt.isEmpty() ? L("Open") : request.prompt, QDialogButtonBox::AcceptRole);
    accept_->setDefault(true);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &FileItemsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FileItemsDialog::reject);
    connect(list_, &QAbstractItemView::activated, this, &FileItemsDialog::entryActivated);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileItemsDialog::updateAcceptButton);
    connect(up_, &QToolButton::clicked, this, [this] {
        QDir parentFolder(currentFolder());
        if (parentFolder.cdUp()) setCurrentFolder(parentFolder.absolutePath());
    });
    connect(folder_, &QLineEdit::returnPressed, this, [this] {
        const QString typed = QDir::cleanPath(QDir::fromNativeSeparators(folder_->text()));
        if (QFileInfo(typed).isDir())
            setCurrentFolder(typed);
        else
            folder_->setText(currentFolder());
    });

    const QString start = request.directory.isEmpty() || !QFileInfo(request.directory).isDir() ? QDir::homePath()
                                                                                                : request.directory;
    setCurrentFolder(start);
}

FileItemsDialog::~FileItemsDialog() = default;

QString FileItemsDialog::currentFolder() const { return model_->filePath(list_->rootIndex()); }

void FileItemsDialog::setCurrentFolder(const QString& path) {
    const QString folder = QFileInfo(path).absoluteFilePath();
    list_->setRootIndex(model_->index(folder));
    list_->clearSelection();
    folder_->setText(QDir::toNativeSeparators(folder));
    up_->setEnabled(!QDir(folder).isRoot());
    updateAcceptButton();
}

void FileItemsDialog::selectPaths(const QStringList& paths) {
    QItemSelection selection;
    for (const QString& path : paths) {
        const QModelIndex index = model_->index(QFileInfo(path).absoluteFilePath());
        if (index.isValid() && index.parent() == list_->rootIndex())
            selection.select(index, index.siblingAtColumn(model_->columnCount() - 1));
    }
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    updateAcceptButton();
}

bool FileItemsDialog::mayChoose(const QModelIndex& index) const {
    return model_->isDir(index) ? request_.canChooseDirectories : request_.canChooseFiles;
}

QStringList FileItemsDialog::chosenPaths() const {
    QModelIndexList rows = list_->selectionModel()->selectedRows(0);
    // All rows are entries of the folder shown, which the model keeps sorted.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& row : rows)
        if (mayChoose(row)) paths << model_->filePath(row);
    if (!request_.allowsMultipleSelection && paths.size() > 1) paths = QStringList{paths.first()};
    if (paths.isEmpty() && rows.isEmpty() && request_.canChooseDirectories) paths << currentFolder();
    return paths;
}

void FileItemsDialog::updateAcceptButton() { accept_->setEnabled(!chosenPaths().isEmpty()); }

void FileItemsDialog::entryActivated(const QModelIndex& index) {
    const QModelIndex entry = index.siblingAtColumn(0);
    if (model_->isDir(entry)) {
        setCurrentFolder(model_->filePath(entry));
    } else if (request_.canChooseFiles) {
        selectPaths({model_->filePath(entry)});
        accept();
    }
}

void FileItemsDialog::accept() {
    if (chosenPaths().isEmpty()) {
        // Only folders selected where folders may not be chosen: open the first.
        const QModelIndexList rows = list_->selectionModel()->selectedRows(0);
        if (!rows.isEmpty() && model_->isDir(rows.first())) setCurrentFolder(model_->filePath(rows.first()));
        return;
    }
    QDialog::accept();
}

void FileItemsDialog::done(int result) {
    extras_->handBack();
    QDialog::done(result);
}

}  // namespace vlm
