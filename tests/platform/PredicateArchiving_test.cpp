// labels: store platform
#include "platform/Archiver.h"
#include "platform/KeyValue.h"
#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

using namespace vlm;

namespace {

// Archives and restores a predicate. Null means that one of the steps failed, with the reason in
// error, or that the restored value was no predicate.
PredicatePtr roundTrip(const PredicatePtr& p, Error* error = nullptr) {
    const auto data = KeyedArchiver::archivedData(QVariant::fromValue(p), error);
    if (!data) return nullptr;
    const auto back = KeyedArchiver::unarchiveObject(*data, error);
    if (!back) return nullptr;
    return back->value<PredicatePtr>();
}

}  // namespace

// Runs formats with compounds, negation, ranges, null tests, dates and SELF through an archive and
// compares the text form before and after. The pointers themselves differ, so comparing them would
// say nothing.
TEST(PredicateArchiving, KeepsEveryKindOfPredicate) {
    const QDateTime date(QDate(2012, 3, 1), QTime(0, 0), QTimeZone::utc());
    const std::vector<std::pair<const char*, QVariantList>> cases = {
        {"TRUEPREDICATE", {}},
        {"FALSEPREDICATE", {}},
        {"(comments contains[c] %@) OR (ANY credits.person LIKE[c] %@) OR (title contains[c] %@)", {"a", "*a*", "a"}},
        {"NOT (ANY tags.name LIKE[c] %@)", {"manga"}},
        {"datePublished BETWEEN %@", {QVariant(QVariantList{date, date.addMonths(1).addSecs(-1)})}},
        {"(issueLabel != NULL) AND (issue == %@)", {qint64(0)}},
        {"archiveSize > %@", {qint64(3145728000)}},
        {"rating >= 2.5 AND rating <= 4", {}},
        {"ANY manualGroupMembers.comicBook == SELF", {}},
        {"title = ''", {}},
    };
    for (const auto& [format, args] : cases) {
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(format), args);
        ASSERT_TRUE(p) << format;
        Error error;
        const PredicatePtr back = roundTrip(p, &error);
        ASSERT_TRUE(back) << format << ": " << error.describe().toStdString();
        EXPECT_EQ(back->format(), p->format());
    }
    // The smart-list editor's default rule keeps its one-element compound.
    const PredicatePtr rule = roundTrip(Predicate::andPredicate({Predicate::parse("title = ''")}));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->kind(), Predicate::Kind::Compound);
    EXPECT_EQ(rule->subpredicates().size(), 1);
    EXPECT_EQ(KeyedArchiver::rootClassName(*KeyedArchiver::archivedData(QVariant::fromValue(rule))), "Predicate");
}

// Damages an archive in one field at a time. A missing optional field falls back to its default,
// while an unknown operator or a missing key path makes the whole restore fail.
TEST(PredicateArchiving, RefusesDamagedFields) {
    const auto data = KeyedArchiver::archivedData(
        QVariant::fromValue(Predicate::parse("ANY tags.name LIKE[c] %@", {"x"})));
    ASSERT_TRUE(data);
    // Same-length substitutions inside the stored fields.
    const std::vector<std::pair<QByteArray, QByteArray>> damage = {
        {"LIKE", "LIKX"},          // an operator this program does not know
        {"keyPath", "keyPatX"},    // the left side loses its key path
        {"options", "optionX"},    // harmless: options default to none
    };
    // The replacements have the length of the originals, so the archive's layout stays intact and
    // the restore gets as far as reading the fields.
    for (const auto& [from, to] : damage) {
        QByteArray bad = *data;
        // Makes sure the text is there at all; otherwise the replacement would change nothing and
        // the case would test an undamaged archive.
        ASSERT_GE(bad.indexOf(from), 0) << from.constData();
        bad.replace(from, to);
        Error error;
        const auto back = KeyedArchiver::unarchiveObject(bad, &error);
        if (from == "options") {
            ASSERT_TRUE(back);
            // The predicate was written with LIKE[c]. Without its options it comes back as plain
            // LIKE, so it now compares with regard to case.
            EXPECT_EQ(back->value<PredicatePtr>()->format(), "ANY tags.name LIKE \"x\"");
        } else {
            EXPECT_FALSE(back) << from.constData();
            EXPECT_FALSE(error.isNull());
        }
    }
    // Records cannot be stored: archiving fails instead of writing a reference.
    auto record = std::make_shared<KeyValueDictionary>();
    Error error;
    EXPECT_FALSE(KeyedArchiver::archivedData(
        QVariant::fromValue(Predicate::parse("ANY manualGroupMembers.group == %@", {objectValue(record)})), &error));
    EXPECT_FALSE(error.isNull());
}

// Uses the sequential Archiver where the tests above use the keyed one. The three descriptors
// cover a named selector, a descending order over a key path, and the defaults.
TEST(PredicateArchiving, KeepsSortDescriptorsInSequentialArchives) {
    const QVariantList order = {QVariant::fromValue(SortDescriptor("title", true, "compareNumerically:")),
                                QVariant::fromValue(SortDescriptor("series.name", false, "caseInsensitiveCompare:")),
                                QVariant::fromValue(SortDescriptor("volume"))};
    Error error;
    const auto data = Archiver::archivedData(order, &error);
    ASSERT_TRUE(data) << error.describe().toStdString();
    const auto back = Archiver::unarchiveObject(*data, &error);
    ASSERT_TRUE(back) << error.describe().toStdString();
    const QVariantList list = back->toList();
    ASSERT_EQ(list.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) EXPECT_EQ(list[i].value<SortDescriptor>(), order[i].value<SortDescriptor>());
    // Checked by name besides the comparison above, which would also hold if both sides had lost
    // the selector.
    EXPECT_EQ(list[0].value<SortDescriptor>().selectorName(), "compareNumerically:");
    EXPECT_FALSE(list[1].value<SortDescriptor>().ascending());
}
