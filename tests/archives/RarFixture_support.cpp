// The RAR 4 fixture writer; see RarFixture.h.
#include "RarFixture.h"

#include <QFile>
#include <zlib.h>

namespace vlm::test {

namespace {

// Builds RAR 4 archives in memory: a signature, a main block, an optional comment, the entries and
// an end block. makeRar4 sets this order, fileBlock writes an entry's header with its data behind
// it, and block frames a body with its type, flags, size and CRC. Numbers go through le, low byte
// first, and zlib supplies the CRCs.
quint32 crcOf(const QByteArray& bytes)
{
    return static_cast<quint32>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

void le(QByteArray& out, quint64 value, int size)
{
    for (int i = 0; i < size; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

// A block: 2-byte CRC of the rest, then type, flags, size and the body.
QByteArray block(quint8 type, quint16 flags, const QByteArray& body)
{
    QByteArray rest;
    le(rest, type, 1);
    le(rest, flags, 2);
    // The size counts the 7 header bytes as well (CRC 2, type 1, flags 2, size 2), so an empty
    // body gives 7. The field keeps 16 bits, so a body must stay under 65529 bytes.
    le(rest, 7 + body.size(), 2);
    rest.append(body);
    QByteArray out;
    le(out, crcOf(rest) & 0xFFFF, 2);
    return out.append(rest);
}

QByteArray fileBlock(quint8 type, const RarFixtureEntry& e)
{
    quint16 flags = 0x8000;
    if (e.directory) flags |= 0x00E0;
    if (e.encrypted) flags |= 0x0004;
    if (e.continuesInNext) flags |= 0x0002;
    QByteArray name = e.name;
    name.replace('/', '\\');
    QByteArray body;
    le(body, e.data.size(), 4);                          // packed size
    le(body, e.data.size(), 4);                          // unpacked size
    le(body, 2, 1);                                      // host: Windows
    le(body, e.data.isEmpty() ? 0 : crcOf(e.data), 4);
    le(body, 0x5A210000, 4);                             // DOS time
    le(body, 20, 1);                                     // version needed
    le(body, 0x30, 1);                                   // stored
    le(body, name.size(), 2);
    le(body, e.directory ? 0x10 : 0x20, 4);              // attributes
    body.append(name);
    // The data follows the framed block, so the block's size and CRC cover the header alone.
    return block(type, flags, body).append(e.data);
}

}  // namespace

QByteArray makeRar4(const QList<RarFixtureEntry>& entries, const QByteArray& comment,
                    RarCommentStyle style)
{
    // The length is given because the signature ends in a zero byte, which a plain C string would
    // lose.
    QByteArray out("Rar!\x1A\x07\x00", 7);
    QByteArray mainBody(6, '\0');
    quint16 mainFlags = 0;
    if (!comment.isEmpty() && style == RarCommentStyle::MainHeader) {
        mainFlags |= 0x0002;
        QByteArray commentBody;
        le(commentBody, comment.size(), 2);
        le(commentBody, 15, 1);
        le(commentBody, 0x30, 1);
        le(commentBody, crcOf(comment) & 0xFFFF, 2);
        commentBody.append(comment);
        // Nested in the main block's body, so the main block's size and CRC cover the comment too.
        mainBody.append(block(0x75, 0, commentBody));
    }
    out.append(block(0x73, mainFlags, mainBody));
    if (!comment.isEmpty() && style == RarCommentStyle::Subblock)
        out.append(fileBlock(0x7A, {"CMT", comment}));
    for (const RarFixtureEntry& e : entries) out.append(fileBlock(0x74, e));
    out.append(block(0x7B, 0x4000, {}));
    return out;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace vlm::test
