// labels: reader
// The view commands inside a real reading window: its toolbar, menus and
// canvas menu, wired to the window's page list and reading state.
#include <gtest/gtest.h>

#include "PrivateHome.h"
#include "ReadingWindowHarness.h"
#include "library/SettingsKeys.h"
#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"
#include "reader/window/ComicDocumentToolbar.h"
#include "reader/logic/ComicPageList.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/ComicWindowController.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace {

using namespace vlm;
using C = ComicViewCommand;

// Built during static initialization, so gtest knows the environment before the first test starts.
// gtest takes ownership of the pointer, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const privateHome =
    testing::AddGlobalTestEnvironment(new vlm::test::PrivateHome);

// One comic of ten pages open in a reading window, single-page, fit window.
class WindowCommandsTest : public testing::Test {
protected:
    // The settings are written before the comic is opened, because the tests expect the window to
    // start with page mode 0 and scale mode 1. The toolbar key is reverted here as well, so that a
    // stored item set does not decide which items the window starts with.
    void SetUp() override {
        auto& defaults = UserDefaultsController::shared();
        defaults.setValue(QLatin1String(settings::pageMode), 0);
        defaults.setValue(QLatin1String(settings::scaleMode), 1);
        defaults.revertToInitialValue(ComicDocumentToolbar::kSettingsKey);
        harness_ = std::make_unique<vlm::test::ReadingWindowHarness>();
        window_ = harness_->openZipComic(QStringLiteral("Ten.cbz"), 10);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use window_
        // and commands_ without checking them again.
        ASSERT_NE(window_, nullptr);
        commands_ = ComicViewCommands::of(*window_);
    }
    void TearDown() override {
        // The harness goes before the settings are reverted, so the open window does not see them
        // change. window_ and commands_ must not be used after this line.
        harness_.reset();
        for (const char* key : {settings::pageMode, settings::scaleMode})
            UserDefaultsController::shared().revertToInitialValue(QLatin1String(key));
    }

    // Reads from the canvas's data source rather than from the commands, so a test sees the value
    // that reached the reading state.
    QVariant record(const char* key) const { return window_->canvasView()->dataSource()->valueForKey(QLatin1String(key)); }

    std::unique_ptr<vlm::test::ReadingWindowHarness> harness_;
    // Neither this pointer nor commands_ is deleted by the fixture; both come from what the
    // harness opened.
    ComicWindowController* window_ = nullptr;
    ComicViewCommands* commands_ = nullptr;
};

TEST_F(WindowCommandsTest, WindowGetsItsToolbarAndMenus) {
    EXPECT_EQ(ComicViewCommands::of(*window_), commands_);  // one per window
    ASSERT_NE(commands_->toolbar(), nullptr);
    EXPECT_EQ(commands_->toolbar()->toolbar(), window_->toolbar());
    EXPECT_EQ(window_->toolbar()->objectName(), ComicDocumentToolbar::kToolbarIdentifier);
    EXPECT_NE(commands_->toolbar()->itemAction(ComicDocumentToolbar::kZoomSliderView), nullptr);

    QStringList menus;
    // The texts are compared whole, so a title with a mnemonic ampersand would not match.
    for (QAction* a : window_->window()->menuBar()->actions()) menus.append(a->text());
    EXPECT_TRUE(menus.contains(QStringLiteral("Go")));
    EXPECT_TRUE(menus.contains(QStringLiteral("View")));
    // Fit window: the percentage field shows the factor, zooming is off.
    EXPECT_EQ(commands_->toolbar()->scaleFactorField()->text(), QStringLiteral("100"));
    EXPECT_FALSE(commands_->action(C::ZoomIn)->isEnabled());
    EXPECT_TRUE(commands_->action(C::DisplayZoomToFit)->isChecked());
}

