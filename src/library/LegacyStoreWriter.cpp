// The made-up content of an older store. Every comic has reference records,
// its own tag records, credits, pages and a reading state; the first comics
// carry the cases the upgrades convert:
//
//   version 4                         earlier generation
//   0  archiveSize -5, in two lists,  0-2  a "Favourite" tag record each
//      page 2 bookmarked "Good bit"   3    no reading state
//   1  archiveSize 3 GiB, one credit  even  a comic file of 100+i bytes in
//      that is primary writer and           the comic folder (odd: missing)
//      primary artist                 i%3 == 2  no issue number
//   2  a PDF comic: pages             i%4 == 3  no cover bytes
//      "<title>.pdf_<n>.tif", page 1  beta1: the last page of odd comics
//      "cover.tif"                          is hidden
//   3  a page of 2^31-1 bytes
//   0-2  a "Favourite" tag record each
//   even  in "Reading List A"
//
// Comics are written 500 at a time, each group saved and forgotten, so a
// large store is written in bounded memory.
#include "library/LegacyStoreWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <cstdio>

#include "library/ComicDocInfo.h"
#include "library/LegacyModels.h"
#include "library/MigrationUtilities.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

// Comics per save. With 1200 comics the groups are 0-499, 500-999 and 1000-1199. Changing it moves
// the save points and the memory used, but no comic's values, since those are computed from the
// comic's index alone.
constexpr int kChunk = 500;

// Fixed in UTC so that the dates do not shift with the machine's time zone. Dates are counted from
// here: comic 3 is published on 5 March 2009, and each comic is added on 2 March 2010.
const QDateTime kBaseDate(QDate(2009, 3, 2), QTime(0, 0), QTimeZone::utc());

QVariant refTo(ManagedObject* object) { return objectValue(object); }

// The reference records both kinds share, by entity, in creation order.
const QList<QPair<QString, QStringList>>& referenceNames() {
    // A list, not a hash, because the order counts: reference() picks records by position, so Role
    // 0 has to stay "Writer" and Role 1 "Artist". Reordering or adding names changes which comics
    // get which record.
    static const QList<QPair<QString, QStringList>> names = {
        {"Genre", {"Action", "Drama", "Horror"}},
        {"Publisher", {"Marvel", "DC"}},
        {"Series", {"Series A", "Series B", "Series C"}},
        {"Role", {"Writer", "Artist"}},
        {"Language", {"English", "French"}},
        {"Country", {"USA"}},
    };
    return names;
}

// Fills one store. The steps share context_ and ids_: run opens the context, writes and saves the
// reference records, fills ids_ from them, and only then can writeComic link comics to them
// through reference().
class Writer {
public:
    Writer(LegacyStoreWriter::Kind kind, const LegacyStoreWriter::Options& options)
        : kind_(kind), options_(options) {}

    bool run(const QString& path, Error* error) {
        auto model = kind_ == LegacyStoreWriter::Kind::Version4 ? LegacyModels::version4()
                     : kind_ == LegacyStoreWriter::Kind::Beta0  ? LegacyModels::beta0()
                                                                : LegacyModels::beta1();
        // The path is the temporary file that write made. On failure the context is null and the
        // error has been set by the call, so it is passed up unchanged.
        context_ = MigrationUtilities::createRetainedCoreDataStackWithStorePath(
            path, model, PersistentStoreCoordinator::SQLiteStoreType(), error);
        if (!context_) return false;
        // Version 4 stores carry a "version" entry in their metadata; the two beta kinds get none
        // here. The path must be the one the store was just opened at, because setMetadata
        // compares the two and changes nothing when they differ.
        if (isVersion4())
            MigrationUtilities::setMetadata(QStringLiteral("4"), QStringLiteral("version"), path, context_.get());
        const auto references = writeReferences();
        if (!context_->save(error)) return false;
        // Saved records have their lasting identifiers; later groups find them by those.
        for (auto it = references.begin(); it != references.end(); ++it)
            for (ManagedObject* o : it.value()) ids_[it.key()].push_back(o->objectID());
        // The inner bound cuts the last group short. With no comics the loop is skipped and the
        // store holds just the reference records saved above.
        for (int start = 0; start < options_.comics; start += kChunk) {
            for (int i = start; i < std::min(options_.comics, start + kChunk); ++i) writeComic(i);
            if (!context_->save(error)) return false;
            // Drops the records of this group, and the reference records with them. From here on
            // the pointers in `references` must not be used; ids_ is what lasts from one group to
            // the next.
            context_->reset();
        }
        // Gives up the context, and the coordinator it owns, before success is reported, so that
        // this run no longer holds the file when write renames it.
        context_.reset();
        return true;
    }

private:
    bool isVersion4() const { return kind_ == LegacyStoreWriter::Kind::Version4; }

