#include "librarywindow/logic/MultiComicInfoEditing.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/DefaultReferenceRecords.h"
#include "library/Prompter.h"
#include "librarywindow/logic/ComicInfoChangeTracker.h"
#include "librarywindow/logic/ComicInfoEditing.h"
#include "librarywindow/logic/ComicInfoRules.h"
#include "librarywindow/logic/ComicMetadataEdit.h"
#include "librarywindow/logic/UndoSteps.h"
#include "platform/FetchRequest.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace K = MultiComicKeys;

namespace {

// The template's reference keys with their entities.
struct ReferenceKey {
    const QString& key;
    const char* entity;
};
const ReferenceKey kReferences[] = {{K::series, "Series"},   {K::publisher, "Publisher"}, {K::genre, "Genre"},
                                    {K::language, "Language"}, {K::country, "Country"}};

// A reference as the template keeps it: its name under "name", so that
// "series.name" reads the same on the template as on a comic.
QVariant referenceValue(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(QVariantMap{{QStringLiteral("name"), trimmed}});
}

QString nameOf(const QVariant& value) { return valueForKeyPath(value, QStringLiteral("name")).toString(); }

bool isLive(const ManagedObject* record) { return record && record->managedObjectContext() && !record->isDeleted(); }

// Reading the records a long walk over many comics meets (their tags, their
// credits) one fault at a time costs a query each; once a walk has met many,
// one read of all the entity's rows fills the rest at a fraction of the cost.
// So a walk that stops early reads little, and one that goes through
// thousands of comics reads each entity once.
class FaultBatch {
public:
    static constexpr int kFaultsBeforeOneRead = 2000;

    explicit FaultBatch(QString entity) : entity_(std::move(entity)) {}
    void meet(const ManagedObject* record) {
        if (done_ || !record || !record->isFault() || ++faults_ < kFaultsBeforeOneRead) return;
        done_ = true;
        if (ManagedObjectContext* context = record->managedObjectContext())
            context->executeFetchRequest(FetchRequest(entity_));
    }

private:
    QString entity_;
    int faults_ = 0;
    bool done_ = false;
};

QSet<QString> tagNames(const ManagedObject* comic, FaultBatch* batch = nullptr) {
    QSet<QString> names;
    for (ManagedObject* tag : comic->objectsForKey(QStringLiteral("tags"))) {
        if (!tag) continue;
        if (batch) batch->meet(tag);
        names.insert(tag->valueForKey(QStringLiteral("name")).toString());
    }
    return names;
}

// The keys of a template change and the toggle each ticks; the in-place paths
// into credits and tags tick theirs.
const QList<QPair<QString, QString>>& templateToggles() {
    static const QList<QPair<QString, QString>> table = [] {
        QList<QPair<QString, QString>> t;
        for (const QString& key : {K::title, K::publisher, K::series, K::genre, K::comments, K::language, K::country,
                                   K::rating, K::credits, K::tags})
            t.append({key, key});
        t.append({K::primaryWriter, K::credits});
        t.append({K::primaryArtist, K::credits});
        for (const QString& path : ComicInfoChangeTracker::inPlaceKeyPaths())
            t.append({path, path.section(QLatin1Char('.'), 0, 0)});
        return t;
    }();
    return table;
}

const QList<QPair<QString, QString>>& autoFillToggles() {
    static const QList<QPair<QString, QString>> table{
        {K::autoFillVolumeFlag, K::volume},
        {K::autoFillVolumeStartNumber, K::volume},
        {K::autoFillIssueFlag, K::issue},
        {K::autoFillIssueStartNumber, K::issue},
        {K::autoFillPublishDateFlag, K::publishDate},
        {K::autoFillPublishDate, K::publishDate},
        {K::autoFillPublishDateFrequencyTag, K::publishDate},
    };
    return table;
}

// Finds or makes, once per apply, the reference records the template names.
class RecordResolver {
public:
    explicit RecordResolver(ManagedObjectContext& context) : context_(context) {}

