// Records are described as the store's writes (one RecordWrite per record,
// values by property index) and saved 2,000 comics at a time, each group with
// its credits, tags, reading states, pages and bookmarks; references to
// records of an earlier group use the primary keys that group was given.
// Both ends of every relationship with a stored inverse are written, as a
// context would write them.
#include "library/LibraryGenerator.h"

#include <QTimeZone>
#include <QHash>
#include <array>
#include <functional>
#include <map>

#include "library/ComicAppDelegate.h"
#include "library/ComicDocInfo.h"
#include "library/LibraryModel.h"
#include "library/MigrationUtilities.h"
#include "platform/Localized.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm {

namespace {

using Coordinator = PersistentStoreCoordinator;

constexpr int kChunk = 2000;

const std::array<const char*, 16> kAdjectives = {"Amazing", "Uncanny", "Dark",    "Silent", "Last",   "Iron",
                                                 "Savage",  "Hidden",  "Golden",  "Broken", "Wild",   "Eternal",
                                                 "Crimson", "Midnight", "Lost",   "Secret"};
const std::array<const char*, 20> kNouns = {"Knight", "Empire", "Detective", "Planet",  "Legion",
                                            "Witch",  "Harbor", "Machine",   "Garden",  "Ranger",
                                            "Phantom", "Tide",  "Circus",    "Frontier", "Kingdom",
                                            "Voyage", "Saga",   "Hunter",    "Oracle",  "Alley"};
const std::array<const char*, 20> kFirstNames = {"Alan", "Brian", "Chris", "Dana", "Emma", "Frank", "Grace",
                                                 "Hiro", "Ines",  "Jack",  "Kate", "Liam", "Maya",  "Neil",
                                                 "Olga", "Paul",  "Quinn", "Rosa", "Sam",  "Tara"};
const std::array<const char*, 25> kLastNames = {"Moore",  "Vaughan", "Claremont", "Simone",   "Rios",
                                                "Miller", "Ennis",   "Urasawa",   "Gaiman",   "Kirby",
                                                "Ditko",  "Brubaker", "Fraction", "Aja",      "Hickman",
                                                "Bendis", "Waid",    "Ross",      "Lee",      "Romita",
                                                "Bagley", "Starlin", "Kubert",    "Sienkiewicz", "Novak"};
const std::array<const char*, 40> kTags = {
    "noir",     "horror",   "superhero", "manga",    "western",  "humour",  "science fiction", "fantasy",
    "crime",    "romance",  "war",       "pulp",     "indie",    "classic", "biography",       "mystery",
    "thriller", "adventure", "drama",    "satire",   "cosmic",   "mecha",   "steampunk",       "cyberpunk",
    "kaiju",    "heist",    "spy",       "pirates",  "samurai",  "zombies", "vampires",        "robots",
    "magic",    "sports",   "music",     "history",  "mythology", "travel", "family",          "school"};
const std::array<const char*, 3> kRoles = {"Writer", "Penciller", "Colorist"};
const QDateTime kBaseDate(QDate(2009, 3, 2), QTime(0, 0), QTimeZone::utc());


class Writer {
public:
    Writer(const LibraryGenerator::Options& options, std::shared_ptr<Coordinator> coordinator)
        : options_(options), coordinator_(std::move(coordinator)) {
        const ManagedObjectModel& model = coordinator_->model();
        for (const char* name : {"ComicBook", "ComicPage", "ComicDocInfo", "Credit", "Tag", "Bookmark", "Series",
                                 "Publisher", "Genre", "Role", "ManualGroup", "ManualGroupMember"})
            entities_[name] = model.entity(QLatin1String(name));
    }

    bool run(Error* error) {
        QVariantMap metadata = coordinator_->metadata();
        metadata.insert(ComicAppDelegate::versionKey(), QString::number(ComicAppDelegate::applicationStoreVersion()));
        coordinator_->setMetadata(metadata);

        if (!writeReferences(error)) return false;
        for (int start = 0; start < options_.comics; start += kChunk)
            if (!writeComics(start, std::min(options_.comics, start + kChunk), error)) return false;
        return writeLists(error);
    }

private:
    const EntityDescription* entity(const char* name) const { return entities_.value(QLatin1String(name)); }

