// Page image files written out of a comic when pages are dragged out of the
// pages drawer.
//
// A file is named "<comic file name> - Page <display order>.<extension>".
// Only the last path component of a page's entry name gives the extension,
// and only a short alphanumeric one is used ("jpg" otherwise), so an entry
// name can never steer the file out of the destination folder or give it a
// strange type. For a PDF whose pages are lifted images, the extension is
// that of the image type found in the bytes. Each file is created
// exclusively at the first free name ("... Page 3.jpg", "... Page 3 1.jpg",
// ...): nothing that exists is ever overwritten, and a file is either
// complete or absent.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vlm {

class ZEPHArchive;

class ComicPageFiles {
public:
    ComicPageFiles() = delete;

    static constexpr int kMaxExtensionLength = 8;

    // The extension for a page; `liftedImage` for pages lifted from a PDF.
    static QString extensionForPage(const QString& entryName, const QByteArray& bytes, bool liftedImage);
    // The file name before any counter; `comicPath` is the comic file's path.
    static QString fileNameForPage(const QString& comicPath, int displayOrder, const QString& extension);

    struct Page {
        QString name;  // the archive entry
        int displayOrder = 0;
    };
    // Writes the pages, in the order given, into `folder`; a page whose
    // bytes cannot be had, or whose file cannot be written, is left out.
    // Answers the names of the pages written, before any counter was added;
    // `writtenPaths` receives where each went.
    static QStringList writePageFiles(const QString& folder, const QString& comicPath, const QList<Page>& pages,
                                      const ZEPHArchive& archive, QStringList* writtenPaths = nullptr);
};

}  // namespace vlm
