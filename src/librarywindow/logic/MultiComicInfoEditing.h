// The multi-comic info editor without its window: the template made from the
// values the selected comics share, the apply toggles that the template's
// edits tick, the auto-fill settings (running volume and issue numbers,
// dates of publication in steps), and applying the ticked fields to every
// selected comic with its file written.
//
// The template is a detached value, never a record of the library: a
// dictionary whose keys answer as a comic's do ("title", "series.name",
// "credits" of elements with "person" and "role.name", "tags" of elements
// with "name", "primaryWriter", "primaryArtist", "rating", ...). So nothing
// made for the edit shows in the library, can be saved or comes back through
// Undo; reference records named in the template (series, publisher, genre,
// language, country, roles) are found or made only when applied to a comic.
//
// Toggles: every change of a template key ticks its toggle, removals from
// the credits or tags and edits in place of a credit's person or role or a
// tag's name included; changing an auto-fill setting ticks the toggle of its
// field. Values filled in when the editor opens tick nothing.
//
// Applying, comic by comic in the order given, between two runs of a
// progress session whose Cancel stops before the next comic (so every comic
// handled so far has its library record and its file in step):
// - a comic whose file does not open is marked missing and left alone; one
//   that opens but cannot hold a record (read-only) keeps its status and is
//   left alone; neither uses up a running number or date;
// - the file's record is taken first when it is newer, then the ticked
//   fields are applied and the comic's record is written once;
// - without the delete flags, a tag or credit the comic already has is not
//   given to it again.
// What was skipped, and why, is told through the shared prompter. Applying
// saves nothing and ends, like cancelling, with the library's one re-sort.
// Undo: one apply is one undo step ("Edit Comic Info") whose undo and redo
// write the changed comics' files again with their stamps moved on
// (ComicMetadataEdit::Session); taking a newer file record first is no edit
// and registers nothing, and the template never reaches the undo stack.
// Main thread only.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "library/ProgressSession.h"
#include "platform/KeyValue.h"

namespace vlm {

class ManagedObject;

// The toggle keys, the auto-fill keys and the template keys are named once.
namespace MultiComicKeys {
inline const QString title = QStringLiteral("title");
inline const QString series = QStringLiteral("series");
inline const QString publisher = QStringLiteral("publisher");
inline const QString genre = QStringLiteral("genre");
inline const QString comments = QStringLiteral("comments");
inline const QString language = QStringLiteral("language");
inline const QString country = QStringLiteral("country");
inline const QString rating = QStringLiteral("rating");
inline const QString credits = QStringLiteral("credits");
inline const QString tags = QStringLiteral("tags");
inline const QString volume = QStringLiteral("volume");
inline const QString issue = QStringLiteral("issue");
inline const QString publishDate = QStringLiteral("publishDate");
inline const QString primaryWriter = QStringLiteral("primaryWriter");
inline const QString primaryArtist = QStringLiteral("primaryArtist");

inline const QString autoFillVolumeFlag = QStringLiteral("autoFillVolumeFlag");
inline const QString autoFillVolumeStartNumber = QStringLiteral("autoFillVolumeStartNumber");
inline const QString autoFillIssueFlag = QStringLiteral("autoFillIssueFlag");
inline const QString autoFillIssueStartNumber = QStringLiteral("autoFillIssueStartNumber");
inline const QString autoFillPublishDateFlag = QStringLiteral("autoFillPublishDateFlag");
inline const QString autoFillPublishDate = QStringLiteral("autoFillPublishDate");
inline const QString autoFillPublishDateFrequencyTag = QStringLiteral("autoFillPublishDateFrequencyTag");
inline const QString deleteExistingCreditsFlag = QStringLiteral("deleteExistingCreditsFlag");
inline const QString deleteExistingTagsFlag = QStringLiteral("deleteExistingTagsFlag");
}  // namespace MultiComicKeys

struct MultiComicApplyResult {
    bool ran = false;        // false: nothing was ticked, or there was nothing to apply to
    bool cancelled = false;  // stopped before every comic was handled
    int applied = 0;         // comics changed (and, unless counted in writeFailed, written)
    int missing = 0;         // files that did not open: marked missing
    int readOnly = 0;        // files that cannot hold a record: left as they were
    int writeFailed = 0;     // changed in the library, but their files refused the record
};

class MultiComicInfoEditing {
public:
    struct Hooks {
        std::function<void()> sortComics;       // the library window's re-sort
        ProgressSessionFactory progressSession;  // the default session when unset
    };