    // The map hands over its values in key order, not in the order they are written at the call,
    // so no value may depend on another being set first. The new record stays unsaved until run's
    // next save.
    ManagedObject* insert(const QString& entity, const QVariantMap& values) {
        ManagedObject* o = context_->insertNewObject(entity);
        for (auto it = values.begin(); it != values.end(); ++it) o->setValueForKey(it.key(), it.value());
        return o;
    }
    // Wraps the index round the entity's records, so any comic number will do. The record is
    // looked up again by identifier on each call, which keeps this working after a reset. The
    // entity must have records in ids_, or the remainder would divide by zero.
    ManagedObject* reference(const QString& entity, int index) {
        const auto& ids = ids_[entity];
        return context_->objectWithID(ids.at(index % ids.size()));
    }

    // The pointers returned are to unsaved records, grouped by entity in creation order. run keeps
    // that order when it turns them into identifiers, and it gives the numbers that reference()
    // takes.
    QHash<QString, std::vector<ManagedObject*>> writeReferences() {
        QHash<QString, std::vector<ManagedObject*>> made;
        for (const auto& [entity, names] : referenceNames())
            for (const QString& name : names)
                made[entity].push_back(insert(entity, {{"name", name}, {"isDefault", true}}));
        if (isVersion4()) {
            // First of the lists, so it is number 0 for reference("ManualGroup", n); the two
            // reading lists below become 1 and 2. The member calls in writeVersion4Details rely on
            // these numbers.
            made["ManualGroup"].push_back(insert("ManualGroup", {{"name", "Library"},
                                                                 {"priority", 1000},
                                                                 {"isDefault", true},
                                                                 {"isEditable", false},
                                                                 {"selectorName", "libraryGroup"},
                                                                 {"sortDescriptorsData", QByteArray("sort")},
                                                                 {"tableColumnsData", QByteArray("columns")}}));
            for (const char* name : {"Reading List A", "Reading List B"})
                made["ManualGroup"].push_back(
                    insert("ManualGroup", {{"name", name}, {"priority", 10}, {"isEditable", true}}));
            // Not kept in `made`, because no comic is linked to it.
            insert("SmartGroup", {{"name", "Unread"},
                                  {"priority", 20},
                                  {"isEditable", true},
                                  {"predicateData", QByteArray("readingCount == 0")}});
        }
        return made;
    }

    // Inserts one comic with its tags and pages, then leaves the rest to the method for the
    // store's kind. Nothing is saved here; run saves the whole group at once.
    void writeComic(int i) {
        const QString title = LegacyStoreWriter::titleOf(i);
        ManagedObject* comic = insert("ComicBook", {{"title", title},
                                                    {"volume", 1},
                                                    {"rating", i % 6},
                                                    {"comments", QStringLiteral("Notes on %1").arg(title)},
                                                    {"datePublished", kBaseDate.addDays(i)},
                                                    {"dateAdded", kBaseDate.addYears(1)}});
        // Each entity wraps by its own count. Comic 4 gets Series B (4 % 3 = 1), Marvel (4 % 2 =
        // 0), Drama, English and the single country, USA.
        comic->setValueForKey("series", refTo(reference("Series", i)));
        comic->setValueForKey("publisher", refTo(reference("Publisher", i)));
        comic->setValueForKey("genre", refTo(reference("Genre", i)));
        comic->setValueForKey("language", refTo(reference("Language", i)));
        comic->setValueForKey("country", refTo(reference("Country", i)));

        // A new record for each comic even where names repeat: comics 0 and 7 are both tagged "Tag
        // 0" through two separate records. An upgrade therefore meets equal names that are not the
        // same record.
        comic->addObject("tags", insert("Tag", {{"name", QStringLiteral("Tag %1").arg(i % 7)}}));
        if (i < 3) comic->addObject("tags", insert("Tag", {{"name", "Favourite"}}));

        const bool pdf = isVersion4() && i == 2;
        std::vector<ManagedObject*> pages;
        for (int p = 0; p < options_.pagesPerComic; ++p) {
            QString name = QStringLiteral("page_%1.jpg").arg(p + 1);
            // The number in the PDF names is p itself, while the ordinary names count from p + 1.
            // For comic 2 with three pages this gives "cover.tif", "Comic 0003.pdf_1.tif" and
            // "Comic 0003.pdf_2.tif".
            if (pdf) name = p == 0 ? QStringLiteral("cover.tif") : QStringLiteral("%1.pdf_%2.tif").arg(title).arg(p);
            ManagedObject* page = insert("ComicPage", {{"name", name},
                                                       {"uncompressedSize", 1000 * (p + 1)},
                                                       {"displayOrder", p},
                                                       {"imageType", "public.jpeg"}});
            // Replaces the ordinary size on the first page with the largest signed 32-bit number.
            // With no pages per comic this case does not arise.
            if (isVersion4() && i == 3 && p == 0) page->setValueForKey("uncompressedSize", 2147483647LL);
            const bool hidden = p == options_.pagesPerComic - 1 && i % 2 == 1;
            // Beta1 pages all get an explicit value, true or false. Version 4 pages get one only
            // when hidden, and only for odd comics with i % 5 == 4, so comics 9, 19, 29 and so on.
            // Beta0 pages are left without a value.
            if (kind_ == LegacyStoreWriter::Kind::Beta1 || (isVersion4() && hidden && i % 5 == 4))
                page->setValueForKey("isHidden", hidden);
            comic->addObject("pages", page);
            pages.push_back(page);
        }
        if (isVersion4())
            writeVersion4Details(comic, i, pages);
        else
            writeEarlierDetails(comic, i, title);
    }

