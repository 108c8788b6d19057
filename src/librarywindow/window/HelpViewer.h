// The small window that shows a help document or a crash report: its title,
// the text (HTML or plain) in a read-only browser whose web links open in
// the default browser, and a Close button. One viewer per document: showing
// a document again brings its window forward.
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QTextBrowser;

namespace vlm {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    void setDocument(const QString& title, const QString& text, bool isHtml);
    QTextBrowser* browser() const { return browser_; }

    // Shows the document under `key` in its own viewer, made on first use.
    static HelpViewer* showDocument(const QString& key, const QString& title, const QString& text, bool isHtml);
    // The viewer of `key`, while it is open.
    static HelpViewer* viewerFor(const QString& key);

private:
    QTextBrowser* browser_;
    static QHash<QString, QPointer<HelpViewer>>& viewers();
};

}  // namespace vlm
