// labels: librarywindow tools
#include <gtest/gtest.h>

#include "DefaultLibrary.h"
#include "library/ManualGroup.h"
#include "platform/ManagedObjectContext.h"
#include "support/TestSupport.h"
#include "tools/ToolRows.h"

namespace vlm {
namespace {

// The default library of these cases, written as the application keeps it:
//   title      series   publisher  genre    tags   rating  issue
//   Bat 1      Bat      DC         Hero     cape   5       1
//   Bat 10     Bat      DC         Hero            3       10
//   Bat 2      Bat      DC         Hero     cape   4       2
//   Dream      Sand     Vertigo    Fantasy  cape   4       1
//   Mouse "%"                                      2
// and a reading list "Picks": Mouse "%", Bat 10, Dream.
bool writeLibrary() {
    // Fails when the store cannot be made or saved, and the caller asserts on the answer, so a
    // broken set-up is not taken for a filter error.
    const auto coordinator = test::newDefaultLibrary();
    if (!coordinator) return false;
    ManagedObjectContext context(coordinator);
    QHash<QString, ManagedObject*> references, comics;
    auto reference = [&](const QString& entity, const QString& name) {
        // A reference into the hash: a new key starts as null, and the assignment below fills the
        // entry itself. The second "Bat" therefore finds the first one's Series. The entity is
        // part of the key, so equal names of different kinds stay apart.
        ManagedObject*& r = references[entity + "/" + name];
        if (!r) {
            r = context.insertNewObject(entity);
            r->setValueForKey("name", name);
        }
        return r->selfValue();
    };
    // An empty text stands for no value. The loop below skips it, so Mouse "%" gets no issue,
    // series, publisher, genre or tag at all.
    const struct {
        const char *title, *series, *publisher, *genre, *tag;
        int rating;
        const char* issue;
    } rows[] = {{"Bat 1", "Bat", "DC", "Hero", "cape", 5, "1"},      {"Bat 10", "Bat", "DC", "Hero", "", 3, "10"},
                {"Bat 2", "Bat", "DC", "Hero", "cape", 4, "2"},      {"Dream", "Sand", "Vertigo", "Fantasy", "cape", 4, "1"},
                {"Mouse \"%\"", "", "", "", "", 2, ""}};
    for (const auto& row : rows) {
        ManagedObject* comic = context.insertNewObject("ComicBook");
        comic->setValueForKey("title", row.title);
        comic->setValueForKey("rating", row.rating);
        if (*row.issue) comic->setValueForKey("issueLabel", row.issue);
        if (*row.series) comic->setValueForKey("series", reference("Series", row.series));
        if (*row.publisher) comic->setValueForKey("publisher", reference("Publisher", row.publisher));
        if (*row.genre) comic->setValueForKey("genre", reference("Genre", row.genre));
        if (*row.tag) {
            // Unlike the shared references above, each comic gets a Tag of its own, so there are
            // three objects named "cape".
            ManagedObject* tag = context.insertNewObject("Tag");
            tag->setValueForKey("name", row.tag);
            comic->addObject("tags", tag);
        }
        // Kept by title so that the reading list can pick its comics below.
        comics.insert(row.title, comic);
    }
    auto* picks = context.insertNewObject<ManualGroup>("ManualGroup");
    picks->setName("Picks");
    picks->setPriority(4000);
    picks->setIsEditable(true);
    // Added in another order than the one the test expects (Bat 10, Dream, Mouse "%"), so the
    // output shows that the list is sorted when it is printed.
    picks->addComicBooks({comics["Mouse \"%\""], comics["Bat 10"], comics["Dream"]});
    return context.save();
}

// Two kinds of failure are kept apart: a genre or list the library does not have gives 1, and an
// unknown column or scope or an option without its value gives 2.
TEST(FilterCommands, FilterPrintsWhatTheLibraryWindowWouldShow) {
    test::TempHome home;
    ASSERT_TRUE(writeLibrary());
    // Each row holds the arguments, the exit code and the output. The count is taken before
    // --limit, so two titles can follow "count: 5". Numbers in titles and issues compare by value:
    // Bat 2 stands before Bat 10, and -issueLabel gives 10, 2, 1 where text order would give 2,
    // 10, 1. With "rating,title" the title settles equal ratings: Bat 2 and Dream both have 4.
    test::expectToolRows("filter", {
        {{}, 0, "count: 5\nBat 1\nBat 2\nBat 10\nDream\nMouse \"%\"\n"},
        {{"--limit", "2"}, 0, "count: 5\nBat 1\nBat 2\n"},
        {{"--list", "Picks"}, 0, "count: 3\nBat 10\nDream\nMouse \"%\"\n"},
        // Shown comics are numbered in the order shown, which a status click keeps.
        {{"--list", "Picks", "--sort", "status"}, 0, "count: 3\nBat 10\nDream\nMouse \"%\"\n"},
        {{"--search", "bat", "--scope", "Title"}, 0, "count: 3\nBat 1\nBat 2\nBat 10\n"},
        {{"--search", "\"%\"", "--scope", "Title"}, 0, "count: 1\nMouse \"%\"\n"},
        {{"--search", "ap", "--scope", "Tags"}, 0, "count: 3\nBat 1\nBat 2\nDream\n"},
        {{"--genre", "Hero", "--sort", "-issueLabel"}, 0, "count: 3\nBat 10\nBat 2\nBat 1\n"},
        {{"--publisher", "Vertigo"}, 0, "count: 1\nDream\n"},
        {{"--series", "Bat", "--sort", "-rating"}, 0, "count: 3\nBat 1\nBat 2\nBat 10\n"},
        {{"--sort", "rating,title"}, 0, "count: 5\nMouse \"%\"\nBat 10\nBat 2\nDream\nBat 1\n"},
        {{"--sort", "status"}, 0, "count: 5\nBat 1\nBat 2\nBat 10\nDream\nMouse \"%\"\n"},
        {{"--genre", "Horror"}, 1, ""},
        {{"--list", "Nothing"}, 1, ""},
        {{"--sort", "noSuchColumn"}, 2, ""},
        {{"--scope", "Everything"}, 2, ""},
        {{"--limit"}, 2, ""},
    });
}

}  // namespace
}  // namespace vlm
