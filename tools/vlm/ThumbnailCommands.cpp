// Sub-commands over the thumbnail maker: a JPEG thumbnail of an image file,
// and the properties the reader stores for a page image.
#include <QFile>
#include <cstdio>

#include "VlmCommand.h"
#include "archives/TSRThumbnailMaker.h"

namespace vlm::tool {
namespace {

// Image files larger than this are refused rather than read into memory.
constexpr qint64 kMaxImageFileBytes = qint64(1) << 30;

// Hands the bytes of an image file to TSRThumbnailMaker and writes the outcome to stdout, either
// as raw JPEG bytes or as tab-separated lines of properties. Both commands read through
// readImageFile, which limits the size and passes its exit code back through rc. Failures that
// bring no Error of their own are wrapped here in one, so that they are reported through fail()
// like the others.
int failText(const QString& message, const QString& path) {
    return fail(Error{QStringLiteral("vlm"), 1, message, path, {}, {}});
}

std::optional<QByteArray> readImageFile(const QString& path, int* rc) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *rc = failText(QStringLiteral("cannot read the file"), path);
        return std::nullopt;
    }
    // Checked before the bytes are read, so an oversized file costs no memory. The limit is
    // 1,073,741,824 bytes, and a file of exactly that size is still accepted.
    if (file.size() > kMaxImageFileBytes) {
        *rc = failText(QStringLiteral("the file is too large"), path);
        return std::nullopt;
    }
    return file.readAll();
}

int thumbnail(const QStringList& args) {
    if (args.size() != 2) return usage("thumbnail");
    bool ok = false;
    const uint dimension = args[1].toUInt(&ok);
    // toUInt refuses negative numbers and text; zero would parse, so it is refused separately.
    if (!ok || dimension == 0) return usage("thumbnail");
    int rc = 0;
    const auto bytes = readImageFile(args[0], &rc);
    if (!bytes) return rc;
    const auto jpeg = TSRThumbnailMaker::thumbnailDataForImageData(*bytes, nullptr, nullptr, dimension, 0);
    if (!jpeg) return failText(QStringLiteral("no thumbnail can be made: not a readable image"), args[0]);
    out().flush();
    // fwrite may only fill the buffer, so an error such as a full disk can first appear in fflush.
    // Both results are tested before success is returned.
    if (std::fwrite(jpeg->constData(), 1, size_t(jpeg->size()), stdout) != size_t(jpeg->size()) ||
        std::fflush(stdout) != 0)
        return failText(QStringLiteral("cannot write output"), args[0]);
    return 0;
}

void printProperties(const QVariantMap& props, const QString& indent) {
    for (auto it = props.cbegin(); it != props.cend(); ++it) {  // QVariantMap iterates in key order
        out() << indent << it.key() << '\t' << ImageIOLocalizedString(it.key());
        if (it.value().typeId() == QMetaType::QVariantMap) {
            // A nested map has no value on its own line; its entries follow, indented two spaces
            // further.
            out() << '\n';
            printProperties(it.value().toMap(), indent + QStringLiteral("  "));
        } else {
            out() << '\t' << it.value().toString() << '\n';
        }
    }
}

int properties(const QStringList& args) {
    if (args.size() != 1) return usage("properties");
    int rc = 0;
    const auto bytes = readImageFile(args[0], &rc);
    if (!bytes) return rc;
    QVariantMap props;
    QString type;
    TSRThumbnailMaker::getImageProperties(&props, &type, *bytes);
    // An empty type is the sign of failure here; the property map is not tested.
    if (type.isEmpty()) return failText(QStringLiteral("not a readable image"), args[0]);
    out() << "type\t" << type << '\n';
    printProperties(props, {});
    return 0;
}

VLM_COMMAND("thumbnail", "FILE SIZE", "a JPEG thumbnail of an image file, longer side at most SIZE, to stdout",
            thumbnail);
VLM_COMMAND("properties", "FILE", "an image file's type and properties (key, display name, value)", properties);

}  // namespace
}  // namespace vlm::tool