    ManagedObject* record(const QString& entity, const QString& name) {
        if (name.isEmpty()) return nullptr;
        const QString key = entity + QLatin1Char('\n') + name;
        if (auto it = found_.constFind(key); it != found_.constEnd()) return *it;
        ManagedObject* record = nullptr;
        FetchRequest request(entity, Predicate::parse(QStringLiteral("name == %@"), {name}), {}, 1);
        if (const auto existing = context_.executeFetchRequest(request); existing && !existing->empty())
            record = existing->front();
        if (!record && (record = context_.insertNewObject(entity)))
            record->setValueForKey(QStringLiteral("name"), name);
        found_.insert(key, record);
        return record;
    }

private:
    ManagedObjectContext& context_;
    QHash<QString, ManagedObject*> found_;
};

// What the template holds, read once for the whole apply.
struct TemplateValues {
    struct Credit {
        QString person;
        QString role;
        bool primaryWriter = false;
        bool primaryArtist = false;
    };
    QVariant title, comments, rating;
    QHash<QString, QString> referenceNames;  // by template key
    QList<Credit> credits;
    QStringList tags;

    explicit TemplateValues(const KeyValueDictionary& t) {
        title = t.valueForKey(K::title);
        comments = t.valueForKey(K::comments);
        rating = t.valueForKey(K::rating);
        for (const ReferenceKey& r : kReferences) referenceNames.insert(r.key, nameOf(t.valueForKey(r.key)));
        KeyValueCoding* writer = objectFromValue(t.valueForKey(K::primaryWriter));
        KeyValueCoding* artist = objectFromValue(t.valueForKey(K::primaryArtist));
        for (const QVariant& value : t.valueForKey(K::credits).toList())
            if (KeyValueCoding* c = objectFromValue(value))
                credits.append({c->valueForKey(QStringLiteral("person")).toString(),
                                c->valueForKeyPath(QStringLiteral("role.name")).toString(), c == writer, c == artist});
        for (const QVariant& value : t.valueForKey(K::tags).toList())
            if (KeyValueCoding* tag = objectFromValue(value)) tags << tag->valueForKey(QStringLiteral("name")).toString();
    }
};

}  // namespace

MultiComicInfoEditing::MultiComicInfoEditing(Hooks hooks)
    : hooks_(std::move(hooks)),
      template_(std::make_shared<KeyValueDictionary>()),
      autoFill_(std::make_shared<KeyValueDictionary>()),
      toggles_(std::make_shared<KeyValueDictionary>()) {}

MultiComicInfoEditing::~MultiComicInfoEditing() { stopObserving(); }

// --- Opening ---------------------------------------------------------------

QVariant MultiComicInfoEditing::commonValueForKey(const QString& key, const QList<ManagedObject*>& comics) {
    QVariant candidate;
    for (ManagedObject* comic : comics) {
        if (!comic) continue;
        const QVariant value = comic->valueForKey(key);
        if (isNullValue(candidate)) {
            candidate = value;
            continue;
        }
        if (isNullValue(value) || value != candidate) return {};
    }
    return isNullValue(candidate) ? QVariant() : candidate;
}

std::optional<QStringList> MultiComicInfoEditing::commonTagNames(const QList<ManagedObject*>& comics) {
    if (comics.isEmpty() || !comics.first()) return std::nullopt;
    FaultBatch batch(QStringLiteral("Tag"));
    const QSet<QString> reference = tagNames(comics.first(), &batch);
    for (qsizetype i = 1; i < comics.size(); ++i)
        if (!comics[i] || tagNames(comics[i], &batch) != reference) return std::nullopt;
    QStringList names;
    for (ManagedObject* tag : comics.first()->objectsForKey(QStringLiteral("tags")))
        if (tag) names << tag->valueForKey(QStringLiteral("name")).toString();
    return names;
}

std::optional<QList<MultiComicInfoEditing::CreditPair>> MultiComicInfoEditing::commonCredits(
    const QList<ManagedObject*>& comics) {
    if (comics.isEmpty() || !comics.first()) return std::nullopt;
    // Pairs by person and role record; a credit without a person counts but
    // pairs with nothing.
    struct Pair {
        QString person;
        const ManagedObject* role;
    };
    FaultBatch batch(QStringLiteral("Credit"));
    const std::vector<ManagedObject*> firstCredits = comics.first()->objectsForKey(QStringLiteral("credits"));
    QList<Pair> pairs;
    for (ManagedObject* credit : firstCredits) {
        if (!credit) continue;
        batch.meet(credit);
        const QVariant person = credit->valueForKey(QStringLiteral("person"));
        if (!isNullValue(person)) pairs.append({person.toString(), credit->objectForKey(QStringLiteral("role"))});
    }
    for (qsizetype i = 1; i < comics.size(); ++i) {
        if (!comics[i]) return std::nullopt;
        const std::vector<ManagedObject*> credits = comics[i]->objectsForKey(QStringLiteral("credits"));
        if (credits.size() != firstCredits.size()) return std::nullopt;
        QList<bool> used(pairs.size(), false);
        for (ManagedObject* credit : credits) {
            batch.meet(credit);
            const QVariant person = credit ? credit->valueForKey(QStringLiteral("person")) : QVariant();
            const ManagedObject* role = credit ? credit->objectForKey(QStringLiteral("role")) : nullptr;
            qsizetype match = -1;
            for (qsizetype p = 0; p < pairs.size() && match < 0; ++p)
                if (!used[p] && !isNullValue(person) && pairs[p].person == person.toString() && pairs[p].role == role)
                    match = p;
            if (match < 0) return std::nullopt;
            used[match] = true;
        }
    }
    QList<CreditPair> common;
    for (const Pair& p : pairs)
        common.append({p.person, p.role ? p.role->valueForKey(QStringLiteral("name")).toString() : QString()});
    return common;
}

