// labels: editors
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "librarywindow/views/ZEPHDoubleArrowPopUpButton.h"

namespace vlm {
namespace {

// Drives a pop-up button attached to a line edit and checks that a name picked from the menu and a
// name typed into the field each emit their own signal, while setting the title or finishing an
// edit without a change emits neither.
TEST(ZEPHDoubleArrowPopUpButton, ReportsANameChosenOrTypedAndNothingElse) {
    QLineEdit field;
    ZEPHDoubleArrowPopUpButton chooser(&field);
    int asked = 0;
    chooser.setNamesSource([&] {
        ++asked;
        return QStringList{"Horror", "Noir"};
    });
    QSignalSpy chosen(&chooser, &ZEPHDoubleArrowPopUpButton::valueChosen);
    QSignalSpy entered(&chooser, &ZEPHDoubleArrowPopUpButton::valueEntered);

    chooser.synchronizeTitle("Noir");
    EXPECT_EQ(field.text(), "Noir");
    QMenu* menu = chooser.menu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(asked, 1) << "the names are read when the menu opens";
    menu->actions()[0]->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "Horror");
    EXPECT_EQ(field.text(), "Horror");

    // Leaving the field unchanged reports nothing; a typed name is reported.
    emit field.editingFinished();
    // Horror was put there by the menu choice, so finishing with it still in place is no new
    // entry.
    EXPECT_EQ(entered.size(), 0);
    field.clear();
    QTest::keyClicks(&field, "Pulp");
    emit field.editingFinished();
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered[0][0].toString(), "Pulp");
}

}  // namespace
}  // namespace vlm
