/*
 * Announces a file list without building it; the first retrieveData() that wants it runs the
 * callback, and later requests reuse the stored URLs.
 */
#include "platform/PromisedFilesMimeData.h"

namespace vlm {

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
}

PromisedFilesMimeData::PromisedFilesMimeData(std::function<QList<QUrl>()> files) : files_(std::move(files)) {}

QStringList PromisedFilesMimeData::formats() const {
    QStringList list = QMimeData::formats();
    // With no other formats the index is qMin(1, 0) = 0, so the insert stays in range.
    if (files_ && !list.contains(kUriList)) list.insert(qMin<qsizetype>(1, list.size()), kUriList);
    return list;
}

bool PromisedFilesMimeData::hasFormat(const QString& type) const { return formats().contains(type); }

QVariant PromisedFilesMimeData::retrieveData(const QString& type, QMetaType preferred) const {
    if (type != kUriList || !files_) return QMimeData::retrieveData(type, preferred);
    // A flag, not urls_.isEmpty(), so that a callback returning no files is still run only once.
    if (!written_) {
        urls_ = files_();
        written_ = true;
    }
    if (preferred.id() == QMetaType::QByteArray || preferred.id() == QMetaType::QString) {
        QByteArray text;
        for (const QUrl& url : urls_) text += url.toEncoded() + "\r\n";
        return text;
    }
    QVariantList list;
    for (const QUrl& url : urls_) list << url;
    return list;
}

}  // namespace vlm
