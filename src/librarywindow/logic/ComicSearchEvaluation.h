// The search link's filter over many comics, answered as the search
// predicate answers it comic by comic, only sooner.
//
// - "ANY credits.person LIKE[c] ..." and "ANY tags.name ...": the values come
//   from ManagedObjectContext::toManyAttributeValues (one store query for
//   the library, no credit or tag records made) and each distinct value is
//   tested once; a comic whose credits or tags are in memory, or changed
//   there, is read from itself.
// - "publisher.name CONTAINS[c] ...": each publisher is tested once a pass.
// - "title CONTAINS[c] ...": the titles are read from copies kept side by
//   side (SearchTextCache), each checked against the comic's own string.
// - Anything else is evaluated as it stands.
// prepare() runs before each pass over the comics (the search link's
// loading hook): it reads what is not read yet and takes in the changes
// made since the last pass.
#pragma once

#include <QString>
#include <QStringView>
#include <QVariantList>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Predicate.h"

namespace vlm {

class KeyValueCoding;
class ManagedObject;
class ManagedObjectContext;
class ToManyAttributeValues;

// The texts of one key of many records, copied side by side, so that a
// pass over them reads memory in order (each record's own string lies
// anywhere). An entry keeps the string it was copied from and serves only
// while the record holds that very string: a shared Qt string never changes,
// so an edit, an undo or a reload gives the record another one, and the
// entry is copied again.
class SearchTextCache {
public:
    explicit SearchTextCache(QString key) : key_(std::move(key)) {}
    const QString& key() const { return key_; }
    // Before a pass over `objects`: kept when they are the last list given
    // or a part of it in the same order, else copied afresh.
    void prepare(ManagedObjectContext& context, const QVariantList& objects);
    // The text the record holds at the key, best asked in the order of the
    // list; nullopt when it holds no string there.
    std::optional<QStringView> textOf(const KeyValueCoding* record);

private:
    static constexpr size_t kNotCopied = size_t(-1);
    static constexpr size_t kAhead = 16;
    struct Entry {
        const KeyValueCoding* record = nullptr;
        QString held;  // the record's string when last read
        size_t offset = kNotCopied;  // of its copy in chars_
    };
    void copy(Entry& entry, const QString& text);

    QString key_;
    std::vector<Entry> entries_;
    std::vector<char16_t> chars_;
    size_t cursor_ = 0;
};

class ComicSearchEvaluation {
public:
    using TextCaches = std::vector<std::shared_ptr<SearchTextCache>>;
    // `search`: the predicate of the search text in its scope; `texts`: the
    // copies of the comics' texts, kept from one search to the next (ones
    // for other keys are added).
    ComicSearchEvaluation(ManagedObjectContext& context, PredicatePtr search, TextCaches& texts);

    // `search` evaluated through this evaluation: the filter to set.
    static std::pair<PredicatePtr, std::shared_ptr<ComicSearchEvaluation>> make(ManagedObjectContext& context,
                                                                                  PredicatePtr search,
                                                                                  TextCaches& texts);

    // Whether `filter` is the predicate make() gave for this evaluation.
    bool isFilter(const Predicate& filter) const { return &filter == filter_; }
    // Before a pass over `comics`: their credits' and tags' values are read
    // where they are not yet, the rest of what the search reads is loaded
    // for all of them at once.
    void prepare(const QVariantList& comics);
    bool evaluate(const QVariant& comic);

private:
    // A comparison through a to-many relationship, answered from the values.
    struct ToManyTerm {
        const Predicate* comparison = nullptr;
        QString key, attribute;
        std::shared_ptr<const ToManyAttributeValues> values;
        std::vector<qint8> answers;  // by value index: -1 not tested yet
    };

    // A comparison through a to-one relationship ("publisher.name"): the
    // answer for each record it leads to, found in this pass (records do
    // not change during one).
    struct ToOneTerm {
        const Predicate* comparison = nullptr;
        QString key;
        CompiledKeyPath rest;
        std::unordered_map<const KeyValueCoding*, bool> answers;
        // By the key a comic holds before it looks the record up.
        std::unordered_map<qint64, bool> byKey;
    };

    // A text comparison of the comics' own key ("title CONTAINS[c] ...").
    struct TextTerm {
        const Predicate* comparison = nullptr;
        std::shared_ptr<SearchTextCache> texts;
    };

    // The comic evaluated, as a record when it is one (cast when first needed).
    struct Record {
        const KeyValueCoding* object = nullptr;
        bool cast = false;
        const ManagedObject* asManaged = nullptr;
        const ManagedObject* managed();
    };
    bool evaluate(const Predicate& p, const QVariant& comic, Record& record);
    void collectTerms(const PredicatePtr& p, TextCaches& texts);

    ManagedObjectContext& context_;
    PredicatePtr search_;
    const Predicate* filter_ = nullptr;
    std::vector<ToManyTerm> terms_;
    std::vector<ToOneTerm> toOneTerms_;
    std::vector<TextTerm> textTerms_;
    QStringList otherPaths_;  // what the other comparisons read
};

}  // namespace vlm
