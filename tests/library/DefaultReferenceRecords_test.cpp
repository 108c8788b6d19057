// labels: store settings
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "LibraryTestModel.h"
#include "library/DefaultReferenceRecords.h"
#include "library/DefaultSettings.h"
#include "library/MigrationUtilities.h"
#include "library/SettingsKeys.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/UserDefaults.h"

namespace vlm {
namespace {

// The records are found by the name held in the settings at the moment of each call, so a changed
// setting takes effect at once, with no reload.
TEST(DefaultReferenceRecords, FollowTheSettingsByName) {
    QTemporaryDir dir;
    // The settings file lies in the temporary folder, so the changes below stay out of the user's
    // own settings.
    UserDefaults store(dir.filePath("Vellumine.conf"));
    UserDefaultsController values(store);
    // The defaults must be registered before the first lookup, since the test sets no language or
    // country until later.
    registerDefaultSettings(values);
    auto context = MigrationUtilities::createRetainedCoreDataStackWithStorePath(
        dir.filePath("s.sqlstore"), test::libraryTestModel(5), PersistentStoreCoordinator::SQLiteStoreType());
    ASSERT_TRUE(context);
    // Nothing is saved in this test, so the lookups have to find records that are still pending in
    // the context.
    for (const char* name : {"English", "French"}) context->insertNewObject("Language")->setValueForKey("name", name);
    context->insertNewObject("Country")->setValueForKey("name", "United States");

    ManagedObject* language = defaultLanguage(*context, values);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->valueForKey("name").toString(), "English");
    ASSERT_NE(defaultCountry(*context, values), nullptr);

    values.setValue(settings::defaultComicInfoLanguage, "French");
    EXPECT_EQ(defaultLanguage(*context, values)->valueForKey("name").toString(), "French");
    values.setValue(settings::defaultComicInfoLanguage, "Frnch");
    EXPECT_EQ(defaultLanguage(*context, values), nullptr) << "a misspelt name gives no language";
    // An empty name is treated like an unknown one and gives no country.
    values.setValue(settings::defaultComicInfoCountry, "");
    EXPECT_EQ(defaultCountry(*context, values), nullptr);
}

}  // namespace
}  // namespace vlm
