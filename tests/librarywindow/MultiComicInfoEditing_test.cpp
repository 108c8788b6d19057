// labels: editors metadata
#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "EditorLibrary.h"
#include "library/ComicBookJSONExtensions.h"
#include "library/ComicBookUtils.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "librarywindow/logic/MultiComicInfoEditing.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/Predicate.h"
#include "platform/UndoManager.h"

namespace vlm {
namespace {

using test::EditorLibrary;
using test::utc;
namespace K = MultiComicKeys;

// A scripted session that tells when its window was closed.
struct ClosingSession : ScriptedProgressSession {
    // The session belongs to whoever takes the unique_ptr from the factory, so the flag lives
    // outside it and can still be read once the session is gone.
    explicit ClosingSession(bool* closed) : closed_(closed) {}
    void closeWindow() override {
        ScriptedProgressSession::closeWindow();
        *closed_ = true;
    }
    bool* closed_;
};

// Three folder comics c1, c2, c3 in the library window's order, the editor
// over them with a scripted progress session and prompter.
struct Selection {
    // Members are built in this order and destroyed in reverse. The library must exist before it
    // makes the comics, the prompter before the scope that takes its address, and the flags and
    // counters before the editor whose lambdas use them. The comics are plain pointers to objects
    // made by the library.
    EditorLibrary library;
    QList<ManagedObject*> comics{library.folderComic("c1"), library.folderComic("c2"), library.folderComic("c3")};
    ScriptedPrompter prompter;
    // The editor is not handed the prompter. Alerts raised during okay() reach it through this
    // scope, which is why the tests read them from `prompter`.
    ScopedPrompter scope{&prompter};
    bool sessionClosed = false;
    // Read when the factory lambda below runs, so a test has to set it before the editor asks for
    // its session.
    int pressAtRun = 0;  // 0: never
    int sorts = 0;
    // The first callback is only counted. The tests expect one call for each finished edit,
    // whether okay() applied something, found nothing ticked or was stopped halfway, or cancel()
    // was called. The second makes a new session each time it runs.
    MultiComicInfoEditing editor{{[this] { ++sorts; }, [this] {
                                      auto s = std::make_unique<ClosingSession>(&sessionClosed);
                                      if (pressAtRun) s->pressButtonAtRun(pressAtRun);
                                      return s;
                                  }}};

