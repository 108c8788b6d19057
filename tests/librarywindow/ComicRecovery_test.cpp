// labels: librarywindow
#include <gtest/gtest.h>

#include "archives/ZEPHArchiveErrors.h"
#include "librarywindow/logic/ComicRecovery.h"
#include "reader/logic/ComicDocument.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Checks the decisions taken when a comic's file cannot be opened: whether its path lies in a
// given folder, whether its volume is away, whether the error means a missing file, and what the
// alert then offers. The functions work on paths, volume records and errors passed as values, so
// nothing has to be mounted or opened. Most rules are tables of named cases, and the name is
// printed when a case fails.
TEST(ComicRecovery, PathsLieInAFolderByWholeComponents) {
    const struct {
        const char* name;
        QString path;
        QString folder;
        bool inside;
    } cases[] = {
        {"a file of the folder", "/c/Harbour/A.cbz", "/c/Harbour", true},
        {"deeper down", "/c/Harbour/Vol 1/A.cbz", "/c/Harbour", true},
        {"a sibling whose name begins alike", "/c/Harbour Tales/A.cbz", "/c/Harbour", false},
        {"a sibling with a longer name", "/c/Harbour2/A.cbz", "/c/Harbour", false},
        {"the folder itself", "/c/Harbour", "/c/Harbour", false},
        {"a trailing separator", "/c/Harbour/A.cbz", "/c/Harbour/", true},
        {"below the root", "/A.cbz", "/", true},
        {"no folder", "/c/A.cbz", "", false},
    };
    // Comparing against "/c/Harbour/" instead of "/c/Harbour" is what keeps "/c/Harbour
    // Tales/A.cbz" out. The folder itself lacks that last separator and so is not inside either.
    for (const auto& c : cases) EXPECT_EQ(ComicRecovery::isInsideFolder(c.path, c.folder), c.inside) << c.name;
    EXPECT_EQ(ComicRecovery::folderPrefix("/c/Harbour"), "/c/Harbour/");
    // Only the leading folder is swapped; the rest, "Vol 1/A.cbz", is kept. Moving to the root
    // must give one slash, not "//A.cbz".
    EXPECT_EQ(ComicRecovery::movedPath("/c/Harbour/Vol 1/A.cbz", "/c/Harbour", "/n/Harbour"), "/n/Harbour/Vol 1/A.cbz");
    EXPECT_EQ(ComicRecovery::movedPath("/c/Harbour/A.cbz", "/c/Harbour", "/"), "/A.cbz");
}

TEST(ComicRecovery, OnlyAVolumeThatIsAwayIsAskedFor) {
    const VolumeInfo boot{"/", "/dev/vda", "ext4", "/", true, false, false};
    const VolumeInfo home{"/home", "/dev/vdb1", "ext4", "home", false, false, false};
    const VolumeInfo stick{"/media/u/STICK", "/dev/sdc1", "vfat", "STICK", false, true, false};
    // Same device and title as the stick but another mount point, so a match cannot depend on the
    // mount point.
    const VolumeInfo stickElsewhere{"/media/u/STICK1", "/dev/sdc1", "vfat", "STICK", false, true, false};
    const VolumeInfo share{"/mnt/share", "server:/export", "nfs4", "share", false, false, true};
    const struct {
        const char* name;
        VolumeInfo recorded;
        std::vector<VolumeInfo> mounted;
        bool missing;
    } cases[] = {
        {"the boot volume", boot, {}, false},
        {"/home on its own partition, mounted", home, {boot, home}, false},
        {"a stick that was pulled", stick, {boot, home}, true},
        {"the stick back at another mount point", stick, {boot, stickElsewhere}, false},
        {"a share that is not mounted", share, {boot}, true},
        {"the share mounted", share, {boot, share}, false},
        {"no volume recorded", VolumeInfo{}, {boot}, false},
    };
    // The boot volume is not missing even when the mounted list is empty, and neither is a record
    // that names no volume.
    for (const auto& c : cases) EXPECT_EQ(ComicRecovery::isVolumeMissing(c.recorded, c.mounted), c.missing) << c.name;

    // The verb follows the kind of volume, a disc to insert or a share to attach, and the title
    // comes from the volume's name rather than its mount point.
    EXPECT_EQ(ComicRecovery::volumeAlert(stick, "not found").message, "Please insert disc titled 'STICK'");
    EXPECT_EQ(ComicRecovery::volumeAlert(share, "not found").message, "Please attach volume titled 'share'");
    EXPECT_EQ(ComicRecovery::volumeAlert(share, "not found").buttons, (QStringList{"Retry", "Cancel"}));
}

TEST(ComicRecovery, AMissingFileIsCodeThousandOfEitherDomain) {
    const struct {
        const char* name;
        Error error;
        bool missing;
    } cases[] = {
        {"the archive layer", Error{ZEPHArchiveErrorDomain, 1000, "Error opening comic: A.cbz"}, true},
        {"the document", Error{ComicDocumentErrorDomain, 1000, "Undefined problem"}, true},
        {"an unknown format", Error{ZEPHArchiveErrorDomain, 1002, "Error recognising format"}, false},
        {"an empty comic", Error{ComicDocumentErrorDomain, 2000, "The comic is empty"}, false},
        {"another domain", Error{"FileSystemErrorDomain", 1000, "x"}, false},
    };
    // Domain and code must both fit: 1000 from a foreign domain is not a missing file, nor is 1002
    // from the archive layer.
    for (const auto& c : cases) EXPECT_EQ(ComicRecovery::isFileMissing(c.error), c.missing) << c.name;
}

TEST(ComicRecovery, TheRecoveryKeepsItsOptionsWhenTheErrorWrapsAnother) {
    // Both errors carry code 1000 but differ in text, so the alert's message shows which of them
    // it was taken from.
    Error outer{ComicDocumentErrorDomain, 1000, "Undefined problem with comic \"A.cbz\""};
    outer.underlying = std::make_shared<Error>(Error{ZEPHArchiveErrorDomain, 1000, "Error opening comic: A.cbz"});
    const ComicRecovery::RecoveryError recovery = ComicRecovery::recoveryError(outer, "/c/Harbour/A.cbz");
    const Alert alert = ComicRecovery::recoveryAlert(recovery);
    EXPECT_EQ(alert.message, "Error opening comic: A.cbz") << "the description of the error the controller presents";
    EXPECT_EQ(alert.buttons, (QStringList{"Locate", "Delete Entry", "Cancel"})) << "the options of the outer error";
    EXPECT_EQ(alert.informativeText,
              "The comic \"A.cbz\" could not be found.\n\nYou can delete this entry or locate the correct file.");

    // Answers are positions in the alert's button list, 0 for Locate and 1 for Delete Entry.
    // Closing the alert without an answer counts as Cancel, so it deletes nothing.
    EXPECT_EQ(ComicRecovery::optionForAnswer(Prompter::Dismissed), ComicRecovery::Cancel);
    EXPECT_EQ(ComicRecovery::optionForAnswer(0), ComicRecovery::Locate);
    EXPECT_EQ(ComicRecovery::optionForAnswer(1), ComicRecovery::DeleteEntry);
}

}  // namespace
}  // namespace vlm
