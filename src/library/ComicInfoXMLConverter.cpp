/*
 * Turns the bytes of a ComicInfo.xml into the JSON text of a metadata record. The convert method
 * parses the bytes with libxml2, reads elements by name through ElementReader and sorts the values
 * into two objects: info for the fields the record has a place for, extra for what is kept beside
 * them. An absent element leaves its key out instead of writing an empty value. Two pieces of
 * state outlive a call: the libxml2 entity loader, installed once before the first parse, and the
 * language tables, loaded under a mutex.
 */
#include "library/ComicInfoXMLConverter.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <QHash>
#include <QSet>
#include <climits>
#include <memory>
#include <mutex>

#include "library/ComicBook.h"
#include "library/ComicMetadataFormat.h"
#include "library/Resources.h"
#include "platform/FileSystem.h"

using nlohmann::json;

namespace vlm {

namespace {

// Refuses every external resource: DTDs, external entities, XIncludes.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The loader is a libxml2 global, so it also governs other parses in the process that go through
// it. call_once makes a second thread wait until the loader is in place before it goes on to
// parse.
void installEntityLoader() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

// The tree has to be released by libxml2's own function, which frees the nodes with it; node
// pointers must not outlive the DocPtr.
struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// Reads elements by name: the first element of that name in document order,
// outside any namespace; its value is its first text or CDATA child.
class ElementReader {
public:
    // Borrows the document, so the owner must outlive the reader. A null document is allowed and
    // makes every read absent.
    explicit ElementReader(xmlDoc* doc) : doc_(doc) {}

    // Absent means no document, no such element, or an element without a text or CDATA child, so
    // <Title/> is absent. Plain text is trimmed and CDATA is kept as written: <Title> Foo </Title>
    // gives "Foo".
    std::optional<QString> plain(const char* name) const {
        if (!doc_) return std::nullopt;
        xmlXPathContext* context = xmlXPathNewContext(doc_);
        if (!context) return std::nullopt;
        // The name is pasted into the XPath expression unescaped, so it must be a plain element
        // name from the code, not text from a document.
        const QByteArray expression = QByteArray("//") + name;
        xmlXPathObject* result =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), context);
        std::optional<QString> value;
        // The result is null when the evaluation fails, and its node set can be null or empty when
        // nothing matches; each case leaves the value absent.
        if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
            const xmlNode* element = result->nodesetval->nodeTab[0];
            // Comments and nested elements are passed over. An entity declared by the document
            // stays a separate reference node, so "A&x;B" reads as "A".
            for (const xmlNode* child = element->children; child; child = child->next) {
                if (child->type == XML_TEXT_NODE) {
                    value = text(child->content).trimmed();
                    break;
                }
                if (child->type == XML_CDATA_SECTION_NODE) {
                    value = text(child->content);
                    break;
                }
            }
        }
        // The value is already a copy of the text, so the XPath objects can go; the nodes
        // themselves belong to the document and stay.
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return value;
    }

    // Splits the value of one element and trims each piece. Empty pieces are kept: "Ann, ,Bob"
    // with a comma gives "Ann", "" and "Bob".
    std::optional<QStringList> list(const char* name, QChar separator) const {
        const auto value = plain(name);
        if (!value) return std::nullopt;
        QStringList pieces = value->split(separator);
        for (QString& piece : pieces) piece = trimSpacesAndTabs(piece);
        return pieces;
    }

private:
    static QString text(const xmlChar* content) {
        return content ? QString::fromUtf8(reinterpret_cast<const char*>(content)) : QString();
    }
    // Narrower than QString::trimmed: line breaks at the ends stay. For " a\t" begin stops at 1
    // and end at 2, which leaves "a"; for blank text the two meet and the result is empty.
    static QString trimSpacesAndTabs(const QString& s) {
        qsizetype begin = 0, end = s.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(s[begin])) ++begin;
        while (end > begin && blank(s[end - 1])) --end;
        return s.mid(begin, end - begin);
    }

    xmlDoc* doc_;
};

// The integer value of a text, as a comic's issue label has one.
int integerValue(const std::optional<QString>& text) { return text ? ComicBook::integerValue(*text) : 0; }

std::string utf8(const QString& s) { return s.toStdString(); }

struct LanguageTables {
    QHash<QString, QString> names;  // code -> name
    QSet<QString> accepted;         // lines of the default language list
};

// Loaded on first use and kept; a failed load is tried again next time.
std::optional<LanguageTables> loadLanguageTables() {
    // The lock is held for the whole load, so two first callers do not both read and parse the
    // resources. Callers get a copy of the tables and use it after the lock is released.
    static std::mutex mutex;
    static std::optional<LanguageTables> tables;
    std::lock_guard lock(mutex);
    if (tables) return tables;

    const auto table = readResourceText(QStringLiteral("isolangs.json"));
    const auto list = readResourceText(QStringLiteral("db_default_languages.txt"));
    // Returning before the assignment to tables is what lets a later call try again.
    if (!table || !list) return std::nullopt;
    json parsed;
    try {
        parsed = json::parse(table->toStdString());
    } catch (const json::exception&) {
        return std::nullopt;
    }
    if (!parsed.is_object()) return std::nullopt;

    LanguageTables loaded;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        // An entry that is no object, or has no string "name", is skipped by itself; the rest of
        // the table still loads.
        if (!it.value().is_object()) continue;
        const auto name = it.value().find("name");
        if (name == it.value().end() || !name->is_string()) continue;
        loaded.names.insert(QString::fromStdString(it.key()), QString::fromStdString(name->get<std::string>()));
    }
    // Lines are stored untrimmed, so a name is accepted only when it equals a whole line character
    // for character.
    for (const QString& line : list->split(QLatin1Char('\n'))) loaded.accepted.insert(line);
    tables = std::move(loaded);
    return tables;
}

}  // namespace