TEST_F(WindowCommandsTest, ToolbarAndMenusTurnPagesOfTheWindow) {
    QAction* next = commands_->toolbar()->itemAction(ComicDocumentToolbar::kNextPage);
    QAction* previous = commands_->toolbar()->itemAction(ComicDocumentToolbar::kPrevPage);
    // The window opens at index 0, which has no page before it.
    EXPECT_FALSE(previous->isEnabled());
    next->trigger();
    EXPECT_EQ(window_->pageList()->selectionIndex(), 1);
    EXPECT_TRUE(previous->isEnabled());  // revalidated with the new spread
    commands_->action(C::GoToLastPage)->trigger();
    // Indices count from zero, so the last of ten pages is 9.
    EXPECT_EQ(window_->pageList()->selectionIndex(), 9);
    EXPECT_FALSE(next->isEnabled());

    // In manga order the right-pointing button goes back.
    commands_->action(C::ShowMangaStyle)->trigger();
    EXPECT_EQ(record("pageMode").toInt(), 2);
    // The window is still on the last page, where next was disabled a moment ago; with the
    // direction reversed the same button has somewhere to go.
    EXPECT_TRUE(next->isEnabled());
    next->trigger();
    // The exact target depends on whether the cover stands alone, which SetUp leaves unset: pairs
    // from index 1 lead from 9 to 7, pairs from index 0 lead from the spread at 8 to 6.
    EXPECT_LT(*window_->pageList()->selectionIndex(), 9);
}

TEST_F(WindowCommandsTest, GotoFieldFollowsTheCurrentPage) {
    // The item set is replaced first, so that the toolbar holds the page field when it is fetched.
    commands_->toolbar()->setItemIdentifiers({ComicDocumentToolbar::kGotoPageView});
    QLineEdit* field = commands_->toolbar()->gotoPageField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    window_->doGoToNextPage(nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("2"));
    field->setText(QStringLiteral("10"));
    // Setting the text of a line edit does not count as pressing Return, so the command is called
    // directly with the field as its sender. The field counts from one: 10 becomes index 9.
    commands_->doTBGotoPage(field);
    EXPECT_EQ(window_->pageList()->selectionIndex(), 9);
    field->setText(QStringLiteral("11"));
    commands_->doTBGotoPage(field);
    // Page 11 does not exist, so the field is put back to the current page instead of keeping the
    // rejected number.
    EXPECT_EQ(field->text(), QStringLiteral("10"));
}

TEST_F(WindowCommandsTest, ZoomWorksOnTheComicsReadingState) {
    commands_->action(C::DisplayActualSize)->trigger();
    EXPECT_EQ(record("scaleMode").toInt(), 0);
    EXPECT_TRUE(commands_->action(C::ZoomIn)->isEnabled());
    commands_->action(C::ZoomIn)->trigger();
    // Compared as floats with a tolerance, since 1.3 has no exact binary form. The field and the
    // title show the same factor times 100.
    EXPECT_FLOAT_EQ(record("scaleFactor").toFloat(), 1.3f);
    EXPECT_EQ(commands_->toolbar()->scaleFactorField()->text(), QStringLiteral("130"));
    EXPECT_TRUE(window_->window()->windowTitle().contains(QStringLiteral("(130%)")))
        << window_->window()->windowTitle().toStdString();
}

TEST_F(WindowCommandsTest, CanvasMenuHoldsTheComicsBookmarks) {
    // The caller owns the returned menu, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(commands_->canvasContextualMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* bookmarks = menu->actions().first();
    ASSERT_NE(bookmarks->menu(), nullptr);
    EXPECT_EQ(bookmarks->text(), QStringLiteral("Bookmarks"));
    // Asserted, not just expected, because first() below needs a non-empty list.
    ASSERT_EQ(bookmarks->menu()->actions().size(), 1);
    EXPECT_EQ(bookmarks->menu()->actions().first()->text(), QStringLiteral("No bookmarks"));
    EXPECT_FALSE(bookmarks->menu()->actions().first()->isEnabled());
}

TEST_F(WindowCommandsTest, ItemsOfCommandsNobodyPerformsAreOff) {
    // The image panels answer their items; nothing shows comic info here.
    QAction* colours = commands_->toolbar()->itemAction(ComicDocumentToolbar::kShowColors);
    EXPECT_TRUE(colours->isEnabled());
    QAction* comicInfo = commands_->action(C::ShowComicInfoPanel);
    commands_->validateAll();
    EXPECT_FALSE(comicInfo->isEnabled());
    // perform reports false when no handler takes the command.
    EXPECT_FALSE(commands_->perform(C::ShowComicInfoPanel));

    int shown = 0;
    // The handler holds a reference to the local counter, so the command must not run once the
    // test body has returned.
    commands_->setCommandHandler(C::ShowComicInfoPanel, [&](QObject*) { ++shown; });
    commands_->validateAll();
    EXPECT_TRUE(comicInfo->isEnabled());
    // A disabled QAction ignores trigger(), so the count also proves that the item was really
    // enabled.
    comicInfo->trigger();
    EXPECT_EQ(shown, 1);
}

}  // namespace
