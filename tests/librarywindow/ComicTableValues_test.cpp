// labels: librarywindow
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "librarywindow/logic/ComicTableValues.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Checks the conversions between stored values and what a comic table shows: titles, dates and the
// order of names. Values of the wrong type give no text instead of an error.
TEST(ComicTableValues, TitleFormatter) {
    EXPECT_EQ(MyTitleStringFormatter::objectValueForString(""), "Unknown Title");
    // Only a truly empty title is replaced; a single blank is kept.
    EXPECT_EQ(MyTitleStringFormatter::objectValueForString(" "), " ");
    EXPECT_EQ(MyTitleStringFormatter::objectValueForString("Saga"), "Saga");
    EXPECT_EQ(MyTitleStringFormatter::stringForObjectValue(QString("Saga")), "Saga");
    // A number is refused, although QVariant could turn 12 into text.
    EXPECT_EQ(MyTitleStringFormatter::stringForObjectValue(12), std::nullopt);
    EXPECT_EQ(MyTitleStringFormatter::stringForObjectValue(QVariant()), std::nullopt);
}

TEST(ComicTableValues, DateFormatters) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local(QDate(2011, 3, 17), QTime(14, 30));
    // The expected text is built with the same locale, so the test does not depend on its exact
    // format.
    EXPECT_EQ(ComicDateFormatters::shortDateAndTime(local, english),
              english.toString(QDate(2011, 3, 17), QLocale::ShortFormat) + " " +
                  english.toString(QTime(14, 30), QLocale::ShortFormat));
    // A publishing date is stored as the 2nd of its month at midnight UTC;
    // shown in UTC it never slips into the month before.
    const QDateTime published(QDate(1987, 3, 2), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(ComicDateFormatters::monthAndYear(published, english), "Mar 1987");
    // Half past midnight UTC on 1 March is still February in zones to the west; converting to
    // local time there would show "Feb 1987".
    EXPECT_EQ(ComicDateFormatters::monthAndYear(QDateTime(QDate(1987, 3, 1), QTime(0, 30), QTimeZone::utc()), english),
              "Mar 1987");
    // A string that looks like a date is not parsed.
    for (const QVariant& none : {QVariant(), QVariant(QDateTime()), QVariant(QString("2011-03-17"))}) {
        EXPECT_EQ(ComicDateFormatters::shortDateAndTime(none, english), "");
        EXPECT_EQ(ComicDateFormatters::monthAndYear(none, english), "");
    }
}

TEST(ComicTableValues, KeptSorters) {
    QVariantList words{QString("noir"), QString("action"), QString("drama")};
    SortDescriptor::sort(words, {ComicTableSorters::selfSorter()});
    EXPECT_EQ(words, (QVariantList{QString("action"), QString("drama"), QString("noir")}));
    QVariantList named{QVariantMap{{"name", "b"}}, QVariantMap{{"name", "a"}}};
    SortDescriptor::sort(named, {ComicTableSorters::nameSortDescriptor()});
    EXPECT_EQ(named.first().toMap().value("name").toString(), "a");
    // Equal addresses mean one shared descriptor, not a new one per call.
    EXPECT_EQ(&ComicTableSorters::selfSorter(), &ComicTableSorters::selfSorter());
}

}  // namespace
}  // namespace vlm
