// labels: librarywindow
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TableFixtures.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBookUtils.h"
#include "librarywindow/logic/DelayedCellEdit.h"
#include "platform/ManagedObject.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// `arranged` plays the rows the table currently shows; a test reorders or shortens it to imitate a
// sort or a filter during the delay.
struct Fixture {
    Fixture() {
        for (const char* title : {"A", "B", "C"}) arranged << library.comic(title);
    }
    // The function reads `arranged` when it is called, not when it is made, so it sees later
    // changes. It holds a pointer to the fixture and must not outlive it.
    std::function<bool(ManagedObject*)> shown() {
        return [this](ManagedObject* c) { return arranged.contains(c); };
    }
    test::ListsLibrary library;
    QTemporaryDir files;
    QList<ManagedObject*> arranged;
    DelayedCellEdit edit;
    std::function<bool(ManagedObject*)> editable = [](ManagedObject*) { return true; };
};

// The edit has to remember the comic and not the row. After the new order C, A, B, row 1 holds A,
// and an edit kept by row would change the wrong comic.
TEST(DelayedCellEdit, EditsTheClickedComicAfterARearrangement) {
    Fixture f;
    ManagedObject* b = f.arranged[1];
    EXPECT_TRUE(f.edit.mouseDownOnSelectedRow(b, "title", 1, true));
    // Re-sorted while the delay runs: row 1 now holds another comic.
    f.arranged = {f.arranged[2], f.arranged[0], b};
    const auto target = f.edit.delayElapsed(f.shown(), f.editable);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->comic, b);
    EXPECT_EQ(target->column, "title");
    EXPECT_EQ(f.arranged.indexOf(target->comic), 2);
}

// Some cases are refused at the click (column, click count, selection), others only once the delay
// is over (filtered out, not editable). All are judged by the outcome of delayElapsed(), and all
// must leave the state at None.
TEST(DelayedCellEdit, WhatSchedulesAndWhatDropsTheEdit) {
    const struct {
        const char* name;
        const char* column;
        int clickCount;
        bool onlySelected;
        bool filteredOut;  // the comic leaves the shown comics during the delay
        bool canEdit;
        bool cancelled;    // a drag or keypad Enter during the delay
        bool edits;
    } cases[] = {
        {"title", "title", 1, true, false, true, false, true},
        {"volume", "volume", 1, true, false, true, false, true},
        {"issue", "issueLabel", 1, true, false, true, false, true},
        {"another column", "series", 1, true, false, true, false, false},
        {"several selected", "title", 1, false, false, true, false, false},
        {"double click", "title", 2, true, false, true, false, false},
        {"filtered out", "title", 1, true, true, true, false, false},
        {"file cannot take metadata", "title", 1, true, false, false, false, false},
        {"drag", "title", 1, true, false, true, true, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        ManagedObject* a = f.arranged[0];
        // The return value is left unread here, since a click may be accepted and its edit still
        // dropped later.
        f.edit.mouseDownOnSelectedRow(a, c.column, c.clickCount, c.onlySelected);
        if (c.filteredOut) f.arranged.removeOne(a);
        if (c.cancelled) f.edit.cancel();
        int asked = 0;
        // Counts the calls and answers with the case's value. The question may be asked once at
        // most, and not at all when the edit has already been dropped.
        const auto target = f.edit.delayElapsed(f.shown(), [&](ManagedObject*) { return ++asked, c.canEdit; });
        EXPECT_EQ(target.has_value(), c.edits) << c.name;
        EXPECT_EQ(f.edit.state(), DelayedCellEdit::State::None) << c.name;
        EXPECT_LE(asked, 1) << c.name;
    }
}

// A double click arrives as a first press with count 1, which schedules the edit, and a second
// with count 2, which must take it back.
TEST(DelayedCellEdit, ASecondClickCancelsTheScheduledEdit) {
    Fixture f;
    f.edit.mouseDownOnSelectedRow(f.arranged[0], "title", 1, true);
    f.edit.mouseDownOnSelectedRow(f.arranged[0], "title", 2, true);
    EXPECT_EQ(f.edit.state(), DelayedCellEdit::State::None);
    EXPECT_FALSE(f.edit.delayElapsed(f.shown(), f.editable).has_value());
}

// Null and an empty string are the same, but null and 0 are not. A number against a string
// compares by value, so 3 equals "3.0"; two strings compare as text, so "07" differs from "7" and
// case counts.
TEST(DelayedCellEdit, ValuesCompare) {
    const struct {
        QVariant a, b;
        bool same;
    } cases[] = {
        {QString("Saga"), QString("Saga"), true}, {QString("Saga"), QString("saga"), false},
        {QVariant(), QString(""), true},          {3, QString("3"), true},
        {3, QString("3.0"), true},                {3, QString("4"), false},
        {QString("07"), QString("7"), false},     {QVariant(), 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(DelayedCellEdit::sameValue(c.a, c.b), c.same) << c.a.toString().toStdString();
}

// What the table does when an editor closes: store, and stamp and sync only
// a changed value.
void finish(DelayedCellEdit& edit, const QVariant& committed) {
    const auto outcome = edit.endEditing(committed);
    ASSERT_TRUE(outcome.has_value());
    if (!outcome->changed) return;
    outcome->comic->setValueForKey(outcome->column, committed);
    DelayedCellEdit::stampAndSync(outcome->comic);
}

TEST(DelayedCellEdit, OnlyAChangedValueIsStampedAndWrittenIntoTheFile) {
    Fixture f;
    const QString path = f.files.filePath("Saga.cbz");
    ASSERT_TRUE(test::writeZipComic(path));
    ManagedObject* comic = test::comicWithFile(f.library, "Saga", path);
    // A function and not a stored value, because the record is asked for before and after the edit
    // that writes it.
    const auto record = [&] { return ZEPHArchiveManager::defaultManager().archiveFromPath(path)->metadata(); };

    // Delayed edit, nothing changed: neither stamp nor file.
    ASSERT_TRUE(f.edit.mouseDownOnSelectedRow(comic, "title", 1, true));
    // The comic was not among the arranged ones; without this line shown() would refuse it and the
    // delayed edit would be dropped.
    f.arranged << comic;
    ASSERT_TRUE(f.edit.delayElapsed(f.shown(), f.editable).has_value());
    // The third argument is the value the editor opens with; endEditing() compares the committed
    // one with it.
    f.edit.beginEditing(comic, "title", QString("Saga"));
    finish(f.edit, QString("Saga"));
    EXPECT_TRUE(comic->valueForKey("lastModifiedMetadata").isNull());
    EXPECT_FALSE(record().has_value());

    // Begun with keypad Enter and changed: stamped and written.
    f.edit.beginEditing(comic, "title", QString("Saga"));
    finish(f.edit, QString("Saga Volume One"));
    EXPECT_FALSE(comic->valueForKey("lastModifiedMetadata").isNull());
    ASSERT_TRUE(record().has_value());
    EXPECT_TRUE(record()->contains("Saga Volume One"));

    // An editor left with Escape ends the edit without a value.
    f.edit.beginEditing(comic, "volume", 3);
    f.edit.abandonEditing();
    // 4 differs from the opening value 3, yet nothing comes back, because abandoning has already
    // ended the edit.
    EXPECT_EQ(f.edit.endEditing(4), std::nullopt);
}

}  // namespace
}  // namespace vlm
