// labels: librarywindow
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "library/FileItemsDialog.h"
#include "library/QtFilePanels.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

using test::whenModalShows;

TEST(QtFilePanels, FilesAndFoldersTogetherGoThroughTheItemsDialog) {
    QTemporaryDir dir;
    QFile(dir.filePath("a.cbz")).open(QIODevice::WriteOnly);
    QCheckBox box("Import from subfolders");
    const OpenPanelRequest request{"Import", "Import", {}, dir.path(), true, true, true, &box};
    whenModalShows<FileItemsDialog>([&](FileItemsDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Import");
        // The caller's checkbox is placed inside the dialog while it is open, so its window is the
        // dialog itself.
        EXPECT_EQ(box.window(), dialog);
        // QFileSystemModel reads folders in the background, so the row count is polled until the
        // single file appears; selecting earlier could miss it.
        EXPECT_EQ(test::eventually([&] { return dialog->fileSystemModel()->rowCount(dialog->fileList()->rootIndex()); },
                                   1, 10000),
                  1);
        dialog->selectPaths({dir.filePath("a.cbz")});
        dialog->accept();
    });
    QtFilePanels panels;
    EXPECT_EQ(panels.chooseItems(request), QStringList{dir.filePath("a.cbz")});
    // The checkbox lives on this test's stack. It has to be without a parent again once the dialog
    // is gone, because a Qt parent deletes its children.
    EXPECT_EQ(box.parentWidget(), nullptr);
}

TEST(QtFilePanels, AFolderGoesThroughQtsOwnDialog) {
    QTemporaryDir dir;
    whenModalShows<QFileDialog>([&](QFileDialog* dialog) {
        // A native dialog would not be a set of Qt widgets that the test can inspect and reject.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->reject();
    });
    QtFilePanels panels;
    OpenPanelRequest request;
    request.title = "Copy to Folder";
    request.prompt = "Copy";
    request.directory = dir.path();
    // Cancelling gives no value at all, which differs from an empty path.
    EXPECT_EQ(panels.chooseFolder(request), std::nullopt);
}

}  // namespace
}  // namespace vlm