    // Hands over the list as it stands. A test that needs two or four comics changes `comics`
    // first, and gives them their values first too, because the template is worked out from them
    // here.
    void open() { editor.setComicsBeingEdited(comics); }
    // The person is a plain string on the Credit, while the role is a related object and is set
    // through its selfValue(). An empty role leaves that relation unset.
    ManagedObject* credit(ManagedObject* comic, const QString& person, const QString& role) {
        ManagedObject* c = library.context().insertNewObject("Credit");
        c->setValueForKey("person", person);
        if (!role.isEmpty()) c->setValueForKey("role", library.reference("Role", role)->selfValue());
        comic->addObject("credits", c);
        return c;
    }
    // Each call makes a new Tag record, even for a name already in use. Two comics tagged "kept"
    // hold two different objects, so tags can only be matched by name.
    ManagedObject* tag(ManagedObject* comic, const QString& name) {
        ManagedObject* t = library.context().insertNewObject("Tag");
        t->setValueForKey("name", name);
        comic->addObject("tags", t);
        return t;
    }
    QVariantList values(const QString& keyPath) const {
        QVariantList out;
        for (ManagedObject* comic : comics) out << comic->valueForKeyPath(keyPath);
        return out;
    }
};

// Sorting makes the result comparable with a fixed list, whatever order the relation hands its
// objects out in.
QStringList sortedNames(const ManagedObject* comic, const char* key, const char* name) {
    QStringList names;
    for (ManagedObject* r : comic->objectsForKey(key)) names << r->valueForKeyPath(name).toString();
    names.sort();
    return names;
}

// An unset value counts differently by its place. In {unset, A, A} the common value is A, since
// unset values ahead of the first title are passed over. In {A, unset, A} there is none, since an
// unset value after a title counts as a difference.
TEST(MultiComicInfoEditing, CommonValuesAreThoseEveryComicShares) {
    const struct {
        const char* name;
        QVariantList titles;
        QVariant common;
    } cases[] = {
        {"different", {"A", "B", "A"}, {}},
        {"the same", {"A", "A", "A"}, "A"},
        {"unset before the first", {{}, "A", "A"}, "A"},
        {"unset after the first", {"A", {}, "A"}, {}},
    };
    for (const auto& c : cases) {
        Selection s;
        // Folder comics start with their own name as title, so the empty value has to be written
        // as well to get a comic without one.
        for (int i = 0; i < 3; ++i) s.comics[i]->setValueForKey("title", c.titles[i]);
        EXPECT_EQ(MultiComicInfoEditing::commonValueForKey("title", s.comics), c.common) << c.name;
    }
}

TEST(MultiComicInfoEditing, CommonTagsAndCreditsMatchSetForSet) {
    Selection s;
    s.comics.removeLast();
    // The two comics get the same names in opposite order and as separate records, so they match
    // only if the comparison is by name and ignores order.
    s.tag(s.comics[0], "a");
    s.tag(s.comics[0], "b");
    s.tag(s.comics[1], "b");
    s.tag(s.comics[1], "a");
    s.credit(s.comics[0], "X", "Writer");
    s.credit(s.comics[1], "Y", "Writer");
    s.open();
    QStringList tags;
    for (const QVariant& t : s.editor.templateComic().valueForKey("tags").toList())
        tags << objectFromValue(t)->valueForKey("name").toString();
    tags.sort();
    EXPECT_EQ(tags, (QStringList{"a", "b"}));
    // The shared tags are all in the template, so replacing is the right start: a tag removed in
    // the editor then goes from each comic. The credits differ, so the template shows none of
    // them, and a flag switched on would make an apply wipe credits the user never saw listed.
    EXPECT_TRUE(s.editor.autoFill().valueForKey(K::deleteExistingTagsFlag).toBool());
    EXPECT_TRUE(s.editor.templateComic().valueForKey("credits").toList().isEmpty()) << "X and Y differ";
    EXPECT_FALSE(s.editor.autoFill().valueForKey(K::deleteExistingCreditsFlag).toBool());

    Selection three;
    three.tag(three.comics[0], "a");
    three.tag(three.comics[1], "a");
    three.tag(three.comics[1], "b");
    EXPECT_FALSE(MultiComicInfoEditing::commonTagNames(three.comics)) << "{a} and {a, b}";
    for (int i = 0; i < 2; ++i) three.credit(three.comics[i], "X", "Writer");
    // A credit is compared as a pair of person and role, so X as Artist does not match X as
    // Writer. This one comic is enough to leave no common credits, and taking it out below brings
    // {X, Writer} back.
    three.credit(three.comics[2], "X", "Artist");
    EXPECT_FALSE(MultiComicInfoEditing::commonCredits(three.comics)) << "only the first two match";
    three.comics.removeLast();
    const auto common = MultiComicInfoEditing::commonCredits(three.comics);
    // Stops the test before the optional is dereferenced on the next line.
    ASSERT_TRUE(common);
    EXPECT_EQ(*common, (QList<MultiComicInfoEditing::CreditPair>{{"X", "Writer"}}));
}

TEST(MultiComicInfoEditing, TheTemplateIsNoRecordAndTicksOnlyWhatTheUserChanges) {
    Selection s;
    for (ManagedObject* comic : s.comics) {
        comic->setValueForKey("series", s.library.reference("Series", "Northwind")->selfValue());
        s.tag(comic, "shared");
        s.credit(comic, "Ann", "Writer");
    }
    // The preparation is saved, and the undo manager attached only afterwards, so that
    // hasChanges() and canUndo() below speak of the editor alone.
    ASSERT_TRUE(s.library.context().save());
    auto undo = std::make_shared<UndoManager>();
    s.library.context().setUndoManager(undo);
    s.open();
    KeyValueDictionary& t = s.editor.templateComic();
    EXPECT_EQ(t.valueForKeyPath("series.name").toString(), "Northwind");
    EXPECT_EQ(t.valueForKeyPath("language.name").toString(), "English") << "the settings' default";
    // The ticks decide what okay() writes. If opening ticked a field, pressing OK at once would
    // write prefilled values, such as the default English, into every selected comic.
    EXPECT_TRUE(s.editor.toggles().values().isEmpty()) << "opening ticks nothing";
    EXPECT_FALSE(s.library.context().hasChanges()) << "nothing made in the library";
    EXPECT_FALSE(undo->canUndo());

    // The edits run one after another on the same editor, and each has a toggle of its own. The
    // check before an edit therefore also shows that the earlier edits did not tick this field.
    const struct {
        const char* name;
        std::function<void()> edit;
        QString toggle;
    } cases[] = {
        {"a new series name", [&] { s.editor.setReferenceName("series", "Brand New"); }, K::series},
        {"removing the shared tag", [&] { s.editor.removeTags({objectFromValue(t.valueForKey("tags").toList()[0])}); }, K::tags},
        {"a credit's person in place", [&] {
             // The list of credits stays the same here and only a member of it changes, which has
             // to tick the field too. Taking element 0 works because all three comics share Ann as
             // Writer, so the template holds that credit.
             s.editor.setCreditPerson(objectFromValue(t.valueForKey("credits").toList()[0]), "Bea");
         }, K::credits},
        {"a volume start number", [&] { s.editor.autoFill().setValueForKey(K::autoFillVolumeStartNumber, 5); }, K::volume},
        {"the date step", [&] { s.editor.autoFill().setValueForKey(K::autoFillPublishDateFrequencyTag, 2); }, K::publishDate},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(s.editor.isTicked(c.toggle)) << c.name;
        c.edit();
        EXPECT_TRUE(s.editor.isTicked(c.toggle)) << c.name;
    }
    s.editor.cancel();
    EXPECT_EQ(s.sorts, 1);
    EXPECT_FALSE(s.library.context().hasChanges()) << "cancelling leaves no Series behind";
    // A fetch that fails gives -1 here, so it cannot pass for a count of zero.
    EXPECT_EQ(s.library.context()
                  .countForFetchRequest(FetchRequest("Series", Predicate::parse("name == %@", {"Brand New"})))
                  .value_or(-1),
              0);
    // Detached while both the manager and the library are still alive, so the library is torn down
    // without it.
    s.library.context().setUndoManager(nullptr);
}

// One row of the apply table: what the user does in the editor (on top of
// comics prepared by `given`), and what every comic holds afterwards.
struct ApplyCase {
    const char* name;
    // Runs before the editor is opened, so what it sets takes part in working out the template and
    // the delete flags.
    std::function<void(Selection&)> given;
    std::function<void(Selection&)> edit;
    // "tags" and "credits" are compared as sorted lists of names; other paths are read as they
    // are.
    QString keyPath;
    // In the order of `comics`. An empty value means that the comic must end with the field unset.
    QVariantList expected;  // per comic
};

TEST(MultiComicInfoEditing, ApplyingTheTickedFields) {
    const auto none = [](Selection&) {};
    // The first comic has {old, kept}, the second {kept}, the third none. Adding {kept, new} then
    // shows that a name already there is not doubled, and replacing shows that "old" goes.
    const auto tags = [](Selection& s) {
        s.tag(s.comics[0], "old");
        s.tag(s.comics[0], "kept");
        s.tag(s.comics[1], "kept");
    };
    // Ann is already Writer of the first comic, so adding the same pair must leave her there once,
    // while the second comic keeps Old beside her and the third gets her as its first credit.
    const auto credits = [](Selection& s) {
        s.credit(s.comics[0], "Ann", "Writer");
        s.credit(s.comics[1], "Old", "Artist");
    };
    // The flag is set outright in both directions, so a row does not depend on how opening the
    // editor left it.
    const auto addTemplateTags = [](Selection& s, bool deleteFlag) {
        s.editor.renameTag(s.editor.addTag(), "kept");
        s.editor.renameTag(s.editor.addTag(), "new");
        s.editor.autoFill().setValueForKey(K::deleteExistingTagsFlag, deleteFlag);
    };
    const auto addTemplateCredit = [](Selection& s, bool deleteFlag) {
        KeyValueCoding* c = s.editor.addCredit();
        s.editor.setCreditPerson(c, "Ann");
        s.editor.setCreditRole(c, "Writer");
        s.editor.autoFill().setValueForKey(K::deleteExistingCreditsFlag, deleteFlag);
    };
    // A QVariantMap is walked in the order of its keys, not in the order a row lists them, so the
    // fields of a row must give the same result in whichever order they are set.
    const auto fill = [](Selection& s, const QVariantMap& values) {
        for (auto it = values.begin(); it != values.end(); ++it) s.editor.autoFill().setValueForKey(it.key(), it.value());
    };
    // In the middle of the month, so the rows show that the day is dropped: the 17th becomes the
    // 1st.
    const QDateTime march2010 = utc(2010, 3, 17, 12);
    // For volumes and issues the flag chooses between running and fixed numbers. A start of 5 with
    // the flag on gives 5, 6, 7, while a start of 9 without it gives 9 to each comic. Without a
    // start, running issues begin at 1, and a volume with the flag off is cleared. The genre row
    // ticks its toggle by hand, and its blank name stands for no genre.
    const ApplyCase cases[] = {
        {"title", none, [](Selection& s) { s.editor.setTitle("Same"); }, "title", {"Same", "Same", "Same"}},
        {"series found or made", none, [](Selection& s) { s.editor.setReferenceName("series", "Northgate"); },
         "series.name", {"Northgate", "Northgate", "Northgate"}},
        {"publisher", none, [](Selection& s) { s.editor.setReferenceName("publisher", "Ink"); }, "publisher.name",
         {"Ink", "Ink", "Ink"}},
        {"genre cleared", [](Selection& s) { s.comics[1]->setValueForKey("genre", s.library.reference("Genre", "Noir")->selfValue()); },
         [](Selection& s) { s.editor.setReferenceName("genre", " "); s.editor.toggles().setValueForKey(K::genre, true); },
         "genre", {{}, {}, {}}},
        {"comments", none, [](Selection& s) { s.editor.setValue("comments", "Note"); }, "comments", {"Note", "Note", "Note"}},
        {"language", none, [](Selection& s) { s.editor.setReferenceName("language", "French"); }, "language.name",
         {"French", "French", "French"}},
        {"country", none, [](Selection& s) { s.editor.setReferenceName("country", "Japan"); }, "country.name",
         {"Japan", "Japan", "Japan"}},
        {"rating", none, [](Selection& s) { s.editor.setValue("rating", 4); }, "rating", {4, 4, 4}},
        {"volumes running from 5", none,
         [&](Selection& s) { fill(s, {{K::autoFillVolumeFlag, true}, {K::autoFillVolumeStartNumber, 5}}); }, "volume",
         {5, 6, 7}},
        {"one volume for all", none, [&](Selection& s) { fill(s, {{K::autoFillVolumeStartNumber, "9"}}); }, "volume",
         {9, 9, 9}},
        {"volume cleared", [](Selection& s) { s.comics[0]->setValueForKey("volume", 3); },
         [&](Selection& s) { fill(s, {{K::autoFillVolumeFlag, false}}); }, "volume", {{}, {}, {}}},
        {"issues running without a start", none, [&](Selection& s) { fill(s, {{K::autoFillIssueFlag, true}}); },
         "issueLabel", {"1", "2", "3"}},
        {"one issue for all", none, [&](Selection& s) { fill(s, {{K::autoFillIssueStartNumber, "12"}}); }, "issueLabel",
         {"12", "12", "12"}},
        {"dates a month apart", none,
         [&](Selection& s) {
             // Each comic is one step further than the one before it, so the third is two months
             // after March: May.
             fill(s, {{K::autoFillPublishDateFlag, true}, {K::autoFillPublishDate, march2010}, {K::autoFillPublishDateFrequencyTag, 2}});
         },
         "datePublished", {utc(2010, 3, 1), utc(2010, 4, 1), utc(2010, 5, 1)}},
        {"dates a year apart", none,
         [&](Selection& s) {
             fill(s, {{K::autoFillPublishDateFlag, true}, {K::autoFillPublishDate, march2010}, {K::autoFillPublishDateFrequencyTag, 6}});
         },
         "datePublished", {utc(2010, 3, 1), utc(2011, 3, 1), utc(2012, 3, 1)}},
        {"an unknown step keeps the date", none,
         [&](Selection& s) {
             // The date is still moved to the first of the month; only the step between the comics
             // is missing.
             fill(s, {{K::autoFillPublishDateFlag, true}, {K::autoFillPublishDate, march2010}, {K::autoFillPublishDateFrequencyTag, 7}});
         },
         "datePublished", {utc(2010, 3, 1), utc(2010, 3, 1), utc(2010, 3, 1)}},
        {"one date for all: the first of the month", none,
         [&](Selection& s) { fill(s, {{K::autoFillPublishDate, march2010}}); }, "datePublished",
         {utc(2010, 3, 1), utc(2010, 3, 1), utc(2010, 3, 1)}},
        {"tags replaced", tags, [&](Selection& s) { addTemplateTags(s, true); }, "tags",
         {QStringList{"kept", "new"}, QStringList{"kept", "new"}, QStringList{"kept", "new"}}},
        {"tags added once", tags, [&](Selection& s) { addTemplateTags(s, false); }, "tags",
         {QStringList{"kept", "new", "old"}, QStringList{"kept", "new"}, QStringList{"kept", "new"}}},
        {"credits replaced", credits, [&](Selection& s) { addTemplateCredit(s, true); }, "credits",
         {QStringList{"Ann"}, QStringList{"Ann"}, QStringList{"Ann"}}},
        {"credits added once", credits, [&](Selection& s) { addTemplateCredit(s, false); }, "credits",
         {QStringList{"Ann"}, QStringList{"Ann", "Old"}, QStringList{"Ann"}}},
        {"the primary writer follows", credits, [&](Selection& s) { addTemplateCredit(s, true); },
         "primaryWriter.person", {"Ann", "Ann", "Ann"}},
    };
    for (const ApplyCase& c : cases) {
        // An apply changes the comics and their files, so each row starts from a new library.
        Selection s;
        c.given(s);
        s.open();
        c.edit(s);
        const MultiComicApplyResult result = s.editor.okay();
        EXPECT_TRUE(result.ran) << c.name;
        // This counts the comics handled, not the values that changed: when the genre is cleared
        // only the second comic had one, and the count is still 3.
        EXPECT_EQ(result.applied, 3) << c.name;
        EXPECT_EQ(s.sorts, 1) << c.name;
        EXPECT_TRUE(s.prompter.alerts().isEmpty()) << c.name;
        for (int i = 0; i < 3; ++i) {
            QVariant actual = s.comics[i]->valueForKeyPath(c.keyPath);
            if (c.keyPath == "tags") actual = sortedNames(s.comics[i], "tags", "name");
            if (c.keyPath == "credits") actual = sortedNames(s.comics[i], "credits", "person");
            EXPECT_EQ(actual, c.expected[i]) << c.name << ", comic " << i + 1;
            // Every comic's file carries what the library now holds.
            const auto record = EditorLibrary::fileRecord(s.comics[i]);
            ASSERT_TRUE(record) << c.name;
            // A sync tells the newer side by these stamps. They have to be the same moment in both
            // places, or the file or the library would look newer right after an apply that left
            // them equal.
            EXPECT_EQ(ComicBookJSONExtensions::lastModifiedTimeOfJSONString(*record),
                      s.comics[i]->valueForKey("lastModifiedMetadata").toDateTime())
                << c.name;
        }
    }
}

TEST(MultiComicInfoEditing, OnlyTheTickedFieldIsWrittenAndNothingIsSaved) {
    Selection s;
    s.comics[0]->setValueForKey("title", "First");
    ASSERT_TRUE(s.library.context().save());
    s.open();
    s.editor.setValue("rating", 2);
    EXPECT_TRUE(s.editor.okay().ran);
    // The titles differ, so the template has none. Writing unticked fields as well would have
    // emptied all three.
    EXPECT_EQ(s.values("title"), (QVariantList{"First", "c2", "c3"}));
    EXPECT_TRUE(EditorLibrary::fileRecord(s.comics[0]).value_or("").contains(R"("rating":2)"));
    EXPECT_TRUE(s.library.context().hasChanges()) << "the library is saved with the window, not here";

    // With nothing ticked okay() writes no file, yet the edit still counts as finished and the
    // first callback is run.
    Selection untouched;
    untouched.open();
    const MultiComicApplyResult result = untouched.editor.okay();
    EXPECT_FALSE(result.ran) << "nothing ticked";
    EXPECT_EQ(untouched.sorts, 1);
    EXPECT_FALSE(EditorLibrary::fileRecord(untouched.comics[0]).has_value()) << "nothing written";
}

TEST(MultiComicInfoEditing, ANewerFileRecordIsTakenBeforeTheOneWrite) {
    Selection s;
    // The library's stamp is from 2001 and the file's from 2030, so the file is the newer side for
    // this comic.
    s.comics[1]->setValueForKey("lastModifiedMetadata", utc(2001, 1, 1));
    ASSERT_TRUE(EditorLibrary::writeFileRecord(s.comics[1], "From File", utc(2030, 1, 1)));
    s.open();
    s.editor.setValue("rating", 3);
    s.editor.okay();
    // The file's title is taken into the library first and the rating set after that, so the
    // single write carries both. Writing without taking the record in first would lose "From
    // File".
    EXPECT_EQ(s.comics[1]->valueForKey("title").toString(), "From File");
    const QString record = EditorLibrary::fileRecord(s.comics[1]).value_or("");
    EXPECT_TRUE(record.contains("From File") && record.contains(R"("rating":3)")) << record.toStdString();
}

TEST(MultiComicInfoEditing, AComicThatCannotBeWrittenKeepsItsStatusAndIsReported) {
    Selection s;
    // A comic after the two that fail, to show that the run goes on past them and where the
    // numbering continues.
    s.comics.append(s.library.folderComic("c4"));
    // The third comic's folder is gone, which makes it the missing one.
    ASSERT_TRUE(QDir(EditorLibrary::pathOf(s.comics[2])).removeRecursively());
    // Read before the folder is locked and compared after the apply, to show that the file was
    // left alone.
    const QString before = EditorLibrary::fileRecord(s.comics[1]).value_or("");
    test::Immutable lock(EditorLibrary::pathOf(s.comics[1]));
    // Setting the immutable attribute needs privileges and a file system that supports it, so the
    // test is skipped where it cannot be had.
    if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
    s.open();
    s.editor.autoFill().setValueForKey(K::autoFillVolumeFlag, true);
    s.editor.autoFill().setValueForKey(K::autoFillVolumeStartNumber, 5);
    const MultiComicApplyResult result = s.editor.okay();
    EXPECT_EQ(result.applied, 2);
    EXPECT_EQ(result.readOnly, 1);
    EXPECT_EQ(result.missing, 1);
    // The first comic takes 5, the two that fail stay unset, and the fourth takes 6: the number
    // moves on only when a comic has been applied.
    EXPECT_EQ(s.values("volume"), (QVariantList{5, {}, {}, 6})) << "no number used up by a comic skipped";
    EXPECT_EQ(s.values("status"), (QVariantList{0, 0, 2, 0})) << "only the comic that does not open is missing";
    EXPECT_EQ(EditorLibrary::fileRecord(s.comics[1]).value_or(""), before);
    // Both kinds of failure share one alert, and the size is asserted before its first element is
    // read.
    ASSERT_EQ(s.prompter.alerts().size(), 1);
    const QString report = s.prompter.alerts()[0].informativeText;
    EXPECT_TRUE(report.contains("1 of the comics are read-only")) << report.toStdString();
    EXPECT_TRUE(report.contains("1 of the comics could not be found")) << report.toStdString();
}

TEST(MultiComicInfoEditing, CancellingLeavesTheComicsHandledSoFarInStepWithTheirFiles) {
    Selection s;
    // The button is looked at before each comic, so a press at run 3 comes after two comics are
    // done and leaves the third untouched.
    s.pressAtRun = 3;  // the run before the third comic
    s.open();
    s.editor.setTitle("Renamed");
    const MultiComicApplyResult result = s.editor.okay();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.applied, 2);
    EXPECT_EQ(s.values("title"), (QVariantList{"Renamed", "Renamed", "c3"}));
    // Each comic's file is written along with its own change, not in a batch at the end. Stopping
    // therefore leaves two comics changed in both places and the third with no title in a file
    // record.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(EditorLibrary::fileTitle(s.comics[i]), i < 2 ? "Renamed" : "") << "comic " << i + 1;
    EXPECT_TRUE(s.sessionClosed);
    EXPECT_EQ(s.sorts, 1);
}

// One apply is one undo step; its undo and redo write each changed comic's
// file again, and a file that cannot be written then keeps its record while
// the library still undoes, with a stamp that makes the next sync write it.
TEST(MultiComicInfoEditing, AnApplyIsOneUndoStepWhoseUndoAndRedoWriteTheFilesAgain) {
    Selection s;
    // Saved before the undo manager is attached, so making the comics is not an undo step and the
    // apply is the only one.
    ASSERT_TRUE(s.library.context().save());
    auto undo = std::make_shared<UndoManager>();
    s.library.context().setUndoManager(undo);
    s.open();
    s.editor.setTitle("Renamed");
    // The tag keeps the name it is made with, which the check after the redo looks for. It also
    // puts a changed relation into the same undo step as the title.
    s.editor.addTag();
    s.editor.okay();
    EXPECT_EQ(undo->undoActionName(), "Edit Comic Info");
    const QVariantList renamed{"Renamed", "Renamed", "Renamed"};
    ASSERT_EQ(s.values("title"), renamed);
    {
        // Locked after the apply has written "Renamed" and before the undo, so only the undo's
        // write fails for this comic. The lock ends with the block, which lets the sync below
        // write the file.
        test::Immutable lock(EditorLibrary::pathOf(s.comics[1]));
        if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
        undo->undo();
        EXPECT_EQ(s.values("title"), (QVariantList{"c1", "c2", "c3"}));
        for (ManagedObject* comic : s.comics) EXPECT_TRUE(comic->objectsForKey("tags").empty());
        // Undo does not take the record away but writes it again with the restored title.
        EXPECT_EQ(EditorLibrary::fileTitle(s.comics[0]), "c1");
        EXPECT_EQ(EditorLibrary::fileTitle(s.comics[1]), "Renamed") << "the file could not take the undo";
        EXPECT_EQ(EditorLibrary::fileTitle(s.comics[2]), "c3");
        EXPECT_FALSE(undo->canUndo()) << "the whole apply was one step";
    }
    ComicMetadataSync outcome;
    // Had the undo brought back the old stamp along with the old title, the file would be the
    // newer side and this sync would fetch "Renamed" into the library again.
    ASSERT_TRUE(ComicBookUtils::syncMetadataWithModel(s.comics[1], &outcome));
    EXPECT_EQ(outcome, ComicMetadataSync::WrittenToFile) << "the library's undone values are the newer";
    EXPECT_EQ(EditorLibrary::fileTitle(s.comics[1]), "c2");

    // All three files can be written again by now, so the redo must reach the second one too.
    undo->redo();
    EXPECT_EQ(s.values("title"), renamed);
    for (ManagedObject* comic : s.comics) {
        EXPECT_EQ(EditorLibrary::fileTitle(comic), "Renamed");
        EXPECT_TRUE(EditorLibrary::fileRecord(comic).value_or("").contains("Unknown Tag"));
    }
    s.library.context().setUndoManager(nullptr);
}

}  // namespace
}  // namespace vlm
