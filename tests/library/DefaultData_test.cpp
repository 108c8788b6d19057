// labels: store settings
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "library/DefaultSettings.h"
#include "library/SettingsKeys.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// A file that cannot be opened gives an empty array, which callers notice as an empty list or as a
// JSON parse error.
QByteArray readResource(const QString& name) {
    QFile file(test::sourcePath("resources/" + name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The lines of a resource, after checking what every loader relies on.
QStringList checkedLines(const QString& name) {
    const QByteArray bytes = readResource(name);
    EXPECT_FALSE(bytes.isEmpty()) << name.toStdString() << " is missing or empty";
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of something
    // held back for a next call.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() has a meaning only after
    // this line.
    const QString text = decoder(bytes);
    EXPECT_FALSE(decoder.hasError()) << name.toStdString() << " is not UTF-8";
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF))) << name.toStdString() << " starts with a BOM";
    EXPECT_TRUE(text.endsWith('\n')) << name.toStdString();
    EXPECT_FALSE(text.contains('\r')) << name.toStdString() << " has carriage returns";
    QStringList lines = text.split('\n');
    // The text "a\nb\n" splits into "a", "b" and an empty string; dropping the last one keeps it
    // from counting as a blank line.
    lines.removeLast();  // after the final line feed
    // The comparison is case-sensitive, so two names that differ only in case both pass.
    QSet<QString> seen;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.isEmpty()) << name.toStdString() << " has a blank line";
        EXPECT_EQ(line, line.trimmed()) << name.toStdString() << ": stray blanks in '"
                                        << line.toStdString() << "'";
        EXPECT_FALSE(seen.contains(line)) << name.toStdString() << ": '" << line.toStdString()
                                          << "' twice";
        seen.insert(line);
    }
    // The checks above are not fatal, so the lines are returned even after a failure and the
    // caller's own checks still run.
    return lines;
}

TEST(DefaultData, ListsAreCleanUtf8WithOneNamePerLine) {
    const char* files[] = {"db_default_genres.txt",          "db_default_publishers.txt",
                           "db_default_series.txt",          "db_default_series_marvel.txt",
                           "db_default_series_dc.txt",       "db_default_series_manga_jap.txt",
                           "db_default_series_manga_eng.txt", "db_default_languages.txt",
                           "db_default_countries.txt",       "db_default_roles.txt",
                           "db_default_persons.txt",         "db_default_persons_manga.txt"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // The minimum of 20 catches a list that was cut short, which the checks on single lines
        // would not notice.
        EXPECT_GE(checkedLines(file).size(), 20);
    }
}

// The default language and country are stored as plain names, so each must match a line of its
// list exactly, including case.
TEST(DefaultData, DefaultLanguageAndCountryAndImportedRolesExist) {
    const QVariantMap initial = defaultSettings();
    EXPECT_TRUE(checkedLines("db_default_languages.txt")
                    .contains(initial.value(settings::defaultComicInfoLanguage).toString()));
    EXPECT_TRUE(checkedLines("db_default_countries.txt")
                    .contains(initial.value(settings::defaultComicInfoCountry).toString()));
    // The roles that ComicInfo.xml credits and the editors' writer and artist lists use.
    const QStringList roles = checkedLines("db_default_roles.txt");
    for (const char* role : {"Writer", "Artist", "Penciller", "Inker", "Colorist", "Letterer",
                             "Cover", "Editor"})
        EXPECT_TRUE(roles.contains(role)) << role;
}

// Checks both directions: each name in the table must be in the list, and each name in the list
// must belong to some code. The set named gathers the first half for the second.
TEST(DefaultData, LanguageTableMatchesTheLanguageList) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(readResource("isolangs.json"), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(doc.isObject());
    const QJsonObject table = doc.object();
    const QStringList names = checkedLines("db_default_languages.txt");
    // Exactly two lower-case letters: "en" passes, "eng" and "EN" do not.
    const QRegularExpression code("^[a-z]{2}$");
    QSet<QString> named;
    for (auto it = table.begin(); it != table.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(code.match(it.key()).hasMatch());
        // An entry that is not an object, or has no "name", becomes an empty string here and fails
        // the lookup below.
        const QString name = it.value().toObject().value("name").toString();
        EXPECT_TRUE(names.contains(name)) << "'" << name.toStdString() << "' is not in the list";
        named.insert(name);
    }
    EXPECT_EQ(table.value("en").toObject().value("name").toString(), "English");
    EXPECT_EQ(table.value("ja").toObject().value("name").toString(), "Japanese");
    // Two codes may share one name, but a listed language without a code fails.
    for (const QString& name : names) EXPECT_TRUE(named.contains(name)) << name.toStdString();
}

}  // namespace
}  // namespace vlm
