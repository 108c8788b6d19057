// labels: comicinfo metadata
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "library/ComicInfoXMLConverter.h"
#include "library/ComicMetadataFormat.h"

using nlohmann::json;
using vlm::ComicInfoXMLConverter;

namespace {

// A fixed UTC instant handed to every conversion as the current time, so the stamp in the record
// can be compared exactly: 17:03:21 on 5 April 2013 must come out as "2013-04-05 17:03:21 +0000".
const QDateTime kNow(QDate(2013, 4, 5), QTime(17, 3, 21), QTimeZone::utc());

// A missing record is noted as a failure, and "{}" is parsed in its place so that the empty
// optional is never dereferenced.
json convert(const QByteArray& xml) {
    const auto result = ComicInfoXMLConverter::convert(xml, kNow);
    EXPECT_TRUE(result.record.has_value());
    return json::parse(result.record.value_or("{}").toStdString());
}

// The body goes in unescaped, so a case can pass nested elements, CDATA or its own namespace
// declarations, and has to escape literal markup characters itself.
QByteArray doc(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ComicInfo>" + body + "</ComicInfo>";
}

}  // namespace

TEST(ComicInfoXML, FullDocumentMapsEveryElement) {
    const json record = convert(doc(
        "<Title>The Judas Contract</Title><Series>Teen Titans</Series><Number>44</Number>"
        "<Count>58</Count><Volume>2</Volume><AlternateSeries>Tales</AlternateSeries>"
        "<Summary>Terra.</Summary><Notes>Scanned</Notes><Year>1984</Year><Month>7</Month>"
        "<Writer>Marv Wolfman</Writer><Penciller>George Perez</Penciller><Inker>Dick Giordano, Mike DeCarlo</Inker>"
        "<Colorist>Adrienne Roy</Colorist><Letterer>Ben Oda</Letterer><CoverArtist>George Perez</CoverArtist>"
        "<Editor>Len Wein</Editor><Publisher>DC Comics</Publisher><Imprint>DC</Imprint><Genre>Superhero</Genre>"
        "<Web>http://example.org/</Web><PageCount>40</PageCount><LanguageISO>en</LanguageISO>"
        "<Format>Comic</Format><BlackAndWhite>No</BlackAndWhite><Manga>No</Manga>"
        "<Characters>Terra\nRobin\nStarfire</Characters><Teams>Titans</Teams><Locations>New York</Locations>"
        "<StoryArc>Judas</StoryArc><SeriesGroup>Titans</SeriesGroup><AgeRating>Teen</AgeRating>"));

    EXPECT_EQ(record["appID"], "Vellumine/5.0");
    EXPECT_EQ(record["lastModified"], "2013-04-05 17:03:21 +0000");
    const json& info = record["ComicBookInfo/1.0"];
    EXPECT_EQ(info["title"], "The Judas Contract");
    EXPECT_EQ(info["series"], "Teen Titans");
    EXPECT_EQ(info["publisher"], "DC Comics");
    EXPECT_EQ(info["genre"], "Superhero");
    // The code "en" is replaced by the language's name; a code without a known name takes another
    // route, shown by the "zz" case in the table below.
    EXPECT_EQ(info["language"], "English");
    EXPECT_EQ(info["comments"], "Terra.");
    // Volume, count and issue are expected as JSON strings while year and month are numbers. The
    // comparison tells the two apart: "2" does not equal 2.
    EXPECT_EQ(info["volume"], "2");
    EXPECT_EQ(info["numberOfIssues"], "58");
    EXPECT_EQ(info["issue"], "44");
    EXPECT_EQ(info["publicationYear"], 1984);
    EXPECT_EQ(info["publicationMonth"], 7);

    // Arrays compare in order, so this fixes the sequence of the credits too. "Dick Giordano, Mike
    // DeCarlo" splits at the comma into two Inker entries without the space, CoverArtist becomes
    // the role "Cover", and George Perez is listed once for each of his two roles.
    const json expectedCredits = json::parse(R"([
        {"person":"Marv Wolfman","role":"Writer"}, {"person":"George Perez","role":"Penciller"},
        {"person":"Dick Giordano","role":"Inker"}, {"person":"Mike DeCarlo","role":"Inker"},
        {"person":"Adrienne Roy","role":"Colorist"}, {"person":"Ben Oda","role":"Letterer"},
        {"person":"George Perez","role":"Cover"}, {"person":"Len Wein","role":"Editor"}])");
    EXPECT_EQ(info["credits"], expectedCredits);

    const json& x = record["x-ComicInfoXML"];
    // These lists are split at line breaks rather than commas, and a single name still gives an
    // array.
    EXPECT_EQ(x["Characters"], json::parse(R"(["Terra","Robin","Starfire"])"));
    EXPECT_EQ(x["Teams"], json::parse(R"(["Titans"])"));
    EXPECT_EQ(x["Locations"], json::parse(R"(["New York"])"));
    for (const char* key : {"AlternateSeries", "Notes", "Imprint", "Web", "Format", "StoryArc", "SeriesGroup",
                            "AgeRating", "BlackAndWhite", "PageCount", "Manga"})
        EXPECT_TRUE(x.contains(key)) << key;
    // The code was translated into info["language"], so it is not kept a second time here.
    EXPECT_FALSE(x.contains("LanguageISO"));
}

