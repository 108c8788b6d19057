// compareNumerically works in one pass over both strings without allocating,
// since sorting a large library calls it millions of times.
#include "platform/StringCompare.h"

namespace vlm {

namespace {

// Reads the code point at i (a surrogate pair as one) and advances i.
char32_t nextCodePoint(const QString& s, qsizetype& i) {
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

char32_t peekCodePoint(const QString& s, qsizetype i) { return nextCodePoint(s, i); }

bool isDigitAt(const QString& s, qsizetype i) {
    return i < s.size() && QChar::isDigit(peekCodePoint(s, i));
}

}  // namespace

int compareNumerically(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    // The first difference in leading zeros, used only when all else is equal.
    int zeroTieBreak = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigitAt(a, i) && isDigitAt(b, j)) {
            // Skip leading zeros, then the longer run of significant digits is
            // the larger number; equal lengths compare digit by digit.
            qsizetype zerosA = 0, zerosB = 0;
            while (isDigitAt(a, i) && QChar::digitValue(peekCodePoint(a, i)) == 0) { nextCodePoint(a, i); ++zerosA; }
            while (isDigitAt(b, j) && QChar::digitValue(peekCodePoint(b, j)) == 0) { nextCodePoint(b, j); ++zerosB; }
            qsizetype endA = i, endB = j, lenA = 0, lenB = 0;
            while (isDigitAt(a, endA)) { nextCodePoint(a, endA); ++lenA; }
            while (isDigitAt(b, endB)) { nextCodePoint(b, endB); ++lenB; }
            if (lenA != lenB) return lenA < lenB ? -1 : 1;
            while (i < endA) {
                const int da = QChar::digitValue(nextCodePoint(a, i));
                const int db = QChar::digitValue(nextCodePoint(b, j));
                if (da != db) return da < db ? -1 : 1;
            }
            if (zeroTieBreak == 0 && zerosA != zerosB) zeroTieBreak = zerosA < zerosB ? -1 : 1;
            continue;
        }
        // A number meets a letter here; every number counts as '0' against it,
        // so numbers of any script sit in one place among the letters and the
        // order stays transitive.
        const char32_t ca = isDigitAt(a, i) ? (nextCodePoint(a, i), U'0') : QChar::toCaseFolded(nextCodePoint(a, i));
        const char32_t cb = isDigitAt(b, j) ? (nextCodePoint(b, j), U'0') : QChar::toCaseFolded(nextCodePoint(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;   // b is a prefix of a
    if (j < b.size()) return -1;
    return zeroTieBreak;
}

}  // namespace vlm