std::shared_ptr<KeyValueDictionary> MultiComicInfoEditing::newCredit(const QString& person, const QString& role) const {
    return std::make_shared<KeyValueDictionary>(
        QVariantMap{{QStringLiteral("person"), person}, {QStringLiteral("role"), referenceValue(role)}});
}

std::shared_ptr<KeyValueDictionary> MultiComicInfoEditing::newTag(const QString& name) const {
    return std::make_shared<KeyValueDictionary>(QVariantMap{{QStringLiteral("name"), name}});
}

void MultiComicInfoEditing::setComicsBeingEdited(const QList<ManagedObject*>& comics) {
    stopObserving();
    comics_ = comics;
    template_ = std::make_shared<KeyValueDictionary>();
    toggles_ = std::make_shared<KeyValueDictionary>();
    autoFill_ = std::make_shared<KeyValueDictionary>(QVariantMap{
        {K::autoFillVolumeFlag, false},
        {K::autoFillIssueFlag, false},
        {K::autoFillPublishDateFlag, false},
        {K::autoFillPublishDateFrequencyTag, 0},
        {K::deleteExistingCreditsFlag, false},
        {K::deleteExistingTagsFlag, false},
    });

    KeyValueDictionary& t = *template_;
    t.setValueForKey(K::title, commonValueForKey(K::title, comics));
    for (const ReferenceKey& r : kReferences) {
        const QVariant common = commonValueForKey(r.key, comics);
        t.setValueForKey(r.key, isNullValue(common) ? QVariant() : referenceValue(nameOf(common)));
    }
    t.setValueForKey(K::comments, commonValueForKey(K::comments, comics));
    // Without a common language or country, the settings' defaults.
    ManagedObjectContext* context = nullptr;
    for (ManagedObject* comic : comics)
        if (isLive(comic)) context = comic->managedObjectContext();
    if (context) {
        const UserDefaultsController& values = UserDefaultsController::shared();
        if (isNullValue(t.valueForKey(K::language)))
            if (ManagedObject* language = defaultLanguage(*context, values))
                t.setValueForKey(K::language, referenceValue(nameOf(language->selfValue())));
        if (isNullValue(t.valueForKey(K::country)))
            if (ManagedObject* country = defaultCountry(*context, values))
                t.setValueForKey(K::country, referenceValue(nameOf(country->selfValue())));
    }
    autoFill_->setValueForKey(K::autoFillPublishDate, commonValueForKey(QStringLiteral("datePublished"), comics));
    autoFill_->setValueForKey(K::autoFillVolumeStartNumber, commonValueForKey(K::volume, comics));
    autoFill_->setValueForKey(K::autoFillIssueStartNumber, commonValueForKey(QStringLiteral("issueLabel"), comics));

    if (const auto names = commonTagNames(comics); names && !names->isEmpty()) {
        QVariantList tags;
        for (const QString& name : *names) tags << objectValue(newTag(name));
        t.setValueForKey(K::tags, tags);
        autoFill_->setValueForKey(K::deleteExistingTagsFlag, true);
    }
    if (const auto pairs = commonCredits(comics); pairs && !pairs->isEmpty()) {
        QVariantList credits;
        for (const CreditPair& p : *pairs) credits << objectValue(newCredit(p.person, p.role));
        t.setValueForKey(K::credits, credits);
        autoFill_->setValueForKey(K::deleteExistingCreditsFlag, true);
        ComicInfoRules::updatePrimaryWriterAndArtist(&t);
    }
    t.setValueForKey(K::rating, commonValueForKey(K::rating, comics));
    observeTemplate();
}

// --- Toggles ---------------------------------------------------------------

