// labels: editors
#include <gtest/gtest.h>

#include "EditorLibrary.h"
#include "librarywindow/logic/ComicBookNeighbours.h"
#include "platform/ManagedObject.h"

namespace vlm {
namespace {

TEST(ComicBookNeighbours, StepByIdentityAndStopAtEitherEnd) {
    test::EditorLibrary library;
    ManagedObject* a = library.context().insertNewObject("ComicBook");
    ManagedObject* b = library.context().insertNewObject("ComicBook");
    ManagedObject* c = library.context().insertNewObject("ComicBook");
    // Exists in the same context but is left out of the arranged list, as a comic that is not
    // shown would be.
    ManagedObject* hidden = library.context().insertNewObject("ComicBook");
    const QList<ManagedObject*> arranged{a, b, c};
    // Both functions run on every row, so each row covers both directions. The comics carry no
    // attributes, which leaves the object itself as the only way to find its place; a comic that
    // is not found, or null, has no neighbour on either side.
    const struct {
        const char* name;
        ManagedObject* comic;
        ManagedObject* previous;
        ManagedObject* next;
    } cases[] = {
        {"first", a, nullptr, b},
        {"middle", b, a, c},
        {"last", c, b, nullptr},
        {"not shown", hidden, nullptr, nullptr},
        {"none", nullptr, nullptr, nullptr},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(previousComicBookFor(k.comic, arranged), k.previous) << k.name;
        EXPECT_EQ(nextComicBookFor(k.comic, arranged), k.next) << k.name;
    }
    // With an empty arrangement even a real comic has no next one.
    EXPECT_EQ(nextComicBookFor(a, {}), nullptr);
}

}  // namespace
}  // namespace vlm
