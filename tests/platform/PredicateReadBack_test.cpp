// labels: platform fuzz
// Texts found by fuzzing whose printed form read back as another predicate.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "platform/Predicate.h"

using vlm::Predicate;
using vlm::PredicatePtr;

TEST(PredicateReadBack, PrintedTextParsesToTheSamePredicate) {
    const QVariantMap record{{"9", 1}, {"ELF", 2}, {"0", 3}, {"OA", 3}, {"a", QVariantMap{{"1", 4}}}};
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"#9= ELF", "#9 == ELF"},       // a digit key printed bare read back as a number
        {"#0==OA", "#0 == OA"},
        {"a.#1 == 4", "a.#1 == 4"},     // the same after a dot
        {"#and == 1", "#and == 1"},
    };
    for (const auto& c : cases) {
        vlm::Error error;
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(c.text), {}, &error);
        ASSERT_TRUE(p) << c.text << ": " << error.message.toStdString();
        EXPECT_EQ(p->format().toStdString(), c.printed);
        const PredicatePtr again = Predicate::parse(p->format(), {}, &error);
        ASSERT_TRUE(again) << c.text << ": " << error.message.toStdString();
        EXPECT_EQ(again->format(), p->format()) << c.text;
        EXPECT_EQ(again->evaluate(record), p->evaluate(record)) << c.text;
        EXPECT_EQ(again->leftExpression().kind(), vlm::PredicateExpression::Kind::KeyPath) << c.text;
    }
}
