// labels: librarywindow
#include <gtest/gtest.h>

#include <functional>

#include "TableFixtures.h"
#include "library/ManualGroup.h"
#include "librarywindow/logic/ComicDisplayOrders.h"
#include "platform/ManagedObjectContext.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// A reading list of the comics A..E, numbered 1..5 (or as a case says).
struct Fixture {
    Fixture() {
        for (const char* title : {"A", "B", "C", "D", "E"}) comics << library.comic(title);
        list = library.readingList("List", comics);
    }
    ManagedObject* comic(char title) { return comics[title - 'A']; }
    QList<ManagedObject*> pick(const char* titles) {
        QList<ManagedObject*> picked;
        for (const char* t = titles; *t; ++t) picked << comic(*t);
        return picked;
    }
    // The list's titles in member order, each with its number: "C1 A2 ...".
    QString members() {
        QStringList out;
        for (ManagedObject* m : ComicDisplayOrders::orderedMembers(list))
            out << m->objectForKey("comicBook")->valueForKey("title").toString() +
                       m->valueForKey("displayOrder").toString();
        return out.join(' ');
    }
    QString comicNumbers(const char* titles) {
        QStringList out;
        for (ManagedObject* c : pick(titles)) out << c->valueForKey("displayOrder").toString();
        return out.join(' ');
    }
    void setMemberNumbers(const QList<int>& numbers) {
        for (int i = 0; i < numbers.size(); ++i)
            list->memberForComicBook(comics[i])->setValueForKey("displayOrder", numbers[i]);
    }

    test::ListsLibrary library;
    QList<ManagedObject*> comics;
    ManualGroup* list = nullptr;
};

struct OrderCase {
    const char* name;
    QList<int> numbers;  // the members' numbers before, A..E
    std::function<void(Fixture&)> act;
    const char* members;  // afterwards, in member order
    const char* shownTitles;
    const char* shownNumbers;  // the comics' own values afterwards
};

class DisplayOrderCases : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DisplayOrderCases, ListStaysNumberedOneToN) {
    const OrderCase& c = GetParam();
    Fixture f;
    if (!c.numbers.isEmpty()) f.setMemberNumbers(c.numbers);
    c.act(f);
    EXPECT_EQ(f.members(), c.members);
    EXPECT_EQ(f.comicNumbers(c.shownTitles), c.shownNumbers);
}

