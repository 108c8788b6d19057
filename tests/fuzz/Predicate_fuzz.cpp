// The predicate parser: parse, print, parse the printed text again, evaluate
// against a small record, and pass through the keyed archive. Printing is
// canonical, so the printed text must parse to a predicate that prints the
// same and evaluates the same.
#include <QDateTime>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>

#include "FuzzSupport.h"
#include "platform/Archiver.h"
#include "platform/Predicate.h"

namespace {

QVariant sampleRecord() {
    const QVariantMap tag1{{"name", "Manga"}, {"count", 3}};
    const QVariantMap tag2{{"name", "hero"}, {"count", -1}};
    const QVariantMap series{{"name", QString::fromUtf8("S\xc3\xa9rie 1")}, {"volume", 2}};
    return QVariantMap{
        {"title", "Batman: Year One"},
        {"number", 12},
        {"rating", 3.5},
        {"read", true},
        {"missing", QVariant()},
        {"added", QDateTime::fromSecsSinceEpoch(1600000000, QTimeZone::utc())},
        {"series", series},
        {"tags", QVariantList{tag1, tag2}},
        {"pages", QVariantList{1, 2, 3}},
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vlm::fuzz::initialize(argc, argv);
    vlm::Predicate::registerArchiveClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QVariant record = sampleRecord();
    // The arguments, handed out in turn to the placeholders of the text (too
    // many is an error of its own). Key paths from arguments are names the
    // format can spell; a value goes where a key path is expected now and then.
    static const QVariantList keys{QStringLiteral("series.name"), QStringLiteral("tags.name"),
                                   QStringLiteral("number"), 5};
    static const QVariantList values{7, QVariantList{2, 20}, QStringLiteral("*an?a*"), QVariant(),
                                     QStringLiteral("Manga"), 3.5};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QVariantList args;
    for (qsizetype i = text.indexOf(u'%'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'%', i + 1)) {
        if (text[i + 1] == u'K') args << keys[args.size() % keys.size()];
        else if (text[i + 1] == u'@') args << values[args.size() % values.size()];
    }
    vlm::Error error;
    const vlm::PredicatePtr predicate = vlm::Predicate::parse(text, args, &error);
    if (!predicate) return 0;

    const QString printed = predicate->format();
    const vlm::PredicatePtr again = vlm::Predicate::parse(printed, {}, &error);
    if (!again || again->format() != printed) {
        std::fprintf(stderr, "printed text reads differently: %s -> %s\n", qPrintable(printed),
                     again ? qPrintable(again->format()) : qPrintable(error.message));
        __builtin_trap();
    }
    const bool result = predicate->evaluate(record);
    if (again->evaluate(record) != result) {
        std::fprintf(stderr, "printed text evaluates differently: %s\n", qPrintable(printed));
        __builtin_trap();
    }
    (void)predicate->evaluate(QVariant());
    (void)predicate->evaluate(QVariant(QVariantList{record, record}));

    const std::optional<QByteArray> archived =
        vlm::KeyedArchiver::archivedData(QVariant::fromValue(predicate), &error);
    if (!archived) return 0;
    const std::optional<QVariant> back = vlm::KeyedArchiver::unarchiveObject(*archived, &error);
    if (!back || back->value<vlm::PredicatePtr>() == nullptr ||
        back->value<vlm::PredicatePtr>()->format() != printed)
        __builtin_trap();
    return 0;
}
