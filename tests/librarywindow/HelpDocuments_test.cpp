// labels: lifecycle
#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "librarywindow/logic/HelpDocuments.h"
#include "reader/logic/ComicViewCommand.h"

namespace vlm {
namespace {

// Goes through the whole list of documents, so a new entry without a readable text fails here.
TEST(HelpDocuments, TheShippedDocumentsCanBeRead) {
    for (HelpDocument document : helpDocuments()) {
        const auto text = helpDocumentText(document);
        ASSERT_TRUE(text) << helpDocumentTitle(document).toStdString();
        EXPECT_EQ(text->title, helpDocumentTitle(document));
        EXPECT_FALSE(text->text.trimmed().isEmpty());
    }
    EXPECT_EQ(helpDocumentTitle(HelpDocument::Help), "Vellumine Help");
}

TEST(HelpDocuments, KeyboardControlsNameThisPlatformsKeysFromTheCommandTable) {
    const QString html = keyboardControlsHtml();
    for (const ComicViewCommandInfo& info : comicViewCommandTable()) {
        // Commands without a shortcut have no key to show, and ZoomInIfPossible is left out of the
        // comparison.
        if (info.shortcuts.isEmpty() || info.command == ComicViewCommand::ZoomInIfPossible) continue;
        // The native text depends on the platform, and it is escaped because it is looked up in
        // HTML, where a key such as < appears as an entity.
        const QString keys = info.shortcuts.first().toString(QKeySequence::NativeText).toHtmlEscaped();
        if (html.contains(QString::fromLatin1(info.title).toHtmlEscaped()))
            EXPECT_TRUE(html.contains(keys)) << info.title << " " << keys.toStdString();
    }
    // The loop checks just the titles it finds and would pass on an empty page, so a few entries
    // are asked for outright.
    EXPECT_TRUE(html.contains("Next Page"));
    EXPECT_TRUE(html.contains(QKeySequence(Qt::ALT | Qt::Key_Right).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(html.contains(QKeySequence(Qt::CTRL | Qt::Key_G).toString(QKeySequence::NativeText)));
}

TEST(HelpDocuments, TheLicenceIsTheShippedFileOrSaysItIsNotDecided) {
    QTemporaryDir resources;
    // Points the resource lookup at an empty folder. The variable belongs to the whole process,
    // hence the unset at the end.
    qputenv("VLM_RESOURCES_DIR", resources.path().toUtf8());
    EXPECT_FALSE(helpDocumentText(HelpDocument::ReleaseNotes)) << "a missing resource has no text";
    const auto undecided = helpDocumentText(HelpDocument::SoftwareLicense);
    ASSERT_TRUE(undecided);
    EXPECT_TRUE(undecided->text.contains("has not been decided yet"));

    QFile licence(resources.filePath("LICENSE"));
    ASSERT_TRUE(licence.open(QIODevice::WriteOnly));
    licence.write("The licence text <as written>.");
    // Writes the text to disk before it is read back.
    licence.close();
    const auto shipped = helpDocumentText(HelpDocument::SoftwareLicense);
    ASSERT_TRUE(shipped);
    // The angle brackets come through unchanged, which fits a document marked as plain text.
    EXPECT_EQ(shipped->text, "The licence text <as written>.");
    EXPECT_FALSE(shipped->isHtml);
    qunsetenv("VLM_RESOURCES_DIR");
}

}  // namespace
}  // namespace vlm
