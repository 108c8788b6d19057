// Sub-commands over the platform layer: extended attributes, file aliases and
// volumes, archives as stored in the library, and the Trash.
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QRect>
#include <QRectF>
#include <cstdio>

#include "VlmCommand.h"
#include "platform/Archiver.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FileAlias.h"
#include "platform/FileSystem.h"
#include "platform/IndexSet.h"
#include "platform/Predicate.h"

namespace vlm::tool {
namespace {

// Wraps platform-layer calls as commands: the arguments are counted, the call is made, and its
// result is printed or its Error handed to fail(). Commands that accept "-" for standard input get
// their bytes through readInput, which also supplies the exit code when reading fails. alias and
// alias-resolve are two halves of one path: the first can write an alias's data to a file, the
// second rebuilds the alias from such data and looks for the target. unarchive decodes a stored
// object and passes it to describe, which walks nested lists and maps and returns indented text.
std::optional<QByteArray> readInput(const QString& path, int* rc) {
    QFile file;
    // The comma expression sets the name and then opens the file, its value being the result of
    // the opening. For "-" the QFile is attached to the already open stdin instead.
    const bool ok = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                               : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    // *rc is written only on failure; callers return it as their exit code when they get no data.
    if (!ok) {
        *rc = fail(Error{kFileSystemErrorDomain, ENOENT, QStringLiteral("cannot read the input"), path, {}, {}});
        return std::nullopt;
    }
    // Reads to the end of the input, so with a terminal or pipe it waits until that is closed.
    // Empty input gives an empty array, not nullopt, so xattr-set then writes an empty value.
    return file.readAll();
}

int xattrList(const QStringList& args) {
    if (args.size() != 1) return usage("xattr-list");
    Error error;
    const auto names = xattr::list(args[0], &error);
    if (!names) return fail(error);
    for (const QString& n : *names) out() << n << '\n';
    return 0;
}

int xattrGet(const QStringList& args) {
    if (args.size() != 2) return usage("xattr-get");
    Error error;
    const auto value = xattr::read(args[0], args[1], &error);
    if (!value) return fail(error);
    // The text stream has its own buffer, separate from stdout's. It is emptied first so that
    // earlier text cannot land after the bytes, which are written raw because a value may hold
    // zeros or be no text at all.
    out().flush();
    std::fwrite(value->constData(), 1, size_t(value->size()), stdout);
    std::fflush(stdout);
    return 0;
}

int xattrSet(const QStringList& args) {
    if (args.size() != 3) return usage("xattr-set");
    int rc = 0;
    // Text from the command line is stored as UTF-8 without a terminator. A value that is itself a
    // single hyphen has to come through standard input.
    std::optional<QByteArray> value = args[2] == QLatin1String("-") ? readInput("-", &rc) : args[2].toUtf8();
    if (!value) return rc;
    Error error;
    return xattr::write(args[0], args[1], *value, &error) ? 0 : fail(error);
}

int xattrRemove(const QStringList& args) {
    if (args.size() != 2) return usage("xattr-remove");
    Error error;
    return xattr::remove(args[0], args[1], &error) ? 0 : fail(error);
}

void printVolume(const VolumeInfo& v) {
    out() << "mount point: " << v.mountPoint << "\nsource: " << v.source << "\ntype: " << v.fsType
          << "\nname: " << v.name << "\nboot: " << (v.isBootVolume ? "yes" : "no")
          << "\nejectable: " << (v.isEjectable ? "yes" : "no") << "\nnetwork: " << (v.isNetwork ? "yes" : "no")
          << '\n';
}

// Makes an alias of PATH and prints its facts; with OUTFILE also stores its data there.
int alias(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2) return usage("alias");
    Error error;
    const auto a = FileAlias::fromPath(args[0], &error);
    if (!a) return fail(error);
    out() << "path: " << a->recordedPath() << "\ndevice: " << a->device() << "\ninode: " << a->inode()
          << "\nfile system id: " << a->fileSystemId() << "\ntime stamp: " << dateText(a->timeStamp()) << '\n';
    printVolume(a->volume());
    // The facts are already printed when the data is written, so a failed write still leaves them
    // in the output, with a failing exit code.
    if (args.size() == 2 && !FileSystem::writeAtomically(args[1], a->data(), &error)) return fail(error);
    return 0;
}

int aliasResolve(const QStringList& args) {
    if (args.size() != 1) return usage("alias-resolve");
    int rc = 0;
    const auto data = readInput(args[0], &rc);
    if (!data) return rc;
    Error error;
    const auto a = FileAlias::fromData(*data, &error);
    if (!a) return fail(error);
    const auto path = a->resolve();
    // resolve() gives no Error of its own, only an empty result, so one is built here. It names
    // the path recorded in the alias, which tells the user which file was sought.
    if (!path)
        return fail(Error{QStringLiteral("FileAliasErrorDomain"), ENOENT, QStringLiteral("the file cannot be found"),
                          a->recordedPath(), {}, {}});
    out() << *path << '\n';
    return 0;
}

int volumes(const QStringList& args) {
    if (!args.isEmpty()) return usage("volumes");
    for (const VolumeInfo& v : FileAlias::mountedVolumes()) {
        printVolume(v);
        out() << '\n';
    }
    return 0;
}

// Calls itself for the members of lists and maps; indent is the nesting level, two spaces each.
// The opening bracket is not padded because the caller has already written the padding or the key
// before it. A list holding 1 at level 1 gives "[", then "1" after four spaces, then "]" after
// two.
QString describe(const QVariant& v, int indent) {
    const QString pad(indent * 2, QLatin1Char(' '));
    switch (v.typeId()) {
    case QMetaType::QVariantList: {
        QString s = QStringLiteral("[\n");
        for (const QVariant& e : v.toList()) s += pad + QStringLiteral("  ") + describe(e, indent + 1) + QLatin1Char('\n');
        return s + pad + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        QString s = QStringLiteral("{\n");
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            s += pad + QStringLiteral("  ") + it.key() + QStringLiteral(": ") + describe(it.value(), indent + 1) +
                 QLatin1Char('\n');
        return s + pad + QLatin1Char('}');
    }
    // Must be handled before the general text conversion below, which a QByteArray would pass,
    // putting its raw bytes in the output.
    case QMetaType::QByteArray: return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    case QMetaType::QDateTime: return dateText(v.toDateTime());
    // HexArgb puts alpha first: opaque red is "#ffff0000".
    case QMetaType::QColor: return QStringLiteral("colour ") + v.value<QColor>().name(QColor::HexArgb);
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QStringLiteral("rect %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QRectF: {
        const QRectF r = v.toRectF();
        return QStringLiteral("rect %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::UnknownType: return QStringLiteral("null");
    default: break;
    }
    // The id of a custom type is assigned at run time, so it cannot be a case label and is
    // compared after the switch.
    if (v.typeId() == QMetaType::fromType<IndexSet>().id()) {
        QStringList runs;
        const IndexSet set = v.value<IndexSet>();  // runs() refers into it
        // Each run is a first index and a length, and the printed end is inclusive: first 3 with
        // length 4 gives "3-6" (3 + 4 - 1), and length 1 gives just "3".
        for (const auto& [first, length] : set.runs())
            runs << (length == 1 ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(first + length - 1));
        return QStringLiteral("indexes ") + runs.join(QLatin1Char(','));
    }
    // A type with no text form still leaves a mark, its type name in angle brackets, so nothing
    // drops out of the listing unnoticed.
    if (v.canConvert<QString>()) return v.toString();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(v.typeName()));
}

// Prints what a stored archive holds (sequential or keyed, told by its first bytes).
int unarchive(const QStringList& args) {
    if (args.size() != 1) return usage("unarchive");
    int rc = 0;
    const auto data = readInput(args[0], &rc);
    if (!data) return rc;
    // Has to come before the decoding, which may meet these classes in the archive.
    Predicate::registerArchiveClasses();  // smart lists and sort orders
    Error error;
    // The root class name serves only as the test of format: if one is found the keyed reader is
    // used, otherwise the sequential one. Both report through the same error.
    auto value = KeyedArchiver::rootClassName(*data) ? KeyedArchiver::unarchiveObject(*data, &error)
                                                     : Archiver::unarchiveObject(*data, &error);
    if (!value) return fail(error);
    out() << describe(*value, 0) << '\n';
    return 0;
}

int trash(const QStringList& args) {
    if (args.size() != 1) return usage("trash");
    Error error;
    const auto where = FileSystem::moveToTrash(args[0], &error);
    if (!where) return fail(error);
    out() << *where << '\n';
    return 0;
}

VLM_COMMAND("xattr-list", "PATH", "the names of a file's extended attributes", xattrList);
VLM_COMMAND("xattr-get", "PATH NAME", "one extended attribute's bytes to stdout", xattrGet);
VLM_COMMAND("xattr-set", "PATH NAME VALUE|-", "set an extended attribute (- reads stdin)", xattrSet);
VLM_COMMAND("xattr-remove", "PATH NAME", "remove an extended attribute", xattrRemove);
VLM_COMMAND("alias", "PATH [OUTFILE]", "make a file alias: its facts, and its data into a new file", alias);
VLM_COMMAND("alias-resolve", "ALIASFILE|-", "the current path of the file an alias's data names", aliasResolve);
VLM_COMMAND("volumes", "", "the mounted volumes and their facts", volumes);
VLM_COMMAND("unarchive", "FILE|-", "what a stored (sequential or keyed) archive holds", unarchive);
VLM_COMMAND("trash", "PATH", "move a file or folder to the Trash; prints where it went", trash);

}  // namespace
}  // namespace vlm::tool
