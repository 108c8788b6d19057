// The help documents shipped with the program, and their texts.
//
// "Vellumine Help", "Release Notes" and "Acknowledgments" are resource
// files. "Keyboard Controls" is written from the reader's command table at
// the time it is shown, so it names the keys of this platform and this
// build. "Software License" is the licence file that ships with the program;
// while the project has none, the document says that its licence has not
// been decided yet. A document whose resource is missing has no text, and
// nothing opens for it.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vlm {

enum class HelpDocument { Help, KeyboardControls, ReleaseNotes, Acknowledgments, SoftwareLicense };

struct HelpDocumentText {
    QString title;
    QString text;
    bool isHtml = true;  // else plain text
};

// Every document, in the Help menu's order.
QList<HelpDocument> helpDocuments();
// The menu item's and the viewer's title ("Vellumine Help", "Keyboard Controls", ...).
QString helpDocumentTitle(HelpDocument document);
// The resource file of a document; empty for the ones that have none.
QString helpDocumentResource(HelpDocument document);
// The document's text; none when its resource cannot be read.
std::optional<HelpDocumentText> helpDocumentText(HelpDocument document);

// The keyboard controls of the reading window, as an HTML page: one row per
// command that has keys, grouped by menu, keys in this platform's notation.
QString keyboardControlsHtml();
// The licence file shipped with the program; empty when there is none.
QString licenseFilePath();

}  // namespace vlm
