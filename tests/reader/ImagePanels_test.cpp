// labels: reader fullscreen
#include <gtest/gtest.h>

#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "platform/Archiver.h"
#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"
#include "reader/window/FullScreenWindow.h"
#include "reader/window/ImageCorrectionWindowController.h"
#include "reader/window/ImageInfoWindowController.h"
#include "PrivateHome.h"

#include <QColor>
#include <QCoreApplication>
#include <QSlider>
#include <QTreeWidget>

#include <memory>

using vlm::ImageCorrectionWindowController;
using vlm::ImageInfoWindowController;
using vlm::KeyValueCoding;
using vlm::KeyValueDictionary;

namespace {

// Registered during static initialization, before any test runs; googletest deletes the
// environment itself.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

// Gives an empty array if archiving fails. Tests compare the bytes directly, which relies on equal
// colours being archived to equal bytes.
QByteArray archived(const QColor& color) { return vlm::Archiver::archivedData(QVariant(color)).value_or(QByteArray()); }

// A comic record reduced to what the panel reaches: "docInfo" and its values.
struct Comic {
    // The book refers to the same dictionary that docInfo points to, so whatever the panel writes
    // through the book can be read back with info().
    explicit Comic(QVariantMap info)
        : docInfo(std::make_shared<KeyValueDictionary>(std::move(info))),
          book(std::make_shared<KeyValueDictionary>(
              QVariantMap{{"docInfo", QVariant::fromValue(vlm::ObjectRef(docInfo))}})) {}
    QVariant info(const char* key) const { return docInfo->valueForKey(QString::fromLatin1(key)); }
    // Has to stay declared before book: members are initialized in declaration order, and book's
    // initializer uses docInfo.
    std::shared_ptr<KeyValueDictionary> docInfo;
    std::shared_ptr<KeyValueDictionary> book;
};

std::shared_ptr<KeyValueDictionary> page(QVariantMap values) {
    // Tests give the panel only the raw pointer, so the returned shared pointer decides how long
    // the page lives.
    return std::make_shared<KeyValueDictionary>(std::move(values));
}

// Both panels are shared instances that outlive a test, as do the settings, so the fixture resets
// what one test could leave behind for the next.
class ImagePanels : public testing::Test {
protected:
    void SetUp() override {
        vlm::UserDefaultsController::shared().setInitialValues(vlm::defaultSettings());
        // Clears the lookups set by earlier tests; one of them captures local variables of its
        // test by reference and must not be called after it.
        ImageCorrectionWindowController::setDocumentLookup({});
        ImageInfoWindowController::setPageLookup({});
    }
    void TearDown() override {
        // Lets go of the records so that the next test starts with empty panels.
        ImageCorrectionWindowController::sharedInstance().setComicBook(nullptr);
        ImageInfoWindowController::sharedInstance().setComicPage(nullptr);
    }
};

TEST_F(ImagePanels, ResetReturnsEveryCorrectionToNeutral) {
    // A preference other than the initial one shows that reset takes the background from the
    // user's current setting and not from a fixed colour.
    vlm::UserDefaultsController::shared().setValue(vlm::settings::backgroundColor, archived(QColor(10, 20, 30)));
    // Every value starts away from its neutral one, so a correction that reset forgets is noticed.
    Comic comic({{"ciSaturation", 0.3f},
                 {"ciBrightness", 0.4f},
                 {"ciContrast", 2.5f},
                 {"ciSharpness", 0.7f},
                 {"backgroundColor", archived(Qt::red)},
                 {"ciWhitePointColor", archived(QColor(200, 200, 200))},
                 {"ciBlackPointColor", archived(QColor(30, 30, 30))}});
    auto& panel = ImageCorrectionWindowController::sharedInstance();
    panel.setComicBook(comic.book.get());
    panel.resetOptions();

    EXPECT_FLOAT_EQ(comic.info("ciSaturation").toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(comic.info("ciBrightness").toFloat(), 0.0f);
    EXPECT_FLOAT_EQ(comic.info("ciContrast").toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(comic.info("ciSharpness").toFloat(), 0.0f);
    EXPECT_EQ(comic.info("backgroundColor").toByteArray(), archived(QColor(10, 20, 30)));
    // The points are reset to "none stored" and not to white and black.
    EXPECT_TRUE(vlm::isNullValue(comic.info("ciWhitePointColor")));
    EXPECT_TRUE(vlm::isNullValue(comic.info("ciBlackPointColor")));
    // The preference is shared with later tests and is not reverted by TearDown.
    vlm::UserDefaultsController::shared().revertToInitialValue(vlm::settings::backgroundColor);
}

TEST_F(ImagePanels, SlidersWriteToTheComicAndFollowItsChanges) {
    Comic comic({{"ciSaturation", 1.0f}, {"ciContrast", 1.0f}});
    auto& panel = ImageCorrectionWindowController::sharedInstance();
    panel.setComicBook(comic.book.get());
    // Takes the panel's first slider, so the test depends on saturation being created before the
    // others. value(0) gives null when there is none, which the next check catches.
    QSlider* saturation = panel.findChildren<QSlider*>().value(0);
    ASSERT_NE(saturation, nullptr);
    ASSERT_TRUE(saturation->isEnabled());
    // Saturation runs from 0 to 2: the middle of the slider is 1.
    EXPECT_EQ(saturation->value(), (saturation->minimum() + saturation->maximum()) / 2);

    // The change is made on the record, behind the panel's back. No events are processed before
    // the check, so the slider must follow at once.
    comic.docInfo->setValueForKey("ciSaturation", 0.0f);
    EXPECT_EQ(saturation->value(), saturation->minimum());

    // The opposite direction: moving the slider writes to the comic, with the maximum mapped to 2.
    saturation->setValue(saturation->maximum());
    EXPECT_FLOAT_EQ(comic.info("ciSaturation").toFloat(), 2.0f);
}

TEST_F(ImagePanels, CorrectionPanelWithoutComicIsInert) {
    auto& panel = ImageCorrectionWindowController::sharedInstance();
    {
        // The comic lives only in this block. The panel is never told that it goes away and has to
        // notice by itself.
        Comic comic({{"ciSaturation", 0.5f}});
        panel.setComicBook(comic.book.get());
        ASSERT_EQ(panel.comicBook(), comic.book.get());
    }
    // The comic went away: the panel holds nothing and reset reaches nothing.
    EXPECT_EQ(panel.comicBook(), nullptr);
    // Must do nothing when there is no comic.
    panel.resetOptions();
    for (QSlider* slider : panel.findChildren<QSlider*>()) EXPECT_FALSE(slider->isEnabled());
}

TEST_F(ImagePanels, CorrectionPanelFollowsTheMainWindow) {
    auto& panel = ImageCorrectionWindowController::sharedInstance();
    Comic comic({});
    panel.setComicBook(comic.book.get());
    QWidget library;
    // No document for the window (the library window, the full-screen window): no comic.
    ImageCorrectionWindowController::setDocumentLookup([](QWidget*) { return nullptr; });
    panel.windowBecameMain(&library);
    EXPECT_EQ(panel.comicBook(), nullptr);

    // Set again because the step before has just cleared it.
    panel.setComicBook(comic.book.get());
    panel.windowResignedMain(&library);
    EXPECT_EQ(panel.comicBook(), nullptr);
}

// Needs no fixture, as propTree() is static and touches neither panel.
TEST(ImagePropertyTree, NodesAreSortedNamedAndNested) {
    const QVariantMap properties{
        {"PixelWidth", 640},
        {"Orientation", 1},
        {"{Exif}", QVariantMap{{"PixelYDimension", 480}, {"FNumber", 2.8}, {"VendorThing", "x"}}},
        {"ColorModel", "RGB"},
        {"AnUnknownKey", "kept"},
    };
    const QVariantList tree = ImageInfoWindowController::propTree(properties);
    // The size is checked first because the loop below indexes the expected rows by the same
    // position.
    ASSERT_EQ(tree.size(), 5);
    struct Row {
        QString key;
        QVariant val;
        bool hasChildren;
    };
    // Rows follow the raw keys, not the names shown: "{" has a higher character code than any
    // ASCII letter, so "{Exif}" comes last although its shown name would sort second or third.
    const Row expected[] = {
        {"AnUnknownKey", "kept", false},  // a key without a display name shows as itself
        {"Color Model", "RGB", false},
        {"Orientation", 1, false},
        {"Pixel Width", 640, false},
        {"Exif", QString(), true},  // "{Exif}" sorts after the letters by its raw key
    };
    for (int i = 0; i < tree.size(); ++i) {
        const QVariantMap node = tree[i].toMap();
        SCOPED_TRACE(expected[i].key.toStdString());
        EXPECT_EQ(node.value("key").toString(), expected[i].key);
        EXPECT_EQ(node.value("val"), expected[i].val);
        // A plain value has no "children" entry at all, not an empty one; a group has the entry
        // and an empty value.
        EXPECT_EQ(node.contains("children"), expected[i].hasChildren);
    }
    // Nested groups follow the same rules: sorted by raw key, with known names spelled out and
    // "VendorThing" kept.
    const QVariantList exif = tree[4].toMap().value("children").toList();
    ASSERT_EQ(exif.size(), 3);
    EXPECT_EQ(exif[0].toMap().value("key").toString(), "F Number");
    EXPECT_EQ(exif[1].toMap().value("key").toString(), "Pixel Y Dimension");
    EXPECT_EQ(exif[2].toMap().value("key").toString(), "VendorThing");
    EXPECT_TRUE(ImageInfoWindowController::propTree({}).isEmpty());
}

TEST_F(ImagePanels, InfoPanelShowsThePageTreeAndRefreshes) {
    auto& panel = ImageInfoWindowController::sharedInstance();
    // Only "imageProperties" feeds the tree: the name and display order add no rows, so two are
    // expected.
    auto shown = page({{"name", "p1.png"},
                       {"displayOrder", 1},
                       {"imageProperties", QVariantMap{{"PixelWidth", 10}, {"{PNG}", QVariantMap{{"Gamma", 0.45}}}}}});
    panel.setComicPage(shown.get());
    EXPECT_EQ(panel.comicPage(), shown.get());
    ASSERT_EQ(panel.tree().size(), 2);
    QTreeWidget* outline = panel.outlineView();
    ASSERT_EQ(outline->topLevelItemCount(), 2);
    EXPECT_EQ(outline->topLevelItem(0)->text(0), "Pixel Width");
    // The second column holds the value as text.
    EXPECT_EQ(outline->topLevelItem(0)->text(1), "10");
    EXPECT_EQ(outline->topLevelItem(1)->text(0), "PNG");
    ASSERT_EQ(outline->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(outline->topLevelItem(1)->child(0)->text(0), "Gamma");

    // Properties that arrive later are shown on the next turn.
    auto bare = page({{"name", "p2.png"}});
    panel.setComicPage(bare.get());
    EXPECT_TRUE(panel.tree().isEmpty());
    EXPECT_EQ(outline->topLevelItemCount(), 0);
    // The panel watches the shown page but rebuilds the tree later, from the event loop, so events
    // must be processed before checking. Setting another page, as above, takes effect at once.
    bare->setValueForKey("imageProperties", QVariantMap{{"PixelHeight", 7}});
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.tree().size(), 1);
    EXPECT_EQ(outline->topLevelItem(0)->text(0), "Pixel Height");

    panel.setComicPage(nullptr);
    EXPECT_TRUE(panel.tree().isEmpty());
    EXPECT_EQ(outline->topLevelItemCount(), 0);
}

TEST_F(ImagePanels, InfoPanelFollowsTheMainWindow) {
    auto& panel = ImageInfoWindowController::sharedInstance();
    auto first = page({{"imageProperties", QVariantMap{{"PixelWidth", 1}}}});
    auto second = page({{"imageProperties", QVariantMap{{"PixelWidth", 2}}}});
    QWidget reading;
    QWidget library;
    ImageInfoWindowController::setPageLookup(
        [&](QWidget* window) -> std::optional<KeyValueCoding*> {
            if (window == &reading) return second.get();
            return std::nullopt;
        });

    panel.setComicPage(first.get());
    panel.windowBecameMain(&library);  // no reading window: keeps what it shows
    EXPECT_EQ(panel.comicPage(), first.get());
    panel.windowBecameMain(&reading);
    EXPECT_EQ(panel.comicPage(), second.get());

    // In full screen the panel is empty.
    QWidget content;
    auto* full = new vlm::FullScreenWindow(&content, nullptr);
    // The lookup gives no answer for this window, just as for the library window, yet the page is
    // dropped: the panel itself recognises a full-screen window.
    panel.windowBecameMain(full);
    EXPECT_EQ(panel.comicPage(), nullptr);
    // The content is on the stack, so it has to be taken out before the window, as its parent,
    // would delete it.
    full->takeContentView();
    delete full;

    panel.setComicPage(first.get());
    panel.windowResignedMain(&reading);
    EXPECT_EQ(panel.comicPage(), nullptr);
}

TEST_F(ImagePanels, InfoPanelDropsAPageThatGoesAway) {
    auto& panel = ImageInfoWindowController::sharedInstance();
    {
        // The only owner of the page ends with this block; the panel does not keep it alive.
        auto gone = page({{"imageProperties", QVariantMap{{"PixelWidth", 1}}}});
        panel.setComicPage(gone.get());
    }
    EXPECT_EQ(panel.comicPage(), nullptr);
    // Refreshing after the page has gone must neither reach for it nor bring it back.
    panel.refresh();
    EXPECT_EQ(panel.comicPage(), nullptr);
}

}  // namespace
