// labels: editors
#include <gtest/gtest.h>

#include "librarywindow/logic/ZEPHAutoCompletion.h"
#include "platform/KeyValue.h"

namespace vlm {
namespace {

// Checks inline completion on plain strings, without a widget: which candidate completes a typed
// text, which part of the result is selected, where the word being typed starts, and how candidate
// texts are drawn from a list of values. A table row pairs typed text and candidates with the full
// text expected, or with no value when nothing should be offered.
struct Case {
    const char* name;
    QString typed;
    QStringList candidates;
    std::optional<QString> completed;  // none: nothing offered
};

TEST(ZEPHAutoCompletion, TheFirstCandidateTheWholeTextPrefixesCompletesItInItsOwnCase) {
    const QStringList series{"Northwind", "Northgate"};
    const Case cases[] = {
        {"the first in list order", "nor", series, "Northwind"},
        {"the whole text, not its start", "northg", series, "Northgate"},
        {"no candidate", "norx", series, std::nullopt},
        {"case ignored, the candidate's case kept", "NORTHW", series, "Northwind"},
        {"a shorter candidate never matches", "Northwinds", series, std::nullopt},
        {"a candidate as long as the text", "northwind", series, "Northwind"},
        {"nothing typed", "", series, std::nullopt},
        // Only the word being typed takes the candidate's case.
        {"the last word is completed", "the bat", {"The Batman"}, "the Batman"},
    };
    for (const Case& c : cases) {
        const auto completion = completeInline(c.typed, c.candidates);
        ASSERT_EQ(completion.has_value(), c.completed.has_value()) << c.name;
        // Both sides are known to be empty here, so neither may be dereferenced below.
        if (!completion) continue;
        EXPECT_EQ(completion->text, *c.completed) << c.name;
        // The completed rest is selected, so typing on replaces it.
        EXPECT_EQ(completion->selectionStart, c.typed.size()) << c.name;
        // For "nor" and Northwind the selection starts at 3 and is 9 - 3 = 6 long; a candidate as
        // long as the text gives 0.
        EXPECT_EQ(completion->selectionLength, c.completed->size() - c.typed.size()) << c.name;
    }
}

TEST(ZEPHAutoCompletion, CaseSensitiveCompletionComparesLiterally) {
    EXPECT_FALSE(completeInline("nor", {"Northwind"}, Qt::CaseSensitive));
    EXPECT_EQ(completeInline("Nor", {"Northwind"}, Qt::CaseSensitive)->text, "Northwind");
}

TEST(ZEPHAutoCompletion, WordsStartAfterTheLastNonWordCharacter) {
    // The hyphen is at index 6, so the word starts at 7.
    EXPECT_EQ(partialWordStart("Spider-Ma", 9), 7);
    EXPECT_EQ(partialWordStart("two words", 9), 4);
    EXPECT_EQ(partialWordStart("one", 3), 0);
    EXPECT_EQ(partialWordStart("end ", 4), 4);
}

TEST(ZEPHAutoCompletion, CandidatesComeFromTheElementsOrTheirKey) {
    auto a = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", "Alpha"}});
    auto b = std::make_shared<KeyValueDictionary>(QVariantMap{{"name", QVariant()}});
    // The second element's name is a null value and gives no candidate.
    EXPECT_EQ(completionTexts({objectValue(a), objectValue(b)}, "name"), QStringList{"Alpha"});
    EXPECT_EQ(completionTexts({"x", 3, ""}, {}), QStringList{"x"});
}

}  // namespace
}  // namespace vlm
