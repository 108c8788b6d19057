/*
 * Speeds up a search predicate run over many comics by sorting its comparisons once and
 * remembering answers. collectTerms() puts each comparison it can shortcut into one of three
 * lists: to-many, to-one or own text. prepare() must run before each pass, to drop or renew
 * remembered answers and load values in bulk. evaluate() then walks the predicate tree for one
 * comic and finds a comparison's shortcut by its address. Where a shortcut has no answer, the
 * comparison evaluates itself, so the result does not depend on the shortcut. Text caches are
 * shared through the caller's list and can outlive one search.
 */
#include "librarywindow/logic/ComicSearchEvaluation.h"

#include <algorithm>

#include "platform/KeyValue.h"
#include "platform/ValueCompare.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

// ---------------------------------------------------------------------------
// SearchTextCache

void SearchTextCache::prepare(ManagedObjectContext& context, const QVariantList& objects) {
    cursor_ = 0;
    size_t at = 0;
    bool kept = true;
    // One walk forward through the entries tells whether the list is a part of them in the same
    // order. With entries A, B, C, D the list A, C keeps the copies, while C, A or a new record
    // makes them be rebuilt. An empty list keeps everything.
    for (const QVariant& v : objects) {
        const KeyValueCoding* o = objectFromValue(v);
        while (at < entries_.size() && entries_[at].record != o) ++at;
        if (at == entries_.size()) {
            kept = false;
            break;
        }
        ++at;
    }
    if (kept) return;
    // Faults filled in one go rather than one query each.
    std::vector<ManagedObject*> faults;
    for (const QVariant& v : objects)
        if (auto* o = objectFromValue<ManagedObject>(v); o && o->isFault()) faults.push_back(o);
    if (!faults.empty()) context.prefetchKeyPaths(faults, {key_});
    entries_.clear();
    chars_.clear();
    entries_.reserve(size_t(objects.size()));
    for (const QVariant& v : objects)
        if (const KeyValueCoding* o = objectFromValue(v)) entries_.push_back({o, {}, kNotCopied});
}

void SearchTextCache::copy(Entry& entry, const QString& text) {
    entry.held = text;
    // An offset stays right when chars_ grows and moves its storage; a pointer would not.
    entry.offset = chars_.size();
    if (chars_.empty()) chars_.reserve(entries_.size() * 32);
    chars_.insert(chars_.end(), text.utf16(), text.utf16() + text.size());
}

// The view may point into chars_, which a later call can move, so use it before asking this cache
// again.
std::optional<QStringView> SearchTextCache::textOf(const KeyValueCoding* record) {
    const QVariant* value = record->storedValueForKey(key_);
    if (!value || typeIdOf(*value) != QMetaType::QString) return std::nullopt;
    const QString& now = *static_cast<const QString*>(value->constData());
    // Text that its string does not own (a literal, raw data) is read where it is.
    if (!now.data_ptr().isMutable()) return QStringView(now);
    size_t at = cursor_;
    while (at < entries_.size() && entries_[at].record != record) ++at;
    // With entries A, B, C, D and the cursor at 3, asking for B runs to the end, starts over at 0
    // and finds it at 1, leaving the cursor at 2. A record without an entry is read in place and
    // leaves the cursor alone.
    if (at == entries_.size()) {
        at = 0;  // asked out of order: from the start once
        while (at < cursor_ && entries_[at].record != record) ++at;
        if (at == cursor_) return QStringView(now);
    }
    cursor_ = at + 1;
    Entry& entry = entries_[at];
    if (entry.offset == kNotCopied && at + kAhead < entries_.size()) {
        // Read in place in this pass: ask for the text a few records on
        // before it is needed, since each lies elsewhere in memory.
        const QVariant* next = entries_[at + kAhead].record->storedValueForKey(key_);
        if (next && typeIdOf(*next) == QMetaType::QString)
            __builtin_prefetch(static_cast<const QString*>(next->constData())->constData());
    }
    // Comparing address and length is enough, with no look at the characters: `held` shares the
    // buffer, so it can neither be changed in place nor freed and its address used again for
    // another text.
    if (now.constData() != entry.held.constData() || now.size() != entry.held.size()) {
        // Copied when read a second time: a text read once costs no more
        // than reading it in place.
        entry.held = now;
        entry.offset = kNotCopied;
        return QStringView(now);
    }
    if (entry.offset == kNotCopied) copy(entry, now);
    return QStringView(chars_.data() + entry.offset, entry.held.size());
}

// ---------------------------------------------------------------------------
// ComicSearchEvaluation

