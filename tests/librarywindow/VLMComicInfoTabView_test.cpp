// labels: editors
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "librarywindow/views/VLMComicInfoTabView.h"

namespace vlm {
namespace {

// With three tabs the index wraps at both ends: right from 2 gives 0, left from 0 gives 2.
TEST(VLMComicInfoTabView, BracketKeysStepThroughTheTabsAndWrap) {
    VLMComicInfoTabView tabs;
    // addTab hands the field to the tab view, so nothing here deletes it.
    auto* field = new QLineEdit;
    tabs.addTab(field, "Info");
    tabs.addTab(new QWidget, "Credits");
    tabs.addTab(new QWidget, "Tags");
    const struct {
        const char* name;
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {"next", 0, Qt::Key_BracketRight, 1},
        {"next from the last wraps", 2, Qt::Key_BracketRight, 0},
        {"previous", 2, Qt::Key_BracketLeft, 1},
        {"previous from the first wraps", 0, Qt::Key_BracketLeft, 2},
    };
    for (const auto& c : cases) {
        tabs.setCurrentIndex(c.from);
        QTest::keyClick(&tabs, c.key, Qt::ControlModifier);
        EXPECT_EQ(tabs.currentIndex(), c.to) << c.name;
    }
    // From a field inside a tab, too; other keys are left alone.
    tabs.setCurrentIndex(0);
    // The key goes to the line edit this time, so the step must work although a child widget
    // receives it first.
    QTest::keyClick(field, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(tabs.currentIndex(), 1);
    tabs.setCurrentIndex(0);
    // A stock QTabWidget would step on Ctrl+Tab; here the index has to stay at 0.
    QTest::keyClick(&tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs.currentIndex(), 0);
}

}  // namespace
}  // namespace vlm
