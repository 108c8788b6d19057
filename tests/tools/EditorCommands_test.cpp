// labels: editors
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "platform/ExtendedAttributes.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// The info block of the record in a folder comic's attribute.
QJsonObject infoOf(const QString& folder) {
    // A missing attribute or one that is not the expected JSON gives an empty object, so a check
    // on a field fails with a plain mismatch.
    const auto record = xattr::read(folder, "user.com.zephwork.vellumine.xattr.metadata");
    return record ? QJsonDocument::fromJson(*record).object().value("ComicBookInfo/1.0").toObject() : QJsonObject();
}

TEST(EditorCommands, EditInfoAppliesTheGivenFieldsToEveryComicAndItsFile) {
    test::TempHome home;
    // <home>/a/1.png and <home>/b/1.png, imported into the default library.
    QStringList comics;
    for (const char* name : {"a", "b"}) {
        const QString folder = home.file(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        // The file is closed at the end of each pass, which puts its bytes on disk before the
        // import reads them.
        QFile page(folder + "/1.png");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(test::encodedImage(20, 30, "PNG"));
        comics << folder;
    }
    ASSERT_EQ(test::runTool(QStringList{"import"} + comics).exitCode, 0);

    // One call edits both comics. Volumes count up from 5 in the order of the arguments, so a gets
    // 5 and b gets 6, while the series and the tag are the same for both.
    const auto r = test::runTool(QStringList{"edit-info"} + comics +
                                 QStringList{"--volumes-from", "5", "--tag", "noir", "--series", "Northwind"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("applied: 2\n")) << r.out.constData();
    EXPECT_EQ(infoOf(comics[0]).value("volume").toInt(), 5);
    EXPECT_EQ(infoOf(comics[1]).value("volume").toInt(), 6);
    EXPECT_EQ(infoOf(comics[1]).value("series").toString(), "Northwind");

    // Without --replace-tags a comic is not given a tag it has.
    ASSERT_EQ(test::runTool({"edit-info", comics[0], "--tag", "noir"}).exitCode, 0);
    // The first edit already gave this comic the tag, so the array must still have a single entry.
    EXPECT_EQ(infoOf(comics[0]).value("tags").toArray(), QJsonArray{"noir"});

    // Undone again at once: the library and the file as they were.
    const auto undone = test::runTool({"edit-info", comics[1], "--title", "Renamed", "--then-undo"});
    ASSERT_EQ(undone.exitCode, 0) << undone.err.constData();
    EXPECT_TRUE(undone.out.contains("undone: yes\n")) << undone.out.constData();
    // No earlier edit set a title, so "b" is the one it has had since the import. The series comes
    // from the first edit and must survive, as the undo takes back just the last change.
    EXPECT_EQ(infoOf(comics[1]).value("title").toString(), "b");
    EXPECT_EQ(infoOf(comics[1]).value("series").toString(), "Northwind");

    // An edit without any field is a wrong call and gives 2, and --then-undo does not count as a
    // field. A well-formed edit of a path outside the library gives 1.
    EXPECT_EQ(test::runTool({"edit-info", comics[0]}).exitCode, 2) << "nothing to apply";
    EXPECT_EQ(test::runTool({"edit-info", comics[0], "--then-undo"}).exitCode, 2) << "nothing to apply or undo";
    EXPECT_EQ(test::runTool({"edit-info", home.file("elsewhere"), "--tag", "x"}).exitCode, 1) << "no such comic";
}

}  // namespace
}  // namespace vlm
