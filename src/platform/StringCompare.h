// The numeric-aware string order used for page names, titles, series names,
// issue labels and list names.
//
// Letters compare case-insensitively (Unicode case folding), runs of decimal
// digits by their value at any length (no conversion to a machine integer, so
// no overflow), and "Issue 9" sorts before "Issue 10". The result is a
// consistent total order: strings that differ only in letter case compare
// equal, and strings whose digit runs differ only in leading zeros are told
// apart by them (fewer zeros first), so sorting never depends on input order
// beyond the stable ties.
#pragma once

#include <QString>
#include <QStringView>

namespace vlm {

// Negative, zero or positive as a orders before, with or after b.
int compareNumerically(QStringView a, QStringView b);
inline int compareNumerically(const QString& a, const QString& b) {
    return compareNumerically(QStringView(a), QStringView(b));
}

// Appends to `out` a byte string whose plain byte order (memcmp, then
// length) is exactly the order of compareNumerically, for sorting many
// strings: each string is encoded once instead of at every comparison.
void appendNumericSortKey(QStringView s, QByteArray& out);

}  // namespace vlm
