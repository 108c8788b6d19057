// compareNumerically works in one pass over both strings without allocating,
// since sorting a large library calls it millions of times; ASCII, by far the
// common case, is handled without the Unicode tables.
#include "platform/StringCompare.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <algorithm>

namespace vlm {

namespace {

struct Cursor {
    const char16_t* p;
    const char16_t* end;

    bool atEnd() const { return p >= end; }
    // The code point at the cursor (a surrogate pair as one) and its length.
    char32_t peek(int* length) const {
        const char16_t c = *p;
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            *length = 2;
            return QChar::surrogateToUcs4(c, p[1]);
        }
        *length = 1;
        return c;
    }
    bool atDigit() const {
        if (atEnd()) return false;
        if (*p < 0x80) return *p >= u'0' && *p <= u'9';
        int length = 0;
        return QChar::isDigit(peek(&length));
    }
    // The value of the digit at the cursor, which moves past it.
    int takeDigit() {
        if (*p < 0x80) return *p++ - u'0';
        int length = 0;
        const int value = QChar::digitValue(peek(&length));
        p += length;
        return value;
    }
    char32_t takeFolded() {
        const char16_t c = *p;
        if (c < 0x80) {
            ++p;
            return (c >= u'A' && c <= u'Z') ? char32_t(c + 32) : char32_t(c);
        }
        int length = 0;
        const char32_t code = peek(&length);
        p += length;
        return QChar::toCaseFolded(code);
    }
};

}  // namespace

int compareNumerically(QStringView a, QStringView b) {
    const auto* pa = a.utf16();
    const auto* pb = b.utf16();
    Cursor x{pa, pa + a.size()};
    Cursor y{pb, pb + b.size()};
    // The first difference in leading zeros, used only when all else is equal.
    int zeroTieBreak = 0;
    while (!x.atEnd() && !y.atEnd()) {
        const bool digitX = x.atDigit(), digitY = y.atDigit();
        if (digitX && digitY) {
            // Skip leading zeros; then the longer run of significant digits is
            // the larger number, and runs of equal length compare digit by digit.
            qsizetype zerosX = 0, zerosY = 0;
            Cursor peekX = x, peekY = y;
            while (x.atDigit() && (peekX = x, peekX.takeDigit() == 0)) { x = peekX; ++zerosX; }
            while (y.atDigit() && (peekY = y, peekY.takeDigit() == 0)) { y = peekY; ++zerosY; }
            qsizetype lengthX = 0, lengthY = 0;
            for (Cursor c = x; c.atDigit(); c.takeDigit()) ++lengthX;
            for (Cursor c = y; c.atDigit(); c.takeDigit()) ++lengthY;
            if (lengthX != lengthY) return lengthX < lengthY ? -1 : 1;
            for (qsizetype k = 0; k < lengthX; ++k) {
                const int dx = x.takeDigit(), dy = y.takeDigit();
                if (dx != dy) return dx < dy ? -1 : 1;
            }
            if (zeroTieBreak == 0 && zerosX != zerosY) zeroTieBreak = zerosX < zerosY ? -1 : 1;
            continue;
        }
        // A number meets a letter here; every number counts as '0' against it,
        // so numbers of any script sit in one place among the letters and the
        // order stays transitive.
        const char32_t cx = digitX ? (x.takeDigit(), U'0') : x.takeFolded();
        const char32_t cy = digitY ? (y.takeDigit(), U'0') : y.takeFolded();
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (!x.atEnd()) return 1;  // b is a prefix of a
    if (!y.atEnd()) return -1;
    return zeroTieBreak;
}

// The key: each letter as its folded code point plus 1 in UTF-8 (whose byte
// order is the order of code points, and which keeps ASCII to one byte and
// never writes a 0 byte), each number as the same code of '0' followed by
// its count of significant digits (four bytes) and the digits;
// then a 0 byte, which sorts a string before every longer one sharing its
// start, and the leading-zero counts of the numbers (four bytes each), which
// decide only between strings equal in all else.
void appendNumericSortKey(QStringView s, QByteArray& result) {
    // Built in a local buffer: appending to a QByteArray byte by byte costs
    // more than the encoding.
    QVarLengthArray<char, 256> out;
    auto codePoint = [&out](char32_t c) {
        const quint32 v = quint32(c) + 1;
        if (v < 0x80) {
            out.append(char(v));
        } else if (v < 0x800) {
            out.append(char(0xC0 | (v >> 6)));
            out.append(char(0x80 | (v & 0x3F)));
        } else if (v < 0x10000) {
            out.append(char(0xE0 | (v >> 12)));
            out.append(char(0x80 | ((v >> 6) & 0x3F)));
            out.append(char(0x80 | (v & 0x3F)));
        } else {
            out.append(char(0xF0 | (v >> 18)));
            out.append(char(0x80 | ((v >> 12) & 0x3F)));
            out.append(char(0x80 | ((v >> 6) & 0x3F)));
            out.append(char(0x80 | (v & 0x3F)));
        }
    };
    auto count = [&out](qsizetype n) {
        const quint32 v = quint32(std::min<qsizetype>(n, 0xFFFFFFFF));
        out.append(char(v >> 24));
        out.append(char((v >> 16) & 0xFF));
        out.append(char((v >> 8) & 0xFF));
        out.append(char(v & 0xFF));
    };
    Cursor x{s.utf16(), s.utf16() + s.size()};
    QVarLengthArray<qsizetype, 8> zeros;
    while (!x.atEnd()) {
        if (!x.atDigit()) {
            codePoint(x.takeFolded());
            continue;
        }
        qsizetype zeroCount = 0;
        Cursor peek = x;
        while (x.atDigit() && (peek = x, peek.takeDigit() == 0)) { x = peek; ++zeroCount; }
        qsizetype length = 0;
        for (Cursor c = x; c.atDigit(); c.takeDigit()) ++length;
        codePoint(U'0');
        count(length);
        for (qsizetype k = 0; k < length; ++k) out.append(char(x.takeDigit()));
        zeros.append(zeroCount);
    }
    out.append('\0');
    for (qsizetype z : zeros) count(z);
    result.append(out.constData(), out.size());
}

}  // namespace vlm