ComicSearchEvaluation::ComicSearchEvaluation(ManagedObjectContext& context, PredicatePtr search, TextCaches& texts)
    : context_(context), search_(std::move(search)) {
    collectTerms(search_, texts);
}

std::pair<PredicatePtr, std::shared_ptr<ComicSearchEvaluation>> ComicSearchEvaluation::make(
    ManagedObjectContext& context, PredicatePtr search, TextCaches& texts) {
    if (!search) return {};
    auto evaluation = std::make_shared<ComicSearchEvaluation>(context, search, texts);
    // With no comparison to shortcut, the search is its own filter and there is no evaluation to
    // prepare.
    if (evaluation->terms_.empty() && evaluation->toOneTerms_.empty() && evaluation->textTerms_.empty())
        return {search, nullptr};
    // The filter holds the evaluation, which knows the filter only by its address.
    PredicatePtr filter = Predicate::withEvaluator(
        search, [evaluation](const QVariant& comic) { return evaluation->evaluate(comic); });
    // A shared pointer here would close a cycle with the evaluator's capture, and neither object
    // would ever be freed.
    evaluation->filter_ = filter.get();
    return {filter, evaluation};
}

// The terms point at comparisons inside the predicate tree, which search_ keeps alive. Each branch
// that records a term returns, so a comparison has one shortcut at most. "ANY credits.person"
// gives the key "credits" and the attribute "person"; longer paths and those with "@" fall through
// to the end.
void ComicSearchEvaluation::collectTerms(const PredicatePtr& p, TextCaches& texts) {
    if (!p) return;
    if (p->kind() == Predicate::Kind::Compound) {
        for (const PredicatePtr& sub : p->subpredicates()) collectTerms(sub, texts);
        return;
    }
    if (p->kind() != Predicate::Kind::Comparison) return;
    const QString path = p->keyPath();
    const QStringList keys = path.split(u'.');
    const bool toMany = p->modifier() == Predicate::Modifier::Any &&
                        p->rightExpression().kind() == PredicateExpression::Kind::Constant && keys.size() == 2 &&
                        !path.contains(u'@');
    if (toMany) {
        terms_.push_back({p.get(), keys[0], keys[1], nullptr, {}});
        return;
    }
    if (p->modifier() == Predicate::Modifier::Direct &&
        p->rightExpression().kind() == PredicateExpression::Kind::Constant && keys.size() == 2 &&
        !path.contains(u'@')) {
        // Each comic's record is reached in the pass; the few records it
        // leads to are read once each.
        toOneTerms_.push_back({p.get(), keys[0], CompiledKeyPath(keys[1]), {}, {}});
        return;
    }
    // The empty string is only a probe: it matters whether matchesText() gives an answer at all,
    // not which one. Comparisons of the same key share one cache.
    if (p->modifier() == Predicate::Modifier::Direct && keys.size() == 1 && !path.isEmpty() &&
        !path.contains(u'@') && p->matchesText(QString()).has_value()) {
        auto cache = std::find_if(texts.begin(), texts.end(), [&](const auto& c) { return c->key() == path; });
        if (cache == texts.end()) cache = texts.insert(texts.end(), std::make_shared<SearchTextCache>(path));
        textTerms_.push_back({p.get(), *cache});
        return;
    }
    // What is left has no shortcut, so its key paths are noted, once each, for prepare() to load
    // in bulk.
    for (const QString& read : p->keyPaths())
        if (!otherPaths_.contains(read)) otherPaths_ << read;
}

void ComicSearchEvaluation::prepare(const QVariantList& comics) {
    // Answers are kept by record and by key, and either may stand for another value since the last
    // pass.
    for (ToOneTerm& term : toOneTerms_) {
        term.answers.clear();
        term.byKey.clear();
    }
    for (size_t i = 0; i < textTerms_.size(); ++i) {
        const bool sameBefore = std::any_of(textTerms_.begin(), textTerms_.begin() + qsizetype(i),
                                            [&](const TextTerm& t) { return t.texts == textTerms_[i].texts; });
        if (!sameBefore) textTerms_[i].texts->prepare(context_, comics);
    }
    if (terms_.empty() && otherPaths_.isEmpty()) return;
    std::vector<ManagedObject*> records;
    records.reserve(size_t(comics.size()));
    for (const QVariant& v : comics)
        if (auto* o = objectFromValue<ManagedObject>(v); o && o->managedObjectContext() == &context_)
            records.push_back(o);
    QStringList paths = otherPaths_;
    for (ToManyTerm& term : terms_) {
        auto values = context_.toManyAttributeValues(records, term.key, term.attribute);
        // Answers go by value index, so they hold only for the very same values object. If that
        // object has grown from 3 to 5 values, the 3 answers stay and two -1 are added. Without
        // values the comparison's path is loaded instead, for evaluating it on each comic.
        if (values != term.values) term.answers.clear();
        term.values = std::move(values);
        if (term.values)
            term.answers.resize(term.values->values().size(), -1);
        else if (!paths.contains(term.comparison->keyPath()))
            paths << term.comparison->keyPath();
    }
    if (!paths.isEmpty()) context_.prefetchKeyPaths(records, paths);
}

