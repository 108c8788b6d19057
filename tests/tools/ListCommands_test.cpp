// labels: lists tools
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "support/TestSupport.h"

namespace vlm {
namespace {

// Runs the smart-rule and lists sub-commands and compares their exit codes and printed text. The
// smart-rule test is a table of arguments and sets up no library. The lists test builds one in a
// temporary home, and its steps depend on their order: the folders, store-init, the imports, then
// the listing.
TEST(ListCommands, SmartRulePrintsTheTranslatedPredicate) {
    // The size row shows a unit conversion: 3000 becomes 3145728000, which is 3000 * 1024 * 1024.
    // An unknown key, operator or value exits with 1, a missing operand with 2.
    struct {
        QStringList args;
        int exitCode;
        const char* output;
    } rows[] = {
        {{"tags.name", "isNot", "man*ga"}, 0, "NOT (ANY tags.name LIKE[c] \"man\\\\*ga\")"},
        {{"archiveSize", "isGreaterThan", "3000"}, 0, "archiveSize > 3145728000"},
        {{"volume", "isInTheRange", "4", "2"}, 0, "volume BETWEEN {4, 2}"},
        {{"noSuchKey", "is", "x"}, 1, ""},
        {{"title", "equals", "x"}, 1, ""},
        {{"rating", "equals", "many"}, 1, ""},
        {{"title", "is"}, 2, ""},
    };
    for (const auto& row : rows) {
        const auto result = test::runTool(QStringList{"smart-rule"} + row.args);
        EXPECT_EQ(result.exitCode, row.exitCode) << row.args.join(' ').toStdString() << result.err.toStdString();
        // Failing rows are judged by their exit code alone; their empty output strings are not
        // compared.
        if (row.exitCode == 0) {
            EXPECT_EQ(result.out.trimmed(), QByteArray(row.output));
        }
    }
}

// Three folder comics, two of them imported into a reading list.
TEST(ListCommands, ListsPrintsTheThreeSectionsWithTheirComics) {
    test::TempHome home;
    // Has to run before store-init, because exit code 1 is expected only while the home holds no
    // library.
    EXPECT_EQ(test::runTool({"lists"}).exitCode, 1) << "no library yet";
    QImage page(20, 30, QImage::Format_RGB32);
    page.fill(Qt::red);
    QStringList folders;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        const QString folder = home.file(QString("comics/") + name);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(page.save(folder + "/01.png"));
        folders << folder;
    }
    ASSERT_EQ(test::runTool({"store-init"}).exitCode, 0);
    // Alpha and Beta go into the list "Two" and Gamma is imported without one, hence 3 comics in
    // the library but 2 in the list.
    ASSERT_EQ(test::runTool(QStringList{"import"} + folders.mid(0, 2) + QStringList{"--list", "Two"}).exitCode, 0);
    ASSERT_EQ(test::runTool({"import", folders[2]}).exitCode, 0);
    const auto r = test::runTool({"lists"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              "LIBRARY\n"
              "  Comics (3)\n"
              "SMART LISTS\n"
              "  Recently Added (3)\n"
              "  Recently Read (0)\n"
              "READING LISTS\n"
              "  Two (2)\n");
    EXPECT_EQ(test::runTool({"lists", "extra"}).exitCode, 2);
    // With --layout, each list's stored order and columns ("-": none).
    const auto layout = test::runTool({"lists", "--layout"});
    ASSERT_EQ(layout.exitCode, 0) << layout.err.toStdString();
    EXPECT_TRUE(layout.out.contains("  Recently Added (3)\n    sort: dateAdded desc\n    columns: -\n"))
        << layout.out.toStdString();
}

}  // namespace
}  // namespace vlm
