// labels: librarywindow
#include <gtest/gtest.h>

#include <QCheckBox>

#include "library/FilePanels.h"
#include "library/ScriptedFilePanels.h"

namespace vlm {
namespace {

// Each call to the panels uses up the next queued answer, so the order of the answer calls below
// must match the order of the choose calls. Four answers serve five calls.
TEST(FilePanels, ScriptedPanelsAnswerInTurnAndRecordTheRequests) {
    ScriptedFilePanels panels;
    ScopedFilePanels scope(&panels);
    ASSERT_EQ(&FilePanels::shared(), &panels);

    QCheckBox subfolders("Import from subfolders");
    panels.answer({"/comics/a.cbz", "/comics/more"}, [](QWidget* accessory) {
        static_cast<QCheckBox*>(accessory)->setChecked(true);
    });
    // This answer holds two paths, but the request that takes it leaves the choice of several
    // items at its default, so only the first path comes back.
    panels.answer({"/comics/a.cbz", "/comics/b.cbz"});
    panels.answerCancel();
    panels.answer({"/out", "/elsewhere"});

    OpenPanelRequest import{"Import", "Import", "Select comics to be added to the Vellumine library...", {},
                            true, true, true, &subfolders};
    EXPECT_EQ(FilePanels::shared().chooseItems(import), (QStringList{"/comics/a.cbz", "/comics/more"}));
    EXPECT_TRUE(subfolders.isChecked());

    OpenPanelRequest one;
    one.title = one.prompt = "Open";
    EXPECT_EQ(FilePanels::shared().chooseItems(one), QStringList{"/comics/a.cbz"});
    OpenPanelRequest folder;
    folder.title = "Copy to Folder";
    folder.prompt = "Copy";
    // Takes the queued cancellation; the next call then moves on to the last answer and returns
    // just its first path, /out.
    EXPECT_EQ(FilePanels::shared().chooseFolder(folder), std::nullopt);
    EXPECT_EQ(FilePanels::shared().chooseFolder(folder), "/out");
    // Nothing left to answer: cancelled.
    EXPECT_EQ(FilePanels::shared().chooseItems(import), std::nullopt);

    // Cancelled and unanswered requests are recorded too. Index 2 is the first folder request,
    // after the two item requests.
    ASSERT_EQ(panels.requests().size(), 5);
    EXPECT_EQ(panels.requests()[0].message, "Select comics to be added to the Vellumine library...");
    EXPECT_EQ(panels.requests()[2].prompt, "Copy");
}

TEST(FilePanels, ScopeRestoresTheDefaultPanels) {
    FilePanels* standard = &FilePanels::shared();
    {
        ScriptedFilePanels panels;
        // Declared after the panels, so it is destroyed first and restores the shared panels while
        // the scripted ones still exist.
        ScopedFilePanels scope(&panels);
        EXPECT_NE(&FilePanels::shared(), standard);
    }
    EXPECT_EQ(&FilePanels::shared(), standard);
}

}  // namespace
}  // namespace vlm