    // A new insert of `name` in the request; its index there.
    int insert(const char* name) {
        const EntityDescription* e = entity(name);
        Coordinator::RecordWrite w;
        w.entity = e;
        const size_t n = size_t(e->propertyCount());
        w.values.resize(n);
        w.toOne.resize(n);
        w.toMany.resize(n);
        request_.inserts.push_back(std::move(w));
        return int(request_.inserts.size()) - 1;
    }
    Coordinator::RecordWrite& record(int i) { return request_.inserts[size_t(i)]; }
    // The property index of `key`, looked up once per entity and key text
    // (the keys are literals, so their addresses stand for them).
    size_t slot(const EntityDescription* e, const char* key) {
        auto& index = slots_[{e, key}];
        if (index == 0) index = e->propertyIndex(QLatin1String(key)) + 1;
        Q_ASSERT(index > 0);
        return size_t(index - 1);
    }
    void set(int i, const char* key, QVariant value) {
        Coordinator::RecordWrite& w = record(i);
        w.values[slot(w.entity, key)] = std::move(value);
    }
    void setToOne(int i, const char* key, Coordinator::Ref target) {
        Coordinator::RecordWrite& w = record(i);
        w.toOne[slot(w.entity, key)] = target;
    }
    void addToMany(int i, const char* key, Coordinator::Ref member) {
        Coordinator::RecordWrite& w = record(i);
        w.toMany[slot(w.entity, key)].push_back(member);
    }
    static Coordinator::Ref inRequest(int index) { return {0, index}; }
    static Coordinator::Ref stored(qint64 key) { return {key, -1}; }

    // Saves the request; the keys its inserts were given.
    std::optional<std::vector<qint64>> save(Error* error) {
        auto keys = coordinator_->save(request_, error);
        request_ = {};
        return keys;
    }

    // Reference records named by `nameOf`, saved; their keys.
    bool writeNamed(const char* name, int count, const std::function<QString(int)>& nameOf,
                    std::vector<qint64>& keys, Error* error) {
        for (int i = 0; i < count; ++i) {
            const int r = insert(name);
            set(r, "name", nameOf(i));
            set(r, "isDefault", false);
        }
        auto saved = save(error);
        if (!saved) return false;
        keys = std::move(*saved);
        return true;
    }

    bool writeReferences(Error* error) {
        return writeNamed("Series", options_.series, LibraryGenerator::seriesNameOf, series_, error) &&
               writeNamed("Publisher", options_.publishers, LibraryGenerator::publisherNameOf, publishers_, error) &&
               writeNamed("Genre", options_.genres, LibraryGenerator::genreNameOf, genres_, error) &&
               writeNamed("Role", int(kRoles.size()), [](int i) { return QString::fromLatin1(kRoles[size_t(i)]); },
                          roles_, error);
    }

    static qint64 pick(const std::vector<qint64>& keys, int i) {
        return keys.empty() ? 0 : keys[size_t(i) % keys.size()];
    }

