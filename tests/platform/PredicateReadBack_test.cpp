// labels: platform fuzz
// Texts found by fuzzing whose printed form read back as another predicate.
#include <gtest/gtest.h>

#include <QFile>
#include <QVariantMap>

#include "platform/Predicate.h"
#include "support/TestSupport.h"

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

TEST(PredicateReadBack, DeepNegationsReadBackWithinTheNestingLimit) {
    // 130 negations written "!" print as "NOT (" each, which must not count
    // twice against the nesting limit.
    QFile file(vlm::test::sourcePath("tests/fixtures/fuzz/predicate/deep-negation.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString found = QString::fromUtf8(file.readAll());
    const QString written = QString(150, u'!') + "FALSEPREDICATE";
    for (const QString& text : {found, written}) {
        vlm::Error error;
        const PredicatePtr p = Predicate::parse(text, {}, &error);
        ASSERT_TRUE(p) << error.message.toStdString();
        const PredicatePtr again = Predicate::parse(p->format(), {}, &error);
        ASSERT_TRUE(again) << error.message.toStdString();
        EXPECT_EQ(again->format(), p->format());
        EXPECT_EQ(again->evaluate(QVariant()), p->evaluate(QVariant()));
    }
    // The limit itself stays.
    EXPECT_FALSE(Predicate::parse(QString(300, u'!') + "FALSEPREDICATE"));
    QString parens = QString(300, u'(') + "TRUEPREDICATE" + QString(300, u')');
    EXPECT_FALSE(Predicate::parse(parens));
}

TEST(PredicateReadBack, DeeplyNestedValuesFailCleanly) {
    // Thousands of nested lists (found by fuzzing) or casts once overflowed the stack.
    QFile file(vlm::test::sourcePath("tests/fixtures/fuzz/predicate/deep-list.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString texts[] = {
        QString::fromUtf8(file.readAll()),
        "a IN " + QString(5000, u'{') + "1" + QString(5000, u'}'),
        "a == " + QString("CAST(").repeated(5000) + "0" + QString(", \"date\")").repeated(5000),
    };
    for (const QString& text : texts) {
        vlm::Error error;
        EXPECT_FALSE(Predicate::parse(text, {}, &error));
        EXPECT_EQ(error.code, Predicate::SyntaxError);
    }
    const PredicatePtr nested = Predicate::parse("a IN {{1, 2}, {3}}");
    ASSERT_TRUE(nested);
    EXPECT_EQ(Predicate::parse(nested->format())->format(), nested->format());
}