    explicit MultiComicInfoEditing(Hooks hooks = {});
    ~MultiComicInfoEditing();
    MultiComicInfoEditing(const MultiComicInfoEditing&) = delete;
    MultiComicInfoEditing& operator=(const MultiComicInfoEditing&) = delete;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Opening: a new template holding the comics' common values, the
    // auto-fill settings at their opening values, no toggle ticked.
    void setComicsBeingEdited(const QList<ManagedObject*>& comics);
    const QList<ManagedObject*>& comicsBeingEdited() const { return comics_; }

    KeyValueDictionary& templateComic() const { return *template_; }
    KeyValueDictionary& autoFill() const { return *autoFill_; }
    KeyValueDictionary& toggles() const { return *toggles_; }
    bool isTicked(const QString& toggle) const { return toggles_->valueForKey(toggle).toBool(); }

    // The template's edits. An empty title stays empty (it is never applied).
    void setTitle(const QString& text);
    void setValue(const QString& key, const QVariant& value);
    // A reference by name ("series", "publisher", "genre", "language",
    // "country"); a blank name clears it.
    void setReferenceName(const QString& key, const QString& name);
    KeyValueCoding* addCredit();
    void removeCredits(const QList<KeyValueCoding*>& credits);
    void setCreditPerson(KeyValueCoding* credit, const QString& person);
    void setCreditRole(KeyValueCoding* credit, const QString& role);
    void setPrimaryWriter(KeyValueCoding* credit);
    void setPrimaryArtist(KeyValueCoding* credit);
    KeyValueCoding* addTag();
    void removeTags(const QList<KeyValueCoding*>& tags);
    void renameTag(KeyValueCoding* tag, const QString& name);

    // OK: applies the ticked fields to every comic, tells what was skipped,
    // then closes. Cancel: closes. Closing drops the template and re-sorts.
    MultiComicApplyResult okay();
    void cancel();

    // The common value of `key` over `comics`: the first set value, when
    // every later comic has that same value (passing over unset values
    // before it); else none.
    static QVariant commonValueForKey(const QString& key, const QList<ManagedObject*>& comics);
    // The tag names every comic has, when all have the same set of names (none otherwise).
    static std::optional<QStringList> commonTagNames(const QList<ManagedObject*>& comics);
    // The (person, role name) pairs every comic has as credits, when all
    // match pair for pair (none otherwise); a credit without a person counts
    // in the number but pairs with nothing.
    struct CreditPair {
        QString person;
        QString role;  // empty: no role
        bool operator==(const CreditPair&) const = default;
    };
    static std::optional<QList<CreditPair>> commonCredits(const QList<ManagedObject*>& comics);
    // The date after `date` for a frequency tag (0 a week, 1 two weeks, 2 a
    // month, 3 two, 4 three and 5 six months, 6 a year; others: `date`).
    static QDateTime nextPublishDate(const QDateTime& date, int frequencyTag);
    // The first date of the running dates: the month of `date` in UTC (or
    // January 2000), day 1, 00:00:00 UTC.
    static QDateTime startPublishDate(const QVariant& date);

private:
    void close();
    void observeTemplate();
    void stopObserving();
    void tick(const QString& toggle);
    std::shared_ptr<KeyValueDictionary> newCredit(const QString& person, const QString& role) const;
    std::shared_ptr<KeyValueDictionary> newTag(const QString& name) const;
    QVariantList without(const QString& key, const QList<KeyValueCoding*>& elements) const;
    QString reportOf(const MultiComicApplyResult& result) const;

    Hooks hooks_;
    QList<ManagedObject*> comics_;
    std::shared_ptr<KeyValueDictionary> template_;
    std::shared_ptr<KeyValueDictionary> autoFill_;
    std::shared_ptr<KeyValueDictionary> toggles_;
};

}  // namespace vlm