    void writeComic(int i) {
        const int c = insert("ComicBook");
        set(c, "title", LibraryGenerator::titleOf(i));
        set(c, "issueLabel", QString::number(i % 500 + 1));
        set(c, "volume", qint64(i % 16 + 1));
        set(c, "rating", qint64((i * 7) % 6));
        if (i % 2 == 0)
            set(c, "comments", QStringLiteral("Issue %1 of %2, with a %3 on the cover.")
                                   .arg(i % 500 + 1)
                                   .arg(LibraryGenerator::seriesNameOf(i % std::max(1, options_.series)))
                                   .arg(QString::fromLatin1(kNouns[size_t(i * 3) % kNouns.size()]).toLower()));
        set(c, "datePublished", kBaseDate.addMonths(-(i % 360)));
        set(c, "dateAdded", kBaseDate.addSecs(qint64(i) * 600));
        if (i % 3 == 0) {
            set(c, "lastReadingDate", kBaseDate.addSecs(qint64(i) * 600 + 86400));
            set(c, "readingCount", qint64(i % 5 + 1));
        } else {
            set(c, "readingCount", qint64(0));
        }
        set(c, "archiveType", qint64(1));
        set(c, "archiveSize", qint64(20000000 + (qint64(i) * 7919) % 50000000));
        set(c, "archiveUncompressedSize", qint64(21000000 + (qint64(i) * 7919) % 50000000));
        set(c, "status", qint64(0));
        if (qint64 s = pick(series_, i)) setToOne(c, "series", stored(s));
        if (qint64 p = pick(publishers_, i)) setToOne(c, "publisher", stored(p));
        if (qint64 g = pick(genres_, i)) setToOne(c, "genre", stored(g));

        const int credits = std::clamp(options_.creditsPerComic, 0, int(kRoles.size()));
        for (int k = 0; k < credits; ++k) {
            const int credit = insert("Credit");
            set(credit, "person", LibraryGenerator::personOf(i, k));
            setToOne(credit, "role", stored(roles_[size_t(k)]));
            addToMany(c, "credits", inRequest(credit));
            if (k == 0) setToOne(c, "primaryWriter", inRequest(credit));
            if (k == 1) setToOne(c, "primaryArtist", inRequest(credit));
        }
        const int tags = std::clamp(options_.tagsPerComic, 0, 3);
        for (int k = 0; k < tags; ++k) {
            const int tag = insert("Tag");
            set(tag, "name", LibraryGenerator::tagOf(i, k));
            set(tag, "isDefault", false);
            addToMany(c, "tags", inRequest(tag));
        }

        const int info = insert("ComicDocInfo");
        set(info, "fileAliasData",
            ComicDocInfo::pathTextData(QStringLiteral("/home/reader/Comics/%1/%2.cbz").arg(i % 100).arg(LibraryGenerator::titleOf(i))));
        set(info, "lastPagePosition", qint64(i % 3 == 0 ? 1 : 0));
        setToOne(info, "owner", inRequest(c));
        setToOne(c, "docInfo", inRequest(info));

        const bool bookmarked = options_.bookmarkEvery > 0 && i % options_.bookmarkEvery == 0;
        const int bookmarkedPage = std::min(5, options_.pagesPerComic);
        const bool hidesLast = options_.hiddenEvery > 0 && i % options_.hiddenEvery == options_.hiddenEvery - 1;
        for (int p = 1; p <= options_.pagesPerComic; ++p) {
            const int page = insert("ComicPage");
            set(page, "name", QStringLiteral("page%1.jpg").arg(p, 3, 10, QLatin1Char('0')));
            set(page, "uncompressedSize", qint64(400000 + (i * 31 + p * 17) % 600000));
            set(page, "displayOrder", qint64(p));
            set(page, "isHidden", hidesLast && p == options_.pagesPerComic);
            set(page, "isOversized", false);
            set(page, "imageType", QStringLiteral("JPEG image"));
            setToOne(page, "book", inRequest(c));
            if (bookmarked && p == bookmarkedPage) {
                const int mark = insert("Bookmark");
                set(mark, "name", QStringLiteral("Favourite panel %1").arg(i));
                setToOne(mark, "page", inRequest(page));
                setToOne(mark, "owner", inRequest(info));
                setToOne(page, "bookmark", inRequest(mark));
            }
        }
    }

    bool writeComics(int start, int end, Error* error) {
        std::vector<int> comicIndexes;
        for (int i = start; i < end; ++i) {
            comicIndexes.push_back(int(request_.inserts.size()));
            writeComic(i);
        }
        auto keys = save(error);
        if (!keys) return false;
        for (int index : comicIndexes) comics_.push_back((*keys)[size_t(index)]);
        return true;
    }

    bool writeLists(Error* error) {
        const int members = std::min(options_.membersPerList, options_.comics);
        for (int l = 0; l < options_.lists; ++l) {
            const int list = insert("ManualGroup");
            set(list, "name", LibraryGenerator::listNameOf(l));
            set(list, "priority", qint64(4000));
            set(list, "isDefault", false);
            set(list, "isEditable", true);
            for (int m = 0; m < members; ++m) {
                const int member = insert("ManualGroupMember");
                set(member, "displayOrder", qint64(m + 1));
                setToOne(member, "group", inRequest(list));
                setToOne(member, "comicBook",
                         stored(comics_[size_t(LibraryGenerator::listMember(options_, l, m))]));
            }
        }
        return save(error).has_value();
    }