    // Adds what version 4 keeps on the comic itself (reading count, archive type and size), then
    // its credits, reading state, cover and list memberships. `pages` holds the comic's pages in
    // display order and may be empty.
    void writeVersion4Details(ManagedObject* comic, int i, const std::vector<ManagedObject*>& pages) {
        comic->setValueForKey("issueLabel", QString::number(i + 1));
        comic->setValueForKey("readingCount", i % 4);
        // Set apart from the count above, so the two need not agree: comic 2 has a count of 2 and
        // no date.
        if (i % 2) comic->setValueForKey("lastReadingDate", kBaseDate.addDays(400 + i));
        comic->setValueForKey("archiveType", i == 2 ? 3 : 1);
        // The 3 is widened before the shift because 3 * 2^30 = 3221225472 does not fit in a 32-bit
        // int. Comic 0 gets a negative size, and comics from 2 on get 1000000 + i.
        comic->setValueForKey("archiveSize", i == 0 ? qint64(-5) : i == 1 ? qint64(3) << 30 : qint64(1000000 + i));

        // One record fills both primary relationships and is in the credits once, with the
        // writer's role. The other comics have two records, such as "Writer 1" and "Artist 1" for
        // comic 0.
        if (i == 1) {
            ManagedObject* both = insert("Credit", {{"person", "Both Hands"}});
            both->setValueForKey("role", refTo(reference("Role", 0)));
            comic->addObject("credits", both);
            comic->setValueForKey("primaryWriter", refTo(both));
            comic->setValueForKey("primaryArtist", refTo(both));
        } else {
            ManagedObject* writer = insert("Credit", {{"person", QStringLiteral("Writer %1").arg(i + 1)}});
            writer->setValueForKey("role", refTo(reference("Role", 0)));
            ManagedObject* artist = insert("Credit", {{"person", QStringLiteral("Artist %1").arg(i + 1)}});
            artist->setValueForKey("role", refTo(reference("Role", 1)));
            comic->addObject("credits", writer);
            comic->addObject("credits", artist);
            comic->setValueForKey("primaryWriter", refTo(writer));
            comic->setValueForKey("primaryArtist", refTo(artist));
        }

        // Inserted by class rather than through insert(), because the address is set with
        // ComicDocInfo's own setUrl. The path is made up from the title; no file is written for
        // it.
        auto* docInfo = context_->insertNewObject<ComicDocInfo>("ComicDocInfo");
        docInfo->setUrl(QStringLiteral("/comics/%1.cbz").arg(LegacyStoreWriter::titleOf(i)));
        // Keeps the position inside the comic: comic 4 with three pages stops at page index 1. The
        // test for no pages avoids a remainder by zero.
        docInfo->setValueForKey("lastPagePosition", pages.empty() ? 0 : i % int(pages.size()));
        docInfo->setValueForKey("pageMode", 1);
        docInfo->setValueForKey("scaleFactor", 1.5);
        docInfo->setValueForKey("windowFrame", "{{0, 0}, {800, 600}}");
        comic->setValueForKey("docInfo", refTo(docInfo));
        // Needs a second page to point at. The bookmark is tied both to that page and to the
        // reading state.
        if (i == 0 && pages.size() > 1) {
            ManagedObject* bookmark = insert("Bookmark", {{"name", "Good bit"}});
            bookmark->setValueForKey("page", refTo(pages[1]));
            docInfo->addObject("bookmarks", bookmark);
        }

        comic->setValueForKey("coverThumbnail", refTo(context_->insertNewObject("BinaryBlob")));

        // `list` is the creation order of the ManualGroup records: 1 is "Reading List A", 2 is
        // "Reading List B". The library list, 0, gets no membership records.
        auto member = [&](int list, int order) {
            ManagedObject* m = insert("ManualGroupMember", {{"displayOrder", order}});
            m->setValueForKey("group", refTo(reference("ManualGroup", list)));
            m->setValueForKey("comicBook", refTo(comic));
        };
        // Orders are neither consecutive nor in comic order: in list A, comics 2 and 4 have orders
        // 2 and 4, and comic 0 follows them with 5.
        if (i == 0) {
            member(1, 5);
            member(2, 7);
        } else if (i % 2 == 0) {
            member(1, i);
        }
    }

