/*
 * Shows a text in a window that deletes itself on closing, with at most one open window per key. A
 * static table of guarded pointers finds the open one, which showDocument refills and brings
 * forward; otherwise it makes a new one.
 */
#include "librarywindow/window/HelpViewer.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vlm {

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    // Closing deletes the object, so a viewer has to be made with new.
    setAttribute(Qt::WA_DeleteOnClose);
    browser_->setOpenExternalLinks(true);
    browser_->setOpenLinks(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(buttons);
    resize(640, 560);
}

void HelpViewer::setDocument(const QString& title, const QString& text, bool isHtml) {
    setWindowTitle(title);
    if (isHtml)
        browser_->setHtml(text);
    else
        browser_->setPlainText(text);
}

// Entries are not erased. When a viewer is deleted its pointer here turns null, viewerFor returns
// null, and the next showDocument for that key replaces the entry.
QHash<QString, QPointer<HelpViewer>>& HelpViewer::viewers() {
    static QHash<QString, QPointer<HelpViewer>> open;
    return open;
}

HelpViewer* HelpViewer::viewerFor(const QString& key) { return viewers().value(key).data(); }

HelpViewer* HelpViewer::showDocument(const QString& key, const QString& title, const QString& text, bool isHtml) {
    HelpViewer* viewer = viewerFor(key);
    if (!viewer) {
        viewer = new HelpViewer;
        viewers().insert(key, viewer);
    }
    viewer->setDocument(title, text, isHtml);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

}  // namespace vlm