    LibraryGenerator::Options options_;
    std::shared_ptr<Coordinator> coordinator_;
    QHash<QString, const EntityDescription*> entities_;
    std::map<std::pair<const EntityDescription*, const char*>, int> slots_;
    Coordinator::SaveRequest request_;
    std::vector<qint64> series_, publishers_, genres_, roles_, comics_;
};

QString fromList(const char* const* list, size_t size, int i) { return QString::fromLatin1(list[size_t(i) % size]); }

}  // namespace

QString LibraryGenerator::titleOf(int comic) {
    return QStringLiteral("%1 %2 %3")
        .arg(fromList(kAdjectives.data(), kAdjectives.size(), comic * 5),
             fromList(kNouns.data(), kNouns.size(), comic / 16))
        .arg(comic / 320 + 1);
}

QString LibraryGenerator::seriesNameOf(int series) {
    return QStringLiteral("%1 %2 Vol. %3")
        .arg(fromList(kAdjectives.data(), kAdjectives.size(), series),
             fromList(kNouns.data(), kNouns.size(), series / 16))
        .arg(series / 320 + 1);
}

QString LibraryGenerator::publisherNameOf(int publisher) {
    return QStringLiteral("%1 %2 Press").arg(fromList(kLastNames.data(), kLastNames.size(), publisher),
                                             fromList(kNouns.data(), kNouns.size(), publisher / 25));
}

QString LibraryGenerator::genreNameOf(int genre) {
    return QStringLiteral("%1 %2").arg(fromList(kTags.data(), kTags.size(), genre)).arg(genre / int(kTags.size()) + 1);
}

int LibraryGenerator::personCount() { return int(kFirstNames.size() * kLastNames.size()); }

QString LibraryGenerator::personOf(int comic, int credit) {
    const int person = (comic * 3 + credit * 131) % personCount();
    return QStringLiteral("%1 %2").arg(fromList(kFirstNames.data(), kFirstNames.size(), person),
                                       fromList(kLastNames.data(), kLastNames.size(), person / int(kFirstNames.size())));
}

int LibraryGenerator::tagNameCount() { return int(kTags.size()); }

QString LibraryGenerator::tagName(int index) { return fromList(kTags.data(), kTags.size(), index); }

QString LibraryGenerator::tagOf(int comic, int tag) {
    // Offsets 0, 8 and 27 keep the three tags of a comic apart.
    return tagName(comic + tag * (tag == 2 ? 27 : 8 * tag));
}

QString LibraryGenerator::listNameOf(int list) { return QStringLiteral("Reading List %1").arg(list + 1, 2, 10, QLatin1Char('0')); }

int LibraryGenerator::listMember(const Options& options, int list, int member) {
    // Lists start at spread-out comics and run on from there.
    const qint64 start = options.lists > 0 ? qint64(list) * options.comics / options.lists : 0;
    return int((start + qint64(member) * 3) % std::max(1, options.comics));
}

bool LibraryGenerator::write(const QString& path, const Options& options, Error* error) {
    if (options.comics < 0 || options.pagesPerComic < 0 || options.creditsPerComic < 0 || options.tagsPerComic < 0 ||
        options.series < 0 || options.publishers < 0 || options.genres < 0 || options.lists < 0 ||
        options.membersPerList < 0 || options.bookmarkEvery < 0 || options.hiddenEvery < 0) {
        setError(error, MigrationUtilities::errorDomain(), 0, L("A number of the generated library is negative."),
                 path);
        return false;
    }
    return MigrationUtilities::writeNewStore(
        path,
        [&](const QString& temporary, Error* e) {
            auto coordinator = std::make_shared<Coordinator>(LibraryModel::model());
            return coordinator->addPersistentStore(Coordinator::SQLiteStoreType(), temporary, e) &&
                   Writer(options, coordinator).run(e);
        },
        error);
}

}  // namespace vlm
