// labels: librarywindow
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "library/FileItemsDialog.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// A folder holding a.cbz, b.cbz and the folders Sub (with c.cbz) and Zed.
struct Folder {
    Folder() {
        for (const char* name : {"a.cbz", "b.cbz", "Sub/c.cbz"}) {
            QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
            QFile file(dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QDir(dir.path()).mkdir("Zed");
    }
    QString path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Waits until the model has listed the dialog's folder.
void waitForListing(FileItemsDialog& dialog, int entries) {
    ASSERT_EQ(test::eventually([&] { return dialog.fileSystemModel()->rowCount(dialog.fileList()->rootIndex()); },
                               entries, 10000),
              entries);
}

OpenPanelRequest request(const QString& directory, bool files, bool folders, bool several) {
    return {"Import", "Import", "Select comics", directory, files, folders, several, nullptr};
}

TEST(FileItemsDialog, ChoosesFilesAndFoldersTogether) {
    Folder f;
    FileItemsDialog dialog(request(f.dir.path(), true, true, true));
    waitForListing(dialog, 4);
    EXPECT_EQ(dialog.acceptButton()->text(), "Import");
    dialog.selectPaths({f.path("Zed"), f.path("a.cbz"), f.path("elsewhere.cbz")});
    QStringList chosen = dialog.chosenPaths();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{f.path("Zed"), f.path("a.cbz")}));
    EXPECT_TRUE(dialog.acceptButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(FileItemsDialog, WhatMayBeChosen) {
    Folder f;
    {
        // Folders only: files are not listed, and with nothing selected the
        // folder shown is the answer.
        FileItemsDialog dialog(request(f.dir.path(), false, true, true));
        waitForListing(dialog, 2);
        EXPECT_EQ(dialog.chosenPaths(), QStringList{QFileInfo(f.dir.path()).absoluteFilePath()});
    }
    {
        // Files only, one: a folder cannot be the answer; accepting opens it.
        FileItemsDialog dialog(request(f.dir.path(), true, false, false));
        // Shown, as exec() shows it: a hidden list never asks for the
        // entries of a folder opened later.
        dialog.show();
        waitForListing(dialog, 4);
        EXPECT_FALSE(dialog.acceptButton()->isEnabled());
        dialog.selectPaths({f.path("Sub")});
        EXPECT_TRUE(dialog.chosenPaths().isEmpty());
        dialog.accept();
        EXPECT_EQ(dialog.currentFolder(), QFileInfo(f.path("Sub")).absoluteFilePath());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        waitForListing(dialog, 1);
        dialog.selectPaths({f.path("Sub/c.cbz")});
        EXPECT_EQ(dialog.chosenPaths(), QStringList{f.path("Sub/c.cbz")});
    }
}

TEST(FileItemsDialog, AccessoryIsShownAndHandedBack) {
    Folder f;
    QWidget owner;
    auto* box = new QCheckBox("Import from subfolders", &owner);
    OpenPanelRequest withBox = request(f.dir.path(), true, true, true);
    withBox.accessoryView = box;
    {
        FileItemsDialog dialog(withBox);
        EXPECT_EQ(box->window(), &dialog);
        box->setChecked(true);
        dialog.reject();
        EXPECT_EQ(box->parentWidget(), &owner);
    }
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_TRUE(box->isChecked());
}

}  // namespace
}  // namespace vlm