struct ElementCase {
    const char* name;
    QByteArray body;
    // Compared as a whole, so a stray extra key fails the case just as a missing one does.
    const char* expectedInfo;   // the whole info block as JSON
    const char* expectedExtra;  // "x-ComicInfoXML", or nullptr for none
};

class ComicInfoElements : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ComicInfoElements, Converts) {
    const ElementCase& c = GetParam();
    const json record = convert(doc(c.body));
    EXPECT_EQ(record["ComicBookInfo/1.0"], json::parse(c.expectedInfo)) << c.name;
    // A null expectation means the key must be absent altogether; an empty object would fail. The
    // test uses contains because operator[] on a const json requires the key to exist.
    if (c.expectedExtra)
        EXPECT_EQ(record["x-ComicInfoXML"], json::parse(c.expectedExtra)) << c.name;
    else
        EXPECT_FALSE(record.contains("x-ComicInfoXML")) << c.name;
}

// Year and month appear only as a pair: a year alone or month 0 yields neither, yet month 13
// passes through. " +1986x" reads as 1986, since leading space and sign are accepted and reading
// ends at the x, and a year of twenty nines is capped at 2147483647. "A," gives A plus a credit
// with an empty name, and a blank writer gives one empty name, but an empty element gives no
// credit.
INSTANTIATE_TEST_SUITE_P(
    Table, ComicInfoElements,
    ::testing::Values(
        ElementCase{"numbers stay text", "<Title>T</Title><Number>12</Number><Volume>2</Volume><Year>1986</Year><Month>9</Month>",
                    R"({"title":"T","issue":"12","volume":"2","publicationYear":1986,"publicationMonth":9})", nullptr},
        ElementCase{"year without month", "<Year>1986</Year>", "{}", nullptr},
        ElementCase{"month zero", "<Year>1986</Year><Month>0</Month>", "{}", nullptr},
        ElementCase{"month over twelve kept", "<Year> +1986x</Year><Month>13</Month>",
                    R"({"publicationYear":1986,"publicationMonth":13})", nullptr},
        ElementCase{"year overflow saturates", "<Year>99999999999999999999</Year><Month>1</Month>",
                    R"({"publicationYear":2147483647,"publicationMonth":1})", nullptr},
        ElementCase{"two writers and a cover", "<Writer>A, B</Writer><CoverArtist>C</CoverArtist>",
                    R"({"credits":[{"person":"A","role":"Writer"},{"person":"B","role":"Writer"},{"person":"C","role":"Cover"}]})", nullptr},
        ElementCase{"trailing comma", "<Writer>A,</Writer>",
                    R"({"credits":[{"person":"A","role":"Writer"},{"person":"","role":"Writer"}]})", nullptr},
        ElementCase{"white-space writer", "<Writer>   </Writer>", R"({"credits":[{"person":"","role":"Writer"}]})", nullptr},
        ElementCase{"empty writer", "<Writer></Writer>", "{}", nullptr},
        ElementCase{"white-space title", "<Title>  \n </Title>", R"({"title":""})", nullptr},
        ElementCase{"first title wins", "<Title>One</Title><Title>Two</Title>", R"({"title":"One"})", nullptr},
        ElementCase{"nested element found", "<Pages><Title>Deep</Title></Pages>", R"({"title":"Deep"})", nullptr},
        ElementCase{"CDATA untouched", "<Summary><![CDATA[  spaced  ]]></Summary>", R"({"comments":"  spaced  "})", nullptr},
        ElementCase{"namespaced element ignored", "<x:Title xmlns:x=\"urn:x\">NS</x:Title>", "{}", nullptr},
        ElementCase{"three characters", "<Characters>a\n b \nc</Characters>", "{}", R"({"Characters":["a","b","c"]})"},
        ElementCase{"unknown language code", "<LanguageISO>zz</LanguageISO>", "{}", R"({"LanguageISO":"zz"})"},
        ElementCase{"code case is not folded", "<LanguageISO>EN</LanguageISO>", "{}", R"({"LanguageISO":"EN"})"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "month zero" becomes
        // "month_zero". Names must stay unique after this replacement; two differing only in
        // punctuation would clash.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ComicInfoXML, DocumentsThatDoNotParse) {
    // The explicit length 3 matters: without it the array would end at the leading NUL and merely
    // repeat the empty case.
    for (const QByteArray& bytes : {QByteArray("this is not xml at all"), QByteArray(), QByteArray("\0\1\2", 3)}) {
        const auto result = ComicInfoXMLConverter::convert(bytes, kNow);
        EXPECT_FALSE(result.parsed);
        // Unreadable input still yields a record, with an empty info block, so callers must look
        // at parsed to tell it from a document without known elements.
        ASSERT_TRUE(result.record);
        const json record = json::parse(result.record->toStdString());
        EXPECT_EQ(record["ComicBookInfo/1.0"], json::object());
        EXPECT_FALSE(record.contains("x-ComicInfoXML"));
        EXPECT_EQ(record["appID"], "Vellumine/5.0");
    }
    // Unclosed elements are recovered.
    const auto recovered = ComicInfoXMLConverter::convert("<ComicInfo><Title>Half", kNow);
    EXPECT_TRUE(recovered.parsed);
}

TEST(ComicInfoXML, OversizedDocumentIsNotRead) {
    // The Notes text alone fills the limit, so the surrounding tags push the document over it
    // whatever the constant's value.
    QByteArray big = doc("<Title>Big</Title><Notes>" + QByteArray(vlm::kMaxComicInfoBytes, 'x') + "</Notes>");
    const auto result = ComicInfoXMLConverter::convert(big, kNow);
    EXPECT_FALSE(result.parsed);
}

TEST(ComicInfoXML, Latin1Document) {
    // The bytes E9 and E0 are é and à in ISO-8859-1 but malformed as UTF-8 here, so the title is
    // right only if the declared encoding is honoured.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ComicInfo><Title>Ast\xe9rix "
                              "\xe0 Rome</Title></ComicInfo>";
    const json record = convert(latin1);
    EXPECT_EQ(record["ComicBookInfo/1.0"]["title"], "Ast\u00e9rix \u00e0 Rome");
}

TEST(ComicInfoXML, ExternalEntitiesAreNeverLoaded) {
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOPSECRET");
    // Closing flushes the text to disk, so the entity points at a file that really holds it.
    secret.close();
    // A SYSTEM identifier is a URI, hence the encoded file URL instead of a plain path.
    const QByteArray url = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    // The entity stands once as an element's whole text and once in the middle of other text.
    const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE ComicInfo [<!ENTITY leak SYSTEM \"" + url +
                           "\">]><ComicInfo><Title>&leak;</Title><Notes>a&leak;b</Notes>"
                           "<Summary>&amp;</Summary></ComicInfo>";
    const auto result = ComicInfoXMLConverter::convert(xml, kNow);
    ASSERT_TRUE(result.record);
    // Searching the raw record finds the text under whatever key it might land.
    EXPECT_FALSE(result.record->contains("TOPSECRET"));
}

TEST(ComicInfoXML, LanguageNeedsBothTables) {
    EXPECT_EQ(ComicInfoXMLConverter::languageNameForCode("en"), QString("English"));
    EXPECT_EQ(ComicInfoXMLConverter::languageNameForCode("fr"), QString("French"));
    EXPECT_FALSE(ComicInfoXMLConverter::languageNameForCode("zz"));
    EXPECT_FALSE(ComicInfoXMLConverter::languageNameForCode(""));
}

TEST(ComicMetadataFormat, CompactWriterAndBoundedReader) {
    const json value = {{"a", "quote\" slash\\ tab\t bell\x07 \u00e9"}, {"b", true}};
    EXPECT_EQ(vlm::writeComicMetadataJSON(value),
              QString::fromUtf8("{\"a\":\"quote\\\" slash\\\\ tab\\t bell\\u0007 \u00e9\",\"b\":true}"));
    EXPECT_FALSE(vlm::writeComicMetadataJSON(json("\xff\xfe")));  // not UTF-8

    EXPECT_TRUE(vlm::parseComicMetadataJSON("{\"a\":[1,2,{\"b\":null}]}"));
    EXPECT_FALSE(vlm::parseComicMetadataJSON("{\"a\":"));
    // 100,000 nested arrays must end in an empty result, not in an exhausted stack.
    EXPECT_FALSE(vlm::parseComicMetadataJSON(QByteArray(100000, '[')));
    EXPECT_FALSE(vlm::parseComicMetadataJSON(QByteArray(vlm::kMaxRecordBytes + 1, ' ')));
}
