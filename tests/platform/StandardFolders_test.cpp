// labels: platform
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/StandardFolders.h"
#include "support/TestSupport.h"

TEST(StandardFolders, FollowTheEnvironment) {
    vlm::test::TempHome home;
    const QString h = home.path();
    EXPECT_EQ(vlm::applicationSupportFolder(), h + "/.local/share/Vellumine");
    EXPECT_EQ(vlm::cacheFolder(), h + "/.cache/Vellumine");
    EXPECT_EQ(vlm::configFolder(), h + "/.config/Vellumine");
    EXPECT_EQ(vlm::desktopFolder(), h + "/Desktop");
    EXPECT_FALSE(QDir(vlm::applicationSupportFolder()).exists());  // nothing is created

    // Relative XDG values are ignored, as the base-directory rules demand.
    qputenv("XDG_DATA_HOME", "relative/share");
    // With the relative value set, the answer is still the default under HOME, the same as with
    // the variable unset.
    EXPECT_EQ(vlm::userDataFolder(), h + "/.local/share");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(vlm::applicationSupportFolder(), h + "/.local/share/Vellumine");
}

TEST(StandardFolders, DesktopFromUserDirsFile) {
    vlm::test::TempHome home;
    const QString h = home.path();
    // An inherited value is cleared so that the answers below come from the file or from the
    // fallback.
    qunsetenv("XDG_DESKTOP_DIR");
    QDir().mkpath(h + "/.config");
    struct Case {
        const char* line;
        QString expected;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", h + "/Schreibtisch"},
        {"# comment\nXDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", h + "/Desktop"},
    };
    // All cases rewrite one path, so the folder has to be looked up afresh on each call: an answer
    // kept from the first case would fail the second. The third file has no desktop line and so
    // gives HOME plus /Desktop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QFile f(h + "/.config/user-dirs.dirs");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.line);
        f.close();
        EXPECT_EQ(vlm::desktopFolder(), c.expected);
    }
}

TEST(StandardFolders, NoHomeGivesEmptyAnswers) {
    vlm::test::TempHome home;
    // Both variables have to go, since an absolute XDG_DATA_HOME names a data folder even without
    // HOME.
    qunsetenv("HOME");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(vlm::applicationSupportFolder().isEmpty());
}