void MultiComicInfoEditing::tick(const QString& toggle) {
    if (!isTicked(toggle)) toggles_->setValueForKey(toggle, true);
}

void MultiComicInfoEditing::observeTemplate() {
    for (const auto& [path, toggle] : templateToggles())
        template_->addObserver(this, path, [this, toggle = toggle](const KeyValueChange&) { tick(toggle); });
    for (const auto& [key, toggle] : autoFillToggles())
        autoFill_->addObserver(this, key, [this, toggle = toggle](const KeyValueChange&) { tick(toggle); });
}

void MultiComicInfoEditing::stopObserving() {
    if (template_) template_->removeObserver(this);
    if (autoFill_) autoFill_->removeObserver(this);
}

// --- The template's edits ----------------------------------------------------

void MultiComicInfoEditing::setTitle(const QString& text) {
    // An empty title is never applied, so it stays empty here.
    setValue(K::title, text.isEmpty() ? QVariant() : QVariant(text));
}

void MultiComicInfoEditing::setValue(const QString& key, const QVariant& value) {
    if (template_->valueForKey(key) != value) template_->setValueForKey(key, value);
}

void MultiComicInfoEditing::setReferenceName(const QString& key, const QString& name) {
    setValue(key, referenceValue(name));
}

QVariantList MultiComicInfoEditing::without(const QString& key, const QList<KeyValueCoding*>& elements) const {
    QVariantList kept;
    for (const QVariant& value : template_->valueForKey(key).toList())
        if (!elements.contains(objectFromValue(value))) kept << value;
    return kept;
}

KeyValueCoding* MultiComicInfoEditing::addCredit() {
    const std::shared_ptr<KeyValueDictionary> credit = newCredit(L("Anonymous"), {});
    template_->setValueForKey(K::credits, template_->valueForKey(K::credits).toList() << objectValue(credit));
    return credit.get();
}

void MultiComicInfoEditing::removeCredits(const QList<KeyValueCoding*>& credits) {
    for (const QString& key : {K::primaryWriter, K::primaryArtist})
        if (credits.contains(objectFromValue(template_->valueForKey(key)))) template_->setValueForKey(key, {});
    template_->setValueForKey(K::credits, without(K::credits, credits));
    ComicInfoRules::updatePrimaryWriterAndArtist(template_.get());
}

void MultiComicInfoEditing::setCreditPerson(KeyValueCoding* credit, const QString& person) {
    if (credit) credit->setValueForKey(QStringLiteral("person"), person);
}

void MultiComicInfoEditing::setCreditRole(KeyValueCoding* credit, const QString& role) {
    if (!credit) return;
    credit->setValueForKey(QStringLiteral("role"), referenceValue(role));
    ComicInfoRules::updatePrimaryWriterAndArtist(template_.get());
}

void MultiComicInfoEditing::setPrimaryWriter(KeyValueCoding* credit) { setValue(K::primaryWriter, objectValue(credit)); }

void MultiComicInfoEditing::setPrimaryArtist(KeyValueCoding* credit) { setValue(K::primaryArtist, objectValue(credit)); }

KeyValueCoding* MultiComicInfoEditing::addTag() {
    const std::shared_ptr<KeyValueDictionary> tag = newTag(L("Unknown Tag"));
    template_->setValueForKey(K::tags, template_->valueForKey(K::tags).toList() << objectValue(tag));
    return tag.get();
}

void MultiComicInfoEditing::removeTags(const QList<KeyValueCoding*>& tags) {
    template_->setValueForKey(K::tags, without(K::tags, tags));
}

void MultiComicInfoEditing::renameTag(KeyValueCoding* tag, const QString& name) {
    const QString trimmed = name.trimmed();
    if (tag && !trimmed.isEmpty()) tag->setValueForKey(QStringLiteral("name"), trimmed);
}

// --- Dates -----------------------------------------------------------------

QDateTime MultiComicInfoEditing::startPublishDate(const QVariant& date) {
    const QDateTime given = date.toDateTime().toUTC();
    int year = given.isValid() ? given.date().year() : 0;
    int month = given.isValid() ? given.date().month() : 0;
    if (year == 0 || month == 0) {
        year = 2000;
        month = 1;
    }
    return QDateTime(QDate(year, month, 1), QTime(0, 0), QTimeZone::utc());
}

