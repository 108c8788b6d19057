// Drag contents whose file list ("text/uri-list") is made only when a
// destination asks for it, once: a drag that ends inside the program never
// makes it. The list is offered right after the first format set on the
// contents, so the program's own format stays first.
#pragma once

#include <QList>
#include <QMimeData>
#include <QUrl>
#include <functional>

namespace vlm {

class PromisedFilesMimeData : public QMimeData {
    Q_OBJECT
public:
    // `files` may be empty: then no file list is offered.
    explicit PromisedFilesMimeData(std::function<QList<QUrl>()> files);

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;
    // Whether the file list has been made.
    bool filesWereAskedFor() const { return written_; }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

private:
    std::function<QList<QUrl>()> files_;
    mutable QList<QUrl> urls_;
    mutable bool written_ = false;
};

}  // namespace vlm
