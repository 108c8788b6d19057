// labels: platform
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"

using vlm::UserDefaults;
using vlm::UserDefaultsController;

// Checks the settings store and the controller in front of it, each test working on its own file
// in a temporary directory. The controller answers a read from the store when the key is there and
// otherwise from the initial values it was given, which stay out of the file. Writes and reverts
// go through the controller to the store and are then announced to observers. To see what really
// reached the disk, the tests open a second store after the first has gone out of scope.
TEST(UserDefaults, InitialValuesAnswerReadsButAreNeverStored) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Vellumine.conf");
    {
        UserDefaults store(file);
        UserDefaultsController controller(store);
        controller.setInitialValues({{"diskCacheSize", 100}, {"pageMode", 0}});
        EXPECT_EQ(controller.value("diskCacheSize").toInt(), 100);
        EXPECT_TRUE(controller.value("ui.main.never").isNull());
        controller.setValue("diskCacheSize", 250);
        EXPECT_EQ(controller.value("diskCacheSize").toInt(), 250);
        controller.revertToInitialValue("diskCacheSize");
        EXPECT_EQ(controller.value("diskCacheSize").toInt(), 100);
        // 2 differs from the initial 0, so the reopened store, which has no controller, can only
        // get it from the file.
        controller.setValue("pageMode", 2);
        ASSERT_TRUE(store.synchronize());
        EXPECT_FALSE(store.contains("diskCacheSize"));
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.keys(), QStringList{"pageMode"});
    EXPECT_EQ(reopened.value("pageMode").toInt(), 2);
}

TEST(UserDefaults, ValuesSurviveTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("s.conf");
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty.
    const QByteArray colour("\x00\x01\xff archived", 12);
    struct Case {
        const char* key;
        QVariant value;
    } cases[] = {
        {"scaleFactorMin", 0.2},
        {"enableTrackpadGestures", true},
        {"backgroundColor", colour},
        {"NSTableView Hidden Table Columns Comics", QStringList{"rating"}},
        {"NSTableView Hidden Table Columns Other", QStringList{"a", "b"}},
        {"NSTableView Hidden Table Columns None", QStringList{}},
        {"ui.main.splitView.position", 312},
        {"window frame Reader", QString("10 20 800 600")},
    };
    {
        // Nothing calls synchronize() here, so the values must be in the file by the time this
        // store goes out of scope, before the copy is made.
        UserDefaults store(file);
        for (const Case& c : cases) store.setValue(c.key, c.value);
    }
    // Another process reads the file afresh; this one would answer from Qt's cache.
    QFile copy(file);
    const QString fresh = dir.filePath("copy.conf");
    ASSERT_TRUE(copy.copy(fresh));
    UserDefaults store(fresh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Needed for the empty list: a missing key would also convert to an empty list and pass
        // the comparison below.
        EXPECT_TRUE(store.contains(c.key));
        const QVariant got = store.value(c.key);
        // A value may come back from the file with another type, so both sides are converted to
        // the type that was stored. The default compares as text, so the integer 312 matches
        // "312".
        switch (c.value.typeId()) {
        case QMetaType::Double: EXPECT_DOUBLE_EQ(got.toDouble(), c.value.toDouble()); break;
        case QMetaType::Bool: EXPECT_EQ(got.toBool(), c.value.toBool()); break;
        case QMetaType::QByteArray: EXPECT_EQ(got.toByteArray(), c.value.toByteArray()); break;
        case QMetaType::QStringList: EXPECT_EQ(got.toStringList(), c.value.toStringList()); break;
        default: EXPECT_EQ(got.toString(), c.value.toString());
        }
    }
    // A stored empty list is a value of its own, not a fall-back to the initial one.
    UserDefaultsController controller(store);
    controller.setInitialValues({{"NSTableView Hidden Table Columns None", QStringList{"rating"}}});
    EXPECT_EQ(controller.value("NSTableView Hidden Table Columns None").toStringList(), QStringList());
}

TEST(UserDefaults, ObserversHearChangesOfTheirKey) {
    QTemporaryDir dir;
    UserDefaults store(dir.filePath("s.conf"));
    UserDefaultsController controller(store);
    controller.setInitialValues({{"coverArtworkThumbnailHeight", 128}});
    QList<QPair<QString, int>> heard;
    int any = 0;
    const quint64 token = controller.addObserver("coverArtworkThumbnailHeight", [&](const QString& k, const QVariant& v) {
        heard.append({k, v.toInt()});
    });
    // A null key subscribes to changes of every key.
    controller.addObserver(QString(), [&](const QString&, const QVariant&) { ++any; });
    controller.setValue("coverArtworkThumbnailHeight", 200);
    controller.setValue("other", 1);
    controller.revertToInitialValue("coverArtworkThumbnailHeight");
    controller.revertToInitialValue("coverArtworkThumbnailHeight");  // nothing stored: no news
    controller.removeObserver(token);
    // Removing a spent token must do nothing, and the other observer still hears the 300 that
    // follows.
    controller.removeObserver(token);
    controller.setValue("coverArtworkThumbnailHeight", 300);
    EXPECT_EQ(heard, (QList<QPair<QString, int>>{{"coverArtworkThumbnailHeight", 200},
                                                 {"coverArtworkThumbnailHeight", 128}}));
    // The four are 200, the change to "other", 128 on the first revert, and 300.
    EXPECT_EQ(any, 4);
}