QDateTime MultiComicInfoEditing::nextPublishDate(const QDateTime& date, int frequencyTag) {
    const QDateTime utc = date.toUTC();
    switch (frequencyTag) {
    case 0: return utc.addDays(7);
    case 1: return utc.addDays(14);
    case 2: return utc.addMonths(1);
    case 3: return utc.addMonths(2);
    case 4: return utc.addMonths(3);
    case 5: return utc.addMonths(6);
    case 6: return utc.addYears(1);
    default: return utc;
    }
}

// --- Applying ----------------------------------------------------------------

MultiComicApplyResult MultiComicInfoEditing::okay() {
    MultiComicApplyResult result;
    bool anyTicked = false;
    for (const QVariant& value : toggles_->values()) anyTicked = anyTicked || value.toBool();
    ManagedObjectContext* context = nullptr;
    for (ManagedObject* comic : comics_)
        if (!context && isLive(comic)) context = comic->managedObjectContext();
    if (!anyTicked || !context) {
        close();
        return result;
    }
    result.ran = true;

    const TemplateValues values(*template_);
    const KeyValueDictionary& fill = *autoFill_;
    const QVariant volumeStart = fill.valueForKey(K::autoFillVolumeStartNumber);
    const QVariant issueStart = fill.valueForKey(K::autoFillIssueStartNumber);
    const bool volumeGiven = !isNullValue(volumeStart) && !volumeStart.toString().isEmpty();
    const bool issueGiven = !isNullValue(issueStart) && !issueStart.toString().isEmpty();
    int volumeCounter = volumeGiven ? ComicBook::integerValue(volumeStart.toString()) : 1;
    int issueCounter = issueGiven ? ComicBook::integerValue(issueStart.toString()) : 1;
    QDateTime date = startPublishDate(fill.valueForKey(K::autoFillPublishDate));
    const int frequency = fill.valueForKey(K::autoFillPublishDateFrequencyTag).toInt();
    const bool deleteCredits = fill.valueForKey(K::deleteExistingCreditsFlag).toBool();
    const bool deleteTags = fill.valueForKey(K::deleteExistingTagsFlag).toBool();

    RecordResolver records(*context);
    ComicMetadataEdit::Session undoStep(*context, L("Edit Comic Info"));

    const auto applyTo = [&](ManagedObject* comic) {
        if (isTicked(K::publishDate)) {
            comic->setValueForKey(QStringLiteral("datePublished"), date);
            if (fill.valueForKey(K::autoFillPublishDateFlag).toBool()) date = nextPublishDate(date, frequency);
        }
        if (isTicked(K::volume)) {
            if (fill.valueForKey(K::autoFillVolumeFlag).toBool())
                comic->setValueForKey(K::volume, volumeCounter++);
            else
                comic->setValueForKey(K::volume, volumeGiven ? QVariant(volumeCounter) : QVariant());
        }
        if (isTicked(K::issue)) {
            if (fill.valueForKey(K::autoFillIssueFlag).toBool())
                comic->setValueForKey(QStringLiteral("issueLabel"), QString::number(issueCounter++));
            else
                comic->setValueForKey(QStringLiteral("issueLabel"),
                                      issueGiven ? QVariant(QString::number(issueCounter)) : QVariant());
        }
        if (isTicked(K::title) && !values.title.toString().isEmpty()) comic->setValueForKey(K::title, values.title);
        if (isTicked(K::comments)) comic->setValueForKey(K::comments, values.comments);
        for (const ReferenceKey& r : kReferences)
            if (isTicked(r.key))
                comic->setValueForKey(
                    r.key, objectValue(records.record(QLatin1String(r.entity), values.referenceNames.value(r.key))));
        if (isTicked(K::rating)) comic->setValueForKey(K::rating, isNullValue(values.rating) ? 0 : values.rating);

        if (isTicked(K::credits)) {
            if (deleteCredits) {
                comic->setValueForKey(K::primaryWriter, {});
                comic->setValueForKey(K::primaryArtist, {});
                for (ManagedObject* credit : comic->objectsForKey(K::credits)) {
                    comic->removeObject(K::credits, credit);
                    context->deleteObject(credit);
                }
            }
            const std::vector<ManagedObject*> existing = comic->objectsForKey(K::credits);
            for (const TemplateValues::Credit& c : values.credits) {
                ManagedObject* credit = nullptr;
                for (ManagedObject* had : existing)
                    if (had && had->valueForKey(QStringLiteral("person")).toString() == c.person &&
                        had->valueForKeyPath(QStringLiteral("role.name")).toString() == c.role)
                        credit = had;
                if (!credit && (credit = context->insertNewObject(QStringLiteral("Credit")))) {
                    credit->setValueForKey(QStringLiteral("person"), c.person);
                    if (ManagedObject* role = records.record(QStringLiteral("Role"), c.role))
                        credit->setValueForKey(QStringLiteral("role"), role->selfValue());
                    comic->addObject(K::credits, credit);
                }
                if (credit && c.primaryWriter)
                    comic->setValueForKey(K::primaryWriter, credit->selfValue());
                else if (credit && c.primaryArtist)
                    comic->setValueForKey(K::primaryArtist, credit->selfValue());
            }
        }
        if (isTicked(K::tags)) {
            if (deleteTags)
                for (ManagedObject* tag : comic->objectsForKey(K::tags)) {
                    comic->removeObject(K::tags, tag);
                    context->deleteObject(tag);
                }
            QSet<QString> had = deleteTags ? QSet<QString>() : tagNames(comic);
            for (const QString& name : values.tags) {
                if (had.contains(name)) continue;
                had.insert(name);
                if (ManagedObject* tag = context->insertNewObject(QStringLiteral("Tag"))) {
                    tag->setValueForKey(QStringLiteral("name"), name);
                    comic->addObject(K::tags, tag);
                }
            }
        }
    };

    std::unique_ptr<ProgressSession> session = hooks_.progressSession ? hooks_.progressSession() : makeProgressSession();
    session->beginModalSession();
    session->setValueForKeyPath(QStringLiteral("properties.windowTitle"), L("Edit Comic Info"));
    session->setValueForKeyPath(QStringLiteral("properties.message"), L("Changing the comics..."));
    session->setValueForKeyPath(QStringLiteral("properties.isCancelHidden"), false);
    session->setValueForKeyPath(QStringLiteral("properties.defaultButtonTitle"), L("Cancel"));
    session->setValueForKeyPath(QStringLiteral("properties.currentIndex"), 0);
    session->setValueForKeyPath(QStringLiteral("properties.maxIndex"), int(comics_.size()));
    int position = 0;
    for (ManagedObject* comic : comics_) {
        if (!session->checkpoint([] { return false; })) {
            result.cancelled = true;
            break;
        }
        session->setValueForKeyPath(QStringLiteral("properties.currentIndex"), ++position);
        if (!isLive(comic)) continue;
        session->setValueForKeyPath(QStringLiteral("properties.filename"), comic->valueForKey(K::title));
        // The file's newer record first (no edit of the user's); the one
        // write follows the edit.
        const ComicEditCheck check = [comic, context] {
            const UndoRegistrationPause sync(*context);
            return canEditMetadataOfComicBook(comic, ComicMetadataSyncDirection::FromFileOnly);
        }();
        if (check.access == ComicFileAccess::Missing) {
            comic->setValueForKey(QStringLiteral("status"), int(ComicBook::Missing));
            ++result.missing;
            continue;
        }
        if (check.access == ComicFileAccess::ReadOnly) {
            ++result.readOnly;
            continue;
        }
        applyTo(comic);
        ++result.applied;
        if (ComicBookUtils::updateMetadata(comic, check.archive.get()) != ComicMetadataSync::WrittenToFile)
            ++result.writeFailed;
        undoStep.addComic(comic);
    }
    session->endModalSession();
    session->closeWindow();
    undoStep.end();

    const QString report = reportOf(result);
    if (!report.isEmpty())
        Prompter::shared().runAlert(
            Alert{L("Some comics were not changed"), report, {L("OK")}, Alert::Style::Informational});
    close();
    return result;
}

QString MultiComicInfoEditing::reportOf(const MultiComicApplyResult& result) const {
    QStringList lines;
    if (result.missing > 0)
        lines << L("%1 of the comics could not be found; they are marked missing.").arg(result.missing);
    if (result.readOnly > 0)
        lines << L("%1 of the comics are read-only files or folders; they were left as they were.").arg(result.readOnly);
    if (result.writeFailed > 0)
        lines << L("%1 of the comics were changed in the library, but their files did not take the change; it will be "
                   "written when they are next synced.")
                     .arg(result.writeFailed);
    return lines.join(QLatin1Char('\n'));
}

void MultiComicInfoEditing::cancel() { close(); }

void MultiComicInfoEditing::close() {
    // The template, never in the library, is dropped when the editor opens
    // again, so the fields showing it can let go of it first.
    stopObserving();
    comics_.clear();
    if (hooks_.sortComics) hooks_.sortComics();
}

}  // namespace vlm
