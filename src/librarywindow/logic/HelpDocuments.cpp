/*
 * Supplies the title, resource name and text of the help documents, composing the keyboard page
 * and locating the licence file itself. helpDocumentText is where the parts meet: it answers the
 * keyboard page and the licence directly, and sends the remaining documents through
 * helpDocumentResource to readResourceText. The keyboard page is composed from
 * comicViewCommandInfo at the moment of the call, followed by a fixed table of scrolling keys. The
 * functions keep no state between calls, so their order does not matter.
 */
#include "librarywindow/logic/HelpDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>

#include "library/Resources.h"
#include "platform/Localized.h"
#include "reader/logic/ComicViewCommand.h"

namespace vlm {

namespace {

// The title is a plain literal that passes through L when the page is built, not here.
struct Group {
    const char* title;
    QList<ComicViewCommand> commands;
};

// The reading window's commands as its menus group them.
QList<Group> commandGroups() {
    using C = ComicViewCommand;
    // Sections and rows appear on the page in this order. A command left out of these lists gets
    // no row, even if it has keys.
    return {
        {"Turning pages",
         {C::GoToNextPage, C::GoToPreviousPage, C::GoToFirstPage, C::GoToLastPage, C::GoToPage, C::GoToNextComic,
          C::GoToPreviousComic}},
        {"Page layout and size",
         {C::ShowSinglePage, C::ShowWesternStyle, C::ShowMangaStyle, C::DisplayActualSize, C::DisplayZoomToFit,
          C::DisplayPageWidth, C::ZoomIn, C::ZoomOut, C::RotateLeft, C::RotateRight}},
        {"Window and tools",
         {C::ToggleMagnifyingLens, C::ToggleThumbnailDrawer, C::ToggleFullScreen, C::ShowComicInfoPanel,
          C::ShowImageInfoPanel, C::ShowImageCorrectionInfoPanel, C::AddBookmark}},
    };
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// The result is finished HTML with the key names already escaped, so callers must insert it as it
// is; a second escaping would show the bold tags as text.
QString keysOf(const QList<QKeySequence>& shortcuts) {
    QStringList keys;
    for (const QKeySequence& s : shortcuts)
        if (!s.isEmpty()) keys << QStringLiteral("<b>%1</b>").arg(escaped(s.toString(QKeySequence::NativeText)));
    // Compared as displayed text, so two sequences that print alike appear once.
    keys.removeDuplicates();
    return keys.join(L(" or "));
}

// What the page canvas and scroll view do with bare keys and the pointer.
const char* const kScrollingRows[][2] = {
    {"Space, Page Down", "Scroll down; at the bottom of the page, the next page"},
    {"Shift+Space, Page Up", "Scroll up; at the top of the page, the previous page"},
    {"Arrow keys", "Scroll the page (with Shift, faster)"},
    {"Ctrl+arrow keys", "Scroll by a whole screen"},
    {"Escape", "Leave full screen"},
};

}  // namespace

QList<HelpDocument> helpDocuments() {
    return {HelpDocument::Help, HelpDocument::KeyboardControls, HelpDocument::ReleaseNotes,
            HelpDocument::Acknowledgments, HelpDocument::SoftwareLicense};
}

QString helpDocumentTitle(HelpDocument document) {
    switch (document) {
    case HelpDocument::Help: return L("Vellumine Help");
    case HelpDocument::KeyboardControls: return L("Keyboard Controls");
    case HelpDocument::ReleaseNotes: return L("Release Notes");
    case HelpDocument::Acknowledgments: return L("Acknowledgments");
    case HelpDocument::SoftwareLicense: return L("Software License");
    }
    return {};
}

QString helpDocumentResource(HelpDocument document) {
    switch (document) {
    case HelpDocument::Help: return QStringLiteral("Vellumine Help.html");
    case HelpDocument::ReleaseNotes: return QStringLiteral("Release Notes.html");
    case HelpDocument::Acknowledgments: return QStringLiteral("acknowledgments.txt");
    // Neither is a resource file. helpDocumentText answers both before it asks for a resource
    // name, so this empty string does not reach readResourceText from there.
    case HelpDocument::KeyboardControls:
    case HelpDocument::SoftwareLicense: return {};
    }
    return {};
}

// The first candidate that is a file wins. If the first is none, a resources folder /src/res gives
// /src/res/../LICENSE, which comes back cleaned as /src/LICENSE.
QString licenseFilePath() {
    // Installed beside the other resources; in a checkout, the repository's own.
    for (const QString& candidate : {resourcePath(QStringLiteral("LICENSE")),
                                     QDir(resourcesFolder()).filePath(QStringLiteral("../LICENSE"))})
        if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
    return {};
}

std::optional<HelpDocumentText> helpDocumentText(HelpDocument document) {
    HelpDocumentText out;
    out.title = helpDocumentTitle(document);
    switch (document) {
    case HelpDocument::KeyboardControls:
        out.text = keyboardControlsHtml();
        return out;
    case HelpDocument::SoftwareLicense: {
        const QString path = licenseFilePath();
        // Having no licence file is an expected state and gives a page of its own, whereas a file
        // that exists but cannot be opened gives no text at all.
        if (path.isEmpty()) {
            out.text = QStringLiteral("<h2>%1</h2><p>%2</p>")
                           .arg(escaped(out.title),
                                escaped(L("The licence under which Vellumine is distributed has not been decided "
                                          "yet. Until it is, no licence is granted beyond what the law allows.")));
            return out;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        out.text = QString::fromUtf8(file.readAll());
        // The licence is shown as it stands, so characters such as < and & in it need no escaping.
        // The branches that build a page keep the default, true.
        out.isHtml = false;
        return out;
    }
    default: break;
    }
    const QString resource = helpDocumentResource(document);
    const auto text = readResourceText(resource);
    if (!text) return std::nullopt;
    out.text = *text;
    // The suffix decides: "Release Notes.html" is shown as HTML, "acknowledgments.txt" as plain
    // text.
    out.isHtml = resource.endsWith(QLatin1String(".html"));
    return out;
}

QString keyboardControlsHtml() {
    QString html = QStringLiteral("<h2>%1</h2><p>%2</p>")
                       .arg(escaped(L("Keyboard Controls")),
                            escaped(L("The keys of a reading window. The same commands are in its menus.")));
    // Both arguments must already be HTML, since nothing is escaped here. They are substituted in
    // one call, so a "%2" inside the keys would stay as text.
    const auto row = [](const QString& keys, const QString& what) {
        return QStringLiteral("<tr><td style=\"padding-right:2em\">%1</td><td>%2</td></tr>").arg(keys, what);
    };
    for (const Group& group : commandGroups()) {
        QString rows;
        for (ComicViewCommand command : group.commands) {
            const ComicViewCommandInfo& info = comicViewCommandInfo(command);
            const QString keys = keysOf(info.shortcuts);
            // A command without keys gets no row, and a group left without rows gets no heading
            // either.
            if (!keys.isEmpty()) rows += row(keys, escaped(L(info.title)));
        }
        if (!rows.isEmpty())
            html += QStringLiteral("<h3>%1</h3><table>%2</table>").arg(escaped(L(group.title)), rows);
    }
    QString rows;
    for (const auto& r : kScrollingRows) rows += row(QStringLiteral("<b>%1</b>").arg(escaped(L(r[0]))), escaped(L(r[1])));
    html += QStringLiteral("<h3>%1</h3><table>%2</table>").arg(escaped(L("Scrolling")), rows);
    return html;
}

}  // namespace vlm
