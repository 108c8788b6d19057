// labels: lists
// The editor's rows while they are edited: the last row stays, read-only
// rows only go, attribute and operator changes keep what still applies.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "librarywindow/logic/RuleEditorModel.h"

namespace vlm {
namespace {

// Edits the rows of a RuleEditorModel and compares the predicate they print as. A new model
// already holds one default rule, so several tests work on row 0 without calling load. Edits
// report success as a bool, and a refused edit must leave the rows as they were. The predicate is
// built from the rows on request, so it shows the effect of the edits made before it.
PredicatePtr parsed(const char* format, const QVariantList& args = {}) { return Predicate::parse(format, args); }

TEST(RuleEditorModel, TheLastRowCannotBeRemoved) {
    RuleEditorModel model;
    // The OR is what makes matchAll false; each side becomes a row of its own.
    model.load(parsed("title LIKE[c] \"a\" OR title LIKE[c] \"b\""));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.matchAll());
    EXPECT_TRUE(model.removeRow(0));
    EXPECT_FALSE(model.canRemoveRow(0));
    EXPECT_FALSE(model.removeRow(0));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.predicate()->format(), "title LIKE[c] \"b\"") << "a one-row compound prints as its row";
}

TEST(RuleEditorModel, NewRowsAreTitleContainsAfterTheGivenRow) {
    RuleEditorModel model;
    QSignalSpy rows(&model, &RuleEditorModel::rowsChanged);
    // insertRow returns the index of the new row: after row 0 gives 1, and -1 puts the row at the
    // top and gives 0. The default rule, first at 0, thus ends at 1 between the two new ones.
    EXPECT_EQ(model.insertRow(0), 1);
    EXPECT_EQ(model.insertRow(-1), 0);
    EXPECT_EQ(rows.count(), 2);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.row(0).op.toStdString(), "contains");
    EXPECT_EQ(model.row(1).op.toStdString(), "is") << "the default rule";
    EXPECT_EQ(model.row(2).op.toStdString(), "contains");
}

TEST(RuleEditorModel, ReadOnlyRowsOnlyGo) {
    RuleEditorModel model;
    // LIKE without [c] is case-sensitive, which no editor operator expresses, so this row is kept
    // read-only while volume == 3 stays editable.
    model.load(parsed("title LIKE \"Bat*\" AND volume == 3"));
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_TRUE(model.row(0).isReadOnly());
    EXPECT_FALSE(model.setAttribute(0, "volume"));
    EXPECT_FALSE(model.setOperator(0, "is"));
    EXPECT_FALSE(model.setValue(0, "string1", "x"));
    EXPECT_TRUE(model.removeRow(0));
    EXPECT_EQ(model.predicate()->format(), "volume == 3");
}

TEST(RuleEditorModel, AttributeAndOperatorChangesKeepWhatStillApplies) {
    struct Step {
        const char* name;
        // Returns true when the step went as expected, so the steps that must be refused negate
        // the model's answer.
        std::function<bool(RuleEditorModel&)> edit;
        const char* predicate;  // of row 0 afterwards
    };
    RuleEditorModel model;
    // The default operator is "is", so the text is saved without stars until a step chooses
    // "contains".
    model.setValue(0, "string1", "bat");
    // The steps run in order on one model, so each expected predicate builds on the ones before,
    // and inserting or moving a step changes those after it. The 7 typed for volume is carried on:
    // as a range it gives {7, 0}, as a rating the bounds are put in order as 0 to 7, and as a size
    // it means 7 * 1048576 = 7340032 bytes.
    const Step steps[] = {
        {"text to text keeps operator and text", [](RuleEditorModel& m) { return m.setAttribute(0, "series.name"); },
         "series.name LIKE[c] \"bat\""},
        {"to-many gets ANY", [](RuleEditorModel& m) { return m.setAttribute(0, "tags.name"); },
         "ANY tags.name LIKE[c] \"bat\""},
        {"operator change keeps text", [](RuleEditorModel& m) { return m.setOperator(0, "contains"); },
         "ANY tags.name LIKE[c] \"*bat*\""},
        {"language has only is", [](RuleEditorModel& m) { return m.setAttribute(0, "language.name"); },
         "language.name LIKE[c] \"\""},
        {"number starts at 0", [](RuleEditorModel& m) { return m.setAttribute(0, "volume"); }, "volume == 0"},
        {"value", [](RuleEditorModel& m) { return m.setValue(0, "number1", 7); }, "volume == 7"},
        {"range keeps the first number", [](RuleEditorModel& m) { return m.setOperator(0, "isInTheRange"); },
         "volume BETWEEN {7, 0}"},
        {"rating takes the numbers over", [](RuleEditorModel& m) { return m.setAttribute(0, "rating"); },
         "rating >= 0 AND rating <= 7"},
        {"size in megabytes", [](RuleEditorModel& m) { return m.setAttribute(0, "archiveSize"); },
         "archiveSize BETWEEN {7340032, 0}"},
        {"1.5 MB", [](RuleEditorModel& m) { return m.setValue(0, "number2", 1.5); }, "archiveSize BETWEEN {7340032, 1572864}"},
        {"no such key", [](RuleEditorModel& m) { return !m.setValue(0, "string1", "x"); },
         "archiveSize BETWEEN {7340032, 1572864}"},
        {"unknown attribute", [](RuleEditorModel& m) { return !m.setAttribute(0, "colour"); },
         "archiveSize BETWEEN {7340032, 1572864}"},
        {"last weeks", [](RuleEditorModel& m) { return m.setAttribute(0, "dateAdded") && m.setOperator(0, "isInTheLast"); },
         nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.edit(model));
        // An "in the last" range depends on the current time, so that step has no fixed text; its
        // parameters are checked after the loop.
        if (!step.predicate) continue;
        const PredicatePtr p = model.row(0).predicate();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->format().toStdString(), step.predicate);
    }
    // No step sets these two, so they are the values the operator starts with.
    EXPECT_EQ(model.row(0).params.value("last1").toInt(), 2);
    EXPECT_EQ(model.row(0).params.value("last2").toInt(), 1);
}

TEST(RuleEditorModel, AMissingValueMakesTheRowIncomplete) {
    RuleEditorModel model;
    // Row 0 stays a complete default rule, so the reported index must be 1 and not simply the
    // first row.
    model.insertRow(0);
    model.setAttribute(1, "volume");
    // An invalid QVariant is what a cleared number field reports.
    model.setValue(1, "number1", QVariant());
    int failed = -1;
    EXPECT_FALSE(model.predicate(&failed));
    EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace vlm
