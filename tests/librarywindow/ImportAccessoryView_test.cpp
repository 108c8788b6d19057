// labels: librarywindow
#include <gtest/gtest.h>

#include <QCheckBox>

#include "library/SettingsKeys.h"
#include "librarywindow/views/ImportAccessoryView.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// The box and the setting follow each other in both directions, and the setting can still change
// after the view is gone.
TEST(ImportAccessoryView, TheCheckBoxIsTheSetting) {
    test::TempHome home;
    UserDefaultsController& settings = UserDefaultsController::shared();
    settings.setValue(settings::importFromSubfolders, false);
    {
        ImportAccessoryView view(settings);
        QCheckBox* box = view.importFromSubfoldersBox();
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(box->text(), "Import comics from subfolders");
        // Goes through the button's own signals, as a user's click does, so the view has to write
        // the setting.
        box->click();
        EXPECT_TRUE(settings.value(settings::importFromSubfolders).toBool());
        settings.setValue(settings::importFromSubfolders, false);
        EXPECT_FALSE(box->isChecked()) << "a change made elsewhere is shown";
    }
    settings.setValue(settings::importFromSubfolders, true);  // no view left to tell
}

}  // namespace
}  // namespace vlm