bool ComicSearchEvaluation::evaluate(const QVariant& comic) {
    Record record{objectFromValue(comic)};
    return evaluate(*search_, comic, record);
}

const ManagedObject* ComicSearchEvaluation::Record::managed() {
    // A flag of its own, because null is also a valid outcome of the cast and must not cause
    // another one.
    if (!cast) {
        cast = true;
        asManaged = dynamic_cast<const ManagedObject*>(object);
    }
    return asManaged;
}

bool ComicSearchEvaluation::evaluate(const Predicate& p, const QVariant& comic, Record& record) {
    if (p.kind() == Predicate::Kind::Compound) {
        // As Predicate::evaluate combines its parts.
        const QVector<PredicatePtr>& parts = p.subpredicates();
        switch (p.compoundType()) {
        case Predicate::CompoundType::And:
            for (const PredicatePtr& sub : parts)
                if (!evaluate(*sub, comic, record)) return false;
            return true;
        case Predicate::CompoundType::Or:
            for (const PredicatePtr& sub : parts)
                if (evaluate(*sub, comic, record)) return true;
            return false;
        // Not means that not all parts hold: one failing part is enough for true, and so is an
        // empty list.
        case Predicate::CompoundType::Not:
            for (const PredicatePtr& sub : parts)
                if (!evaluate(*sub, comic, record)) return true;
            return parts.isEmpty();
        }
        return false;
    }
    if (record.object)
        for (ToManyTerm& term : terms_) {
            if (term.comparison != &p || !term.values) continue;
            const quint32 *index = nullptr, *end = nullptr;
            // When the context has no indexes for this comic, the break leads past the other
            // lists, which do not hold this comparison, to p.evaluate() at the end.
            if (!context_.toManyAttributeIndexes(*term.values, record.managed(), &index, &end)) break;
            const std::vector<QVariant>& values = term.values->values();
            // Every index below needs its slot in `answers`, also when there are more values than
            // at prepare().
            if (term.answers.size() < values.size()) term.answers.resize(values.size(), -1);
            for (; index != end; ++index) {
                qint8& answer = term.answers[*index];
                if (answer < 0) answer = p.matchesValue(values[*index]) ? 1 : 0;
                if (answer) return true;
            }
            // No match among the comic's values, or no values at all: ANY over nothing is false.
            return false;
        }
    if (record.object)
        for (TextTerm& term : textTerms_) {
            if (term.comparison != &p) continue;
            if (const std::optional<QStringView> text = term.texts->textOf(record.object))
                return p.matchesText(*text).value_or(false);
            // The record holds no string at the key, so the comparison itself decides about null
            // and other types.
            break;
        }
    if (record.object)
        for (ToOneTerm& term : toOneTerms_) {
            if (term.comparison != &p) continue;
            // A comic whose key was met already in this pass need not look its record up.
            const std::optional<qint64> key = context_.unresolvedToOneKey(record.managed(), term.key);
            if (key)
                if (auto known = term.byKey.find(*key); known != term.byKey.end()) return known->second;
            // The walk's first step, then the rest of it from the record reached.
            const QVariant* step = record.object->storedValueForKey(term.key);
            const KeyValueCoding* target = step ? objectFromValue(*step) : nullptr;
            // A comic without a related record is left to the comparison's own handling of null.
            if (!target) break;
            auto [it, fresh] = term.answers.try_emplace(target, false);
            // The first comic that leads to a record pays for the test; later ones take the stored
            // answer.
            if (fresh) {
                QVariant buffer;
                it->second = p.matchesValue(term.rest.valueFrom(*step, buffer));
            }
            // The key was asked for before the walk, while the relationship was still unresolved.
            // Storing the answer under it lets the next comic with the same key skip the lookup.
            if (key) term.byKey.emplace(*key, it->second);
            return it->second;
        }
    // Reached by comparisons without a term, by values that are not records, and by each break
    // above.
    return p.evaluate(comic);
}

}  // namespace vlm