using O = ComicDisplayOrders;

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayOrderCases,
    ::testing::Values(
        OrderCase{"DragWithoutFilter", {},
                  [](Fixture& f) { O::updateDisplayOrderForGroupFromComics(f.list, f.pick("CABDE")); },
                  "C1 A2 B3 D4 E5", "CABDE", "1 2 3 4 5"},
        // A filter shows A, C and E (places 1, 3, 5); they are dragged into E, A, C.
        OrderCase{"DragWithFilterKeepsHiddenMembersInPlace", {},
                  [](Fixture& f) { O::updateDisplayOrderForGroupFromComics(f.list, f.pick("EAC")); },
                  "E1 B2 A3 D4 C5", "EAC", "1 3 5"},
        OrderCase{"DamagedNumberingIsRepaired", {1, 1, 4, 9, 9},
                  [](Fixture& f) { O::updateDisplayOrderForGroupFromComics(f.list, f.pick("BA")); },
                  "B1 A2 C3 D4 E5", "BA", "1 2"},
        OrderCase{"ComicsOfNoMemberAreIgnored", {},
                  [](Fixture& f) {
                      ManagedObject* stranger = f.library.comic("Z");
                      O::updateDisplayOrderForGroupFromComics(f.list, {stranger, f.comic('B'), f.comic('A')});
                      EXPECT_TRUE(stranger->valueForKey("displayOrder").isNull());
                  },
                  "B1 A2 C3 D4 E5", "BA", "1 2"},
        // The members 2 and 4 removed; the remaining numbers close up.
        OrderCase{"GapsCloseAfterRemoval", {},
                  [](Fixture& f) {
                      for (char t : {'B', 'D'}) f.library.context().deleteObject(f.list->memberForComicBook(f.comic(t)));
                      f.library.context().processPendingChanges();
                      O::updateDisplayOrderForGroupWithOrder(f.list, {1, 3, 5});
                  },
                  "A1 C2 E3", "", ""},
        OrderCase{"ValuesMissingFromTheOrderComeAfter", {},
                  [](Fixture& f) { O::updateDisplayOrderForGroupWithOrder(f.list, {5, 1, 5}); },
                  "E1 A2 B3 C4 D5", "", ""},
        OrderCase{"RepeatedValuesGetTheirOwnNumbers", {2, 2, 3, 3, 3},
                  [](Fixture& f) { O::updateDisplayOrderForGroupWithOrder(f.list, {3, 2}); },
                  "C1 D2 E3 A4 B5", "", ""},
        OrderCase{"ReverseWithoutFilter", {},
                  [](Fixture& f) { O::reverseDisplayOrderForGroup(f.list, f.pick("ABCDE")); },
                  "E1 D2 C3 B4 A5", "ABCDE", "5 4 3 2 1"},
        // Only A, C and E are shown: they reverse within their places, and
        // no member gets zero or a negative number.
        OrderCase{"ReverseWithFilter", {},
                  [](Fixture& f) { O::reverseDisplayOrderForGroup(f.list, f.pick("ACE")); },
                  "E1 B2 C3 D4 A5", "ACE", "5 3 1"},
        OrderCase{"ReverseOfADamagedNumbering", {7, 7, 0, -3, 12},
                  [](Fixture& f) { O::reverseDisplayOrderForGroup(f.list, f.pick("DCABE")); },
                  "E1 B2 A3 C4 D5", "ABCDE", "3 2 4 5 1"},
        OrderCase{"IncreasingTouchesComicsOnly", {},
                  [](Fixture& f) { O::setIncreasingDisplayOrderForComics(f.pick("EC")); },
                  "A1 B2 C3 D4 E5", "EC", "1 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComicDisplayOrders, DropMovesTheDraggedComicsAsOneBlock) {
    Fixture f;
    // Rows A B C D E plus F G; B, D and F are dragged and dropped above row 5
    // (F), two of them above it: the block goes in at index 3.
    ManagedObject* F = f.library.comic("F");
    ManagedObject* G = f.library.comic("G");
    const QList<ManagedObject*> arranged = f.pick("ABCDE") + QList<ManagedObject*>{F, G};
    const QList<ManagedObject*> after = ComicDisplayOrders::comicsAfterDrop(arranged, {f.comic('B'), f.comic('D'), F}, 5);
    const QList<ManagedObject*> expected{f.comic('A'), f.comic('C'), f.comic('E'), f.comic('B'), f.comic('D'), F, G};
    EXPECT_EQ(after, expected);

    // At the ends, and with comics that are not shown.
    ManagedObject* stranger = f.library.comic("Z");
    EXPECT_EQ(ComicDisplayOrders::comicsAfterDrop(f.pick("ABC"), {f.comic('C'), stranger}, 0), f.pick("CAB"));
    EXPECT_EQ(ComicDisplayOrders::comicsAfterDrop(f.pick("ABC"), f.pick("A"), 99), f.pick("BCA"));
    EXPECT_EQ(ComicDisplayOrders::comicsAfterDrop(f.pick("ABC"), {}, 1), f.pick("ABC"));

    // Renumbered after the drop: 1..n in the new order.
    ComicDisplayOrders::updateDisplayOrderForGroupFromComics(
        f.list, ComicDisplayOrders::comicsAfterDrop(f.pick("ABCDE"), f.pick("BD"), 5));
    EXPECT_EQ(f.members(), "A1 C2 E3 B4 D5");
}

TEST(ComicDisplayOrders, RenumberingThatChangesNothingRecordsNothing) {
    Fixture f;
    f.library.context().save();
    O::updateDisplayOrderForGroupFromComics(f.list, f.pick("ABCDE"));
    O::updateDisplayOrderForGroupWithOrder(f.list, {1, 2, 3, 4, 5});
    EXPECT_FALSE(f.library.context().hasChanges());
}

}  // namespace
}  // namespace vlm