    // Adds what both beta kinds share. The archive fields sit on the reading state here and not on
    // the comic, the issue is a number and not a label, and there is one credit with no primary
    // relationship.
    void writeEarlierDetails(ManagedObject* comic, int i, const QString& title) {
        const QString file = options_.comicFolder.isEmpty()
                                 ? QString()
                                 : QDir(options_.comicFolder).filePath(title + QStringLiteral(".cbz"));
        if (!file.isEmpty()) {
            // Set for odd comics too, though only even ones get a file, so the upgrade meets both
            // found and missing files. With no comic folder, neither an address nor a file is
            // made.
            comic->setValueForKey("url", file);
            if (i % 2 == 0) {
                QFile f(file);
                if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(100 + i, 'c'));
            }
        }
        if (i % 3 != 2) comic->setValueForKey("issue", i + 1);
        // The title is appended so that each cover has its own bytes and can be told from the
        // others. Comics 3, 7, 11 and so on have none.
        if (i % 4 != 3) comic->setValueForKey("coverThumbnailData", QByteArray("\xFF\xD8\xFF") + title.toUtf8());

        ManagedObject* writer = insert("Credit", {{"person", QStringLiteral("Writer %1").arg(i + 1)}});
        writer->setValueForKey("role", refTo(reference("Role", 0)));
        comic->addObject("credits", writer);

        // Everything a comic has without a reading state must be set above this line, or comic 3
        // would lose it as well.
        if (i == 3) return;  // a comic that was never opened has no reading state
        ManagedObject* docInfo = insert("ComicDocInfo", {{"archiveType", 1},
                                                         {"archiveSize", 999},
                                                         {"readingCount", i % 4},
                                                         {"lastReadingDate", kBaseDate.addDays(500 + i)},
                                                         {"lastPagePosition", 1},
                                                         {"scaleFactor", 1.25}});
        comic->setValueForKey("docInfo", refTo(docInfo));
    }

    LegacyStoreWriter::Kind kind_;
    LegacyStoreWriter::Options options_;
    std::unique_ptr<ManagedObjectContext> context_;
    // Identifiers by entity, in creation order; a position here is the index that reference()
    // takes. Filled once, after the first save, and still good after each reset of the context.
    QHash<QString, std::vector<ManagedObjectID>> ids_;
};

}  // namespace

// Matches the exact lower-case names; any other text, the empty one included, gives no kind.
std::optional<LegacyStoreWriter::Kind> LegacyStoreWriter::kindNamed(const QString& name) {
    if (name == QLatin1String("v4")) return Kind::Version4;
    if (name == QLatin1String("beta0")) return Kind::Beta0;
    if (name == QLatin1String("beta1")) return Kind::Beta1;
    return std::nullopt;
}

// Four digits is the least width, not a limit: index 0 gives "Comic 0001" and index 9999 gives
// "Comic 10000". The comic file names and cover bytes are built from it too.
QString LegacyStoreWriter::titleOf(int index) {
    return QStringLiteral("Comic %1").arg(index + 1, 4, 10, QLatin1Char('0'));
}

bool LegacyStoreWriter::write(Kind kind, const QString& path, const Options& options, Error* error) {
    if (options.comics < 0 || options.pagesPerComic < 0) {
        setError(error, MigrationUtilities::errorDomain(), 0, L("The number of comics or pages is negative."), path);
        return false;
    }
    if (!options.comicFolder.isEmpty() && !QFileInfo::exists(path) && !QDir().mkpath(options.comicFolder)) {
        setError(error, MigrationUtilities::errorDomain(), 0, L("The comic folder cannot be made."),
                 options.comicFolder);
        return false;
    }
    return MigrationUtilities::writeNewStore(
        path, [&](const QString& temporary, Error* e) { return Writer(kind, options).run(temporary, e); }, error);
}

}  // namespace vlm