// Looks the code up in the table, then the name it found in the accepted list. Both matches are
// exact: a table that holds only "fr" has no entry for "FR".
std::optional<QString> ComicInfoXMLConverter::languageNameForCode(const QString& code) {
    const auto tables = loadLanguageTables();
    if (!tables) return std::nullopt;
    const auto it = tables->names.constFind(code);
    if (it == tables->names.constEnd() || !tables->accepted.contains(*it)) return std::nullopt;
    return *it;
}

ComicInfoConversion ComicInfoXMLConverter::convert(const QByteArray& xml, const QDateTime& now) {
    // Must run before the parse below, which would otherwise use libxml2's default loader.
    installEntityLoader();

    DocPtr doc;
    // The size limit, 1,048,576 bytes, also keeps the cast of the size to int below from
    // overflowing.
    if (!xml.isEmpty() && xml.size() <= kMaxComicInfoBytes) {
        // A damaged document is normal input here: no error reports.
        doc.reset(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                    XML_PARSE_NOWARNING));
        // Recovery can hand back a document without a root element. Dropping it makes such input
        // count as not parsed.
        if (doc && !xmlDocGetRootElement(doc.get())) doc.reset();
    }
    const ElementReader read(doc.get());

    json info = json::object();
    json extra = json::object();
    // Only an absent value is skipped; a value that is present but empty is written as "".
    const auto putText = [](json& object, const char* key, const std::optional<QString>& value) {
        if (value) object[key] = utf8(*value);
    };

    putText(info, "title", read.plain("Title"));
    putText(info, "series", read.plain("Series"));
    putText(info, "publisher", read.plain("Publisher"));
    putText(info, "genre", read.plain("Genre"));

    // A code without an accepted name is kept as it stands in extra, so the record still carries
    // it.
    if (const auto code = read.plain("LanguageISO")) {
        if (const auto name = languageNameForCode(*code))
            info["language"] = utf8(*name);
        else
            extra["LanguageISO"] = utf8(*code);
    }

    putText(info, "comments", read.plain("Summary"));
    putText(info, "volume", read.plain("Volume"));
    putText(info, "numberOfIssues", read.plain("Count"));
    putText(info, "issue", read.plain("Number"));

    // An absent element counts as 0, and the two keys are written together or not at all: a Year
    // of 2012 without a Month gives 2012 and 0, and neither appears.
    const int year = integerValue(read.plain("Year"));
    const int month = integerValue(read.plain("Month"));
    if (year > 0 && month > 0) {
        info["publicationMonth"] = month;
        info["publicationYear"] = year;
    }

    // Each pair is the XML element and the role its people get; the two differ only for
    // CoverArtist, which becomes "Cover". The order here is the order of the credits in the
    // record.
    static const std::pair<const char*, const char*> kCreditElements[] = {
        {"Writer", "Writer"},     {"Penciller", "Penciller"}, {"Inker", "Inker"},
        {"Colorist", "Colorist"}, {"Letterer", "Letterer"},   {"CoverArtist", "Cover"},
        {"Editor", "Editor"},
    };
    json credits = json::array();
    for (const auto& [element, role] : kCreditElements) {
        // Each name becomes a credit of its own: a Writer element with "Ann, Bob" adds two
        // credits, both with the role "Writer".
        if (const auto people = read.list(element, QLatin1Char(',')))
            for (const QString& person : *people) credits.push_back({{"person", utf8(person)}, {"role", role}});
    }
    if (!credits.empty()) info["credits"] = std::move(credits);

    // These hold one entry per line, so they are split at line breaks and stored as arrays, while
    // the elements in the next loop are stored as single texts.
    for (const char* element : {"Characters", "Teams", "Locations"}) {
        if (const auto lines = read.list(element, QLatin1Char('\n'))) {
            json array = json::array();
            for (const QString& line : *lines) array.push_back(utf8(line));
            extra[element] = std::move(array);
        }
    }
    for (const char* element : {"AlternateSeries", "Notes", "Imprint", "Web", "Format", "StoryArc",
                                "SeriesGroup", "AgeRating", "BlackAndWhite", "PageCount", "Manga"})
        putText(extra, element, read.plain(element));

    // The record is built even when nothing was parsed, so callers have to look at parsed before
    // they use it.
    json record = json::object();
    record["appID"] = utf8(comicMetadataAppID());
    record["lastModified"] = utf8(dateText(now));
    record["ComicBookInfo/1.0"] = std::move(info);
    if (!extra.empty()) record["x-ComicInfoXML"] = std::move(extra);

    ComicInfoConversion result;
    result.parsed = doc != nullptr;
    result.record = writeComicMetadataJSON(record);
    return result;
}

}  // namespace vlm
