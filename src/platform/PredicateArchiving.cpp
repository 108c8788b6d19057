// Predicates and sort descriptors in archives: smart lists keep their
// predicate in a keyed archive and lists their sort order in a sequential
// one, so both classes register with the archiver by name.
//
// A predicate is stored as fields, never as format text, so reading an
// archive never runs the parser on stored text. Operators are stored by their
// text ("LIKE"), which keeps archives independent of the enum's numbering.
// Decoding checks every field and gives no object for anything it does not
// know; the archiver's own limits bound the depth of nested compounds.
#include "platform/Archiver.h"
#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

namespace vlm {

namespace {

// Translates predicates and sort descriptors to maps of named fields for the archiver, and back.
// encodePredicate() writes the kind first and then what that kind needs, using encodeExpression()
// for the two sides of a comparison; decodePredicate() reverses this through decodeExpression(),
// operatorNamed() and the factories of Predicate. Children of a compound travel as PredicatePtr
// values inside a list and must already be decoded when their parent is. The numbers below are
// written into archives, so existing ones must keep their meaning. registerArchiveClasses() hands
// the function pairs to the archiver.
enum StoredKind { StoredTrue = 0, StoredFalse = 1, StoredComparison = 2, StoredCompound = 3 };

QVariantMap encodeExpression(const PredicateExpression& e) {
    switch (e.kind()) {
    // The numbers 0, 1 and 2 are part of the stored form, and decodeExpression() must list the
    // same ones.
    case PredicateExpression::Kind::Constant: return {{"kind", 0}, {"value", e.constantValue()}};
    case PredicateExpression::Kind::KeyPath: return {{"kind", 1}, {"keyPath", e.keyPath()}};
    case PredicateExpression::Kind::EvaluatedObject: return {{"kind", 2}};
    }
    return {};
}

std::optional<PredicateExpression> decodeExpression(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = stored.toMap();
    // A map without a kind yields -1 and is refused in the default branch.
    switch (map.value("kind", -1).toInt()) {
    case 0: return PredicateExpression::constant(map.value("value"));
    case 1: {
        const QString path = map.value("keyPath").toString();
        // An empty path names no key, so the expression is refused, and with it the comparison
        // that holds it.
        if (path.isEmpty()) return std::nullopt;
        return PredicateExpression::keyPath(path);
    }
    case 2: return PredicateExpression::evaluatedObject();
    default: return std::nullopt;
    }
}

std::optional<Predicate::Operator> operatorNamed(const QString& text) {
    // Walks the enum by number, which needs the operators to be contiguous from 0 with Between
    // last; one added after Between would not be found. The match is exact, so "like" gives
    // nothing, and neither does the empty text of an absent field.
    for (int i = 0; i <= int(Predicate::Operator::Between); ++i) {
        const auto op = Predicate::Operator(i);
        if (Predicate::operatorText(op) == text) return op;
    }
    return std::nullopt;
}

QVariantMap encodePredicate(const QVariant& object) {
    const PredicatePtr p = object.value<PredicatePtr>();
    // A null pointer is stored as the false predicate and so reads back as a condition that
    // matches nothing, not as null.
    if (!p) return {{"kind", StoredFalse}};
    switch (p->kind()) {
    case Predicate::Kind::True: return {{"kind", StoredTrue}};
    case Predicate::Kind::False: return {{"kind", StoredFalse}};
    case Predicate::Kind::Comparison:
        return {{"kind", StoredComparison},
                {"left", encodeExpression(p->leftExpression())},
                {"right", encodeExpression(p->rightExpression())},
                {"operator", Predicate::operatorText(p->operatorType())},
                {"modifier", p->modifier() == Predicate::Modifier::Any ? 1 : 0},
                {"options", p->options()}};
    case Predicate::Kind::Compound: {
        QVariantList subs;
        // Each child is wrapped as a PredicatePtr, the type registered under "Predicate", and not
        // encoded here by a recursive call.
        for (const PredicatePtr& sub : p->subpredicates()) subs.push_back(QVariant::fromValue(sub));
        // The type is stored as its enum number, so the values of CompoundType are part of the
        // archive format.
        return {{"kind", StoredCompound}, {"type", int(p->compoundType())}, {"subpredicates", subs}};
    }
    }
    return {};
}

std::optional<QVariant> decodePredicate(const QVariantMap& fields) {
    PredicatePtr p;
    switch (fields.value("kind", -1).toInt()) {
    case StoredTrue: p = Predicate::truePredicate(); break;
    case StoredFalse: p = Predicate::falsePredicate(); break;
    case StoredComparison: {
        const auto left = decodeExpression(fields.value("left"));
        const auto right = decodeExpression(fields.value("right"));
        const auto op = operatorNamed(fields.value("operator").toString());
        const int modifier = fields.value("modifier", 0).toInt();
        const int options = fields.value("options", 0).toInt();
        // Unknown option bits are refused and not masked, since dropping one would change what the
        // condition means: 2 & ~1 leaves 2 and fails, 1 & ~1 leaves 0 and passes. An absent
        // modifier or options field reads as 0, a plain comparison.
        if (!left || !right || !op || modifier < 0 || modifier > 1 || (options & ~Predicate::CaseInsensitive))
            return std::nullopt;
        // Going through the factory rebuilds the folded constant and the compiled pattern, which
        // are not stored.
        p = Predicate::comparison(*left, *op, *right, modifier ? Predicate::Modifier::Any : Predicate::Modifier::Direct,
                                  options);
        break;
    }
    case StoredCompound: {
        const int type = fields.value("type", -1).toInt();
        // An absent list is refused here, while a list that is present but empty gives a compound
        // without children.
        if (type < 0 || type > 2 || fields.value("subpredicates").typeId() != QMetaType::QVariantList)
            return std::nullopt;
        QVector<PredicatePtr> subs;
        for (const QVariant& sub : fields.value("subpredicates").toList()) {
            // One bad child refuses the whole compound. compound() would silently drop a null, and
            // an AND that lost a condition would match more than was saved.
            if (sub.metaType() != QMetaType::fromType<PredicatePtr>() || !sub.value<PredicatePtr>())
                return std::nullopt;
            subs.push_back(sub.value<PredicatePtr>());
        }
        p = Predicate::compound(Predicate::CompoundType(type), std::move(subs));
        break;
    }
    default: return std::nullopt;
    }
    return QVariant::fromValue(p);
}

QVariantMap encodeSortDescriptor(const QVariant& object) {
    const SortDescriptor d = object.value<SortDescriptor>();
    return {{"key", d.keyPath()}, {"ascending", d.ascending()}, {"selector", d.selectorName()}};
}

std::optional<QVariant> decodeSortDescriptor(const QVariantMap& fields) {
    // Key and direction must be present with exactly these types; a text "true" is not accepted as
    // a direction.
    if (fields.value("key").typeId() != QMetaType::QString || fields.value("ascending").typeId() != QMetaType::Bool)
        return std::nullopt;
    // The selector may be absent or empty, in which case the descriptor gets compare:.
    const QString selector = fields.value("selector").toString();
    return QVariant::fromValue(SortDescriptor(fields.value("key").toString(), fields.value("ascending").toBool(),
                                              selector.isEmpty() ? QStringLiteral("compare:") : selector));
}

}  // namespace

void Predicate::registerArchiveClasses() {
    // The static runs the lambda on the first call and not again, so the call made while
    // Predicate.cpp initialises its globals and any later one register the classes once.
    static const bool registered = [] {
        Archiver::registerClass({QStringLiteral("Predicate"), QMetaType::fromType<PredicatePtr>(),
                                 encodePredicate, decodePredicate});
        Archiver::registerClass({QStringLiteral("SortDescriptor"), QMetaType::fromType<SortDescriptor>(),
                                 encodeSortDescriptor, decodeSortDescriptor});
        return true;
    }();
    (void)registered;
}

}  // namespace vlm
