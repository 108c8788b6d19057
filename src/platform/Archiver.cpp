/*
 * Turns a QVariant tree into tagged bytes and back. Writer and Reader are mirror images: each
 * recurses through its own value() and fields(), so a change to the bytes one handles has to be
 * made in the other too. encode() and decode() wrap them with the header, the limits and the error
 * report, and the public classes differ there only in the magic they pass. Objects of registered
 * classes go through the shared Registry, looked up by type id when writing and by name when
 * reading, so a class has to be registered before its objects are archived or read.
 */
#include "platform/Archiver.h"

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/IndexSet.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

// Layout: 4-byte magic, 1-byte version, then one value. A value is a tag byte
// and its payload; lengths and counts are unsigned LEB128, integers zig-zag
// LEB128, doubles 8 bytes little-endian.
constexpr char kSequentialMagic[4] = {'V', 'L', 'M', 'A'};
constexpr char kKeyedMagic[4] = {'V', 'L', 'M', 'K'};
constexpr quint8 kFormatVersion = 1;

// These numbers are stored in archives, so an existing one must keep its meaning. A new kind needs
// a new number, and a case in both Writer::value and Reader::value.
enum Tag : quint8 {
    TNull = 0,
    TFalse = 1,
    TTrue = 2,
    TInt = 3,
    TUInt = 4,
    TDouble = 5,
    TString = 6,
    TBytes = 7,
    TDate = 8,
    TInvalidDate = 9,
    TArray = 10,
    TDictionary = 11,
    TColor = 12,
    TRect = 13,
    TRectF = 14,
    TIndexSet = 15,
    TObject = 16,
};

// Both maps change together under the exclusive lock, so a name found in nameByType is also a key
// of byName. Writer::value relies on that when it calls at().
struct Registry {
    std::shared_mutex mutex;
    std::map<QString, ArchivableClass> byName;
    std::map<int, QString> nameByType;

    static Registry& instance() {
        static Registry r;
        return r;
    }
};

// ---- writing

class Writer {
public:
    // The length 4 is given because the magic has no terminating zero. These five bytes are what
    // checkHeader() tests and what Reader skips by starting at position 5.
    explicit Writer(const char* magic) {
        out_.append(magic, 4);
        out_.append(char(kFormatVersion));
    }
    // Moves the buffer out, so the writer is finished after this call.
    QByteArray take() { return std::move(out_); }
    QString failure;

    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02. The loop tests at its end so that zero still writes one byte.
    void uvar(quint64 v) {
        do {
            quint8 b = v & 0x7f;
            v >>= 7;
            if (v) b |= 0x80;
            out_.append(char(b));
        } while (v);
    }
    // Keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The right shift gives
    // all ones for a negative number and zero otherwise, and the left shift is done unsigned so
    // that large values don't overflow.
    void svar(qint64 v) { uvar((quint64(v) << 1) ^ quint64(v >> 63)); }
    // Copies the bit pattern, so negative zero and NaN keep their bits, and shifts the bytes out
    // so that their order doesn't depend on the machine.
    void f64(double d) {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) out_.append(char((bits >> (8 * i)) & 0xff));
    }
    void bytes(const QByteArray& b) {
        uvar(quint64(b.size()));
        out_.append(b);
    }
    void tag(Tag t) { out_.append(char(t)); }

    // The root has depth 0 and each list element or field value is one deeper, counted as in
    // Reader::value. The bound equals the default ArchiveLimits::maxDepth, so whatever is written
    // here passes the default depth check. On false the buffer holds half a value and has to be
    // dropped, as encode() does.
    bool value(const QVariant& v, int depth) {
        if (depth > 64) return fail(L("The value is nested too deeply to archive."));
        const int type = v.typeId();
        if (!v.isValid() || type == QMetaType::Nullptr) {
            tag(TNull);
            return true;
        }
        switch (type) {
        case QMetaType::Bool: tag(v.toBool() ? TTrue : TFalse); return true;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
        case QMetaType::Char:
            tag(TInt);
            svar(v.toLongLong());
            return true;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            const quint64 u = v.toULongLong();
            // Unsigned values that fit a qint64 share the signed form, so TUInt is written just
            // from 2^63 upwards. The original width is not stored: a UInt 5 comes back as a
            // qlonglong.
            if (u <= quint64(std::numeric_limits<qint64>::max())) {
                tag(TInt);
                svar(qint64(u));
            } else {
                tag(TUInt);
                uvar(u);
            }
            return true;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            tag(TDouble);
            f64(v.toDouble());
            return true;
        case QMetaType::QString:
            tag(TString);
            bytes(v.toString().toUtf8());
            return true;
        case QMetaType::QByteArray:
            tag(TBytes);
            bytes(v.toByteArray());
            return true;
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            if (!d.isValid()) {
                tag(TInvalidDate);
                return true;
            }
            // Stores the instant without its time zone. Reader gives the date back in UTC, so it
            // marks the same moment but may show another local time.
            tag(TDate);
            svar(d.toMSecsSinceEpoch());
            return true;
        }
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            // A QStringList is written as an ordinary array and therefore comes back as a
            // QVariantList of strings.
            const QVariantList list = v.toList();
            tag(TArray);
            uvar(quint64(list.size()));
            for (const QVariant& e : list)
                if (!value(e, depth + 1)) return false;
            return true;
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            // A hash is turned into a map first, which puts its keys in sorted order. The bytes
            // then don't depend on the hash's own iteration order, and it is read back as a
            // QVariantMap.
            const QVariantMap map = v.toMap();
            tag(TDictionary);
            return fields(map, depth);
        }
        case QMetaType::QColor: {
            // Channels are stored as 16-bit RGBA, so a colour given in another model, such as HSV,
            // comes back as RGB.
            const QRgba64 c = v.value<QColor>().rgba64();
            tag(TColor);
            uvar(c.red());
            uvar(c.green());
            uvar(c.blue());
            uvar(c.alpha());
            return true;
        }
        case QMetaType::QRect: {
            const QRect r = v.toRect();
            tag(TRect);
            svar(r.x());
            svar(r.y());
            svar(r.width());
            svar(r.height());
            return true;
        }
        case QMetaType::QRectF: {
            const QRectF r = v.toRectF();
            tag(TRectF);
            f64(r.x());
            f64(r.y());
            f64(r.width());
            f64(r.height());
            return true;
        }
        default: break;
        }
        // The id of a custom type is given out at run time, so it can't be a case label in the
        // switch above.
        if (type == QMetaType::fromType<IndexSet>().id()) {
            const IndexSet set = v.value<IndexSet>();
            tag(TIndexSet);
            uvar(quint64(set.runs().size()));
            // Runs (3, 2) and (10, 1) are written as 3, 2, 5, 1, because the first run ends at 5
            // and the second starts 5 later. This needs the runs in ascending order without
            // overlap.
            qint64 previousEnd = 0;
            // Each run as (gap from the previous run's end, length): small numbers.
            for (const auto& [first, length] : set.runs()) {
                uvar(quint64(first - previousEnd));
                uvar(quint64(length));
                previousEnd = first + length;
            }
            return true;
        }
        // The class is copied out and the lock released before its encoder runs. The fields may
        // hold further objects, whose lookup takes the same mutex again on this thread, which a
        // shared_mutex doesn't allow while it is held.
        ArchivableClass cls;
        {
            Registry& r = Registry::instance();
            std::shared_lock lock(r.mutex);
            auto name = r.nameByType.find(type);
            if (name != r.nameByType.end()) cls = r.byName.at(name->second);
        }
        // The name is followed directly by the fields, without a TDictionary tag. A type that is
        // unregistered, or registered without an encoder, falls through to the error below.
        if (cls.encode) {
            tag(TObject);
            bytes(cls.name.toUtf8());
            return fields(cls.encode(v), depth);
        }
        return fail(L("A value of the type %1 cannot be archived.").arg(QString::fromLatin1(v.typeName())));
    }

private:
    bool fields(const QVariantMap& map, int depth) {
        uvar(quint64(map.size()));
        for (auto it = map.begin(); it != map.end(); ++it) {
            bytes(it.key().toUtf8());
            if (!value(it.value(), depth + 1)) return false;
        }
        return true;
    }
    // Keeps the first reason given, and returns false so that callers can return its result
    // directly.
    bool fail(const QString& why) {
        if (failure.isEmpty()) failure = why;
        return false;
    }
    QByteArray out_;
};

// ---- reading

class Reader {
public:
    // The data must have passed checkHeader(), as reading starts after the five header bytes. The
    // data and the allowed set are held by reference and must outlive the reader; the limits are
    // copied because the depth is lowered here.
    Reader(const QByteArray& data, const ArchiveLimits& limits, const QSet<QString>& allowed)
        : data_(data), pos_(5), limits_(limits), allowed_(allowed) {
        // Recursion is bounded whatever the caller asks for.
        limits_.maxDepth = std::min(limits_.maxDepth, 256);
    }

    int code = 0;
    QString failure;

    // An empty optional means failure, while an optional holding an invalid QVariant is an
    // archived null. Callers therefore test the optional and not the variant.
    std::optional<QVariant> value(int depth) {
        if (depth > limits_.maxDepth) return fail(ArchiverLimitExceeded, L("The archive is nested too deeply."));
        // The count runs over the whole decode and not per container, so many small nested lists
        // meet the same limit as one long list.
        if (++elements_ > limits_.maxElements)
            return fail(ArchiverLimitExceeded, L("The archive holds too many values."));
        quint8 t;
        if (!byte(t)) return std::nullopt;
        switch (t) {
        case TNull: return QVariant();
        case TFalse: return QVariant(false);
        case TTrue: return QVariant(true);
        case TInt: {
            qint64 v;
            if (!svar(v)) return std::nullopt;
            return QVariant(qlonglong(v));
        }
        case TUInt: {
            quint64 v;
            if (!uvar(v)) return std::nullopt;
            return QVariant(qulonglong(v));
        }
        case TDouble: {
            double d;
            if (!f64(d)) return std::nullopt;
            return QVariant(d);
        }
        case TString: {
            QByteArray b;
            if (!bytes(b)) return std::nullopt;
            return QVariant(QString::fromUtf8(b));
        }
        case TBytes: {
            QByteArray b;
            if (!bytes(b)) return std::nullopt;
            return QVariant(b);
        }
        case TDate: {
            qint64 ms;
            if (!svar(ms)) return std::nullopt;
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
        }
        case TInvalidDate: return QVariant(QDateTime());
        case TArray: {
            quint64 n;
            if (!count(n)) return std::nullopt;
            QVariantList list;
            // Reserved only a little: the count comes from the data.
            list.reserve(qsizetype(std::min<quint64>(n, 256)));
            for (quint64 i = 0; i < n; ++i) {
                auto e = value(depth + 1);
                if (!e) return std::nullopt;
                list.append(*e);
            }
            return QVariant(list);
        }
        case TDictionary: {
            auto map = fields(depth);
            if (!map) return std::nullopt;
            return QVariant(*map);
        }
        case TColor: {
            quint64 c[4];
            // The range is checked before the casts to quint16, which would otherwise wrap: 65536
            // would turn into 0.
            for (quint64& x : c)
                if (!uvar(x)) return std::nullopt;
            if (c[0] > 0xffff || c[1] > 0xffff || c[2] > 0xffff || c[3] > 0xffff)
                return fail(ArchiverBadValue, L("The archive holds a damaged colour."));
            return QVariant(QColor(QRgba64::fromRgba64(quint16(c[0]), quint16(c[1]), quint16(c[2]), quint16(c[3]))));
        }
        case TRect: {
            // Order is x, y, width, height, so c[i] and c[i + 2] belong to the same axis. Each is
            // first held to the range of int, which keeps their sums far from overflowing qint64.
            // An x of 2147483647 with width 1 is refused, since the sum leaves int before the 1 is
            // taken off.
            qint64 c[4];
            for (qint64& x : c) {
                if (!svar(x)) return std::nullopt;
                if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
                    return fail(ArchiverBadValue, L("The archive holds a damaged rectangle."));
            }
            // QRect keeps the far edges, origin + size - 1, worked out in int.
            for (int i : {0, 1})
                if (c[i] + c[i + 2] > std::numeric_limits<int>::max() ||
                    c[i] + c[i + 2] - 1 < std::numeric_limits<int>::min())
                    return fail(ArchiverBadValue, L("The archive holds a damaged rectangle."));
            return QVariant(QRect(int(c[0]), int(c[1]), int(c[2]), int(c[3])));
        }
        case TRectF: {
            double c[4];
            for (double& x : c)
                if (!f64(x)) return std::nullopt;
            return QVariant(QRectF(c[0], c[1], c[2], c[3]));
        }
        case TIndexSet: return indexSet();
        case TObject: return object(depth);
        default: return fail(ArchiverBadValue, L("The archive holds a value of an unknown kind."));
        }
    }

    bool atEnd() const { return pos_ == data_.size(); }

    // The first failure wins, so the cause found deepest in the data is what the caller sees. The
    // empty result passes up through each enclosing container.
    std::optional<QVariant> fail(int c, const QString& why) {
        if (code == 0) {
            code = c;
            failure = why;
        }
        return std::nullopt;
    }

    // Reads just the tag and, for an object, the name after it. For other kinds the name is left
    // as the caller set it. The registry isn't asked, so the name may belong to an unregistered
    // class.
    bool className(QString& name) {
        quint8 t;
        if (!byte(t)) return false;
        if (t != TObject) return true;
        QByteArray b;
        if (!bytes(b)) return false;
        name = QString::fromUtf8(b);
        return true;
    }

private:
    bool truncated() {
        fail(ArchiverTruncated, L("The archive ends too early."));
        return false;
    }
    bool byte(quint8& b) {
        if (pos_ >= data_.size()) return truncated();
        b = quint8(data_[pos_++]);
        return true;
    }
    bool uvar(quint64& v) {
        v = 0;
        // Shifts run from 0 to 63, so a number takes ten bytes at most. If the tenth still
        // announces another byte, the number is refused as damaged.
        for (int shift = 0; shift < 64; shift += 7) {
            quint8 b;
            if (!byte(b)) return false;
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        fail(ArchiverBadValue, L("The archive holds a damaged number."));
        return false;
    }
    bool svar(qint64& v) {
        quint64 u;
        if (!uvar(u)) return false;
        // Undoes Writer::svar: 3 gives 1 ^ -1, which is -2.
        v = qint64(u >> 1) ^ -qint64(u & 1);
        return true;
    }
    bool f64(double& d) {
        if (data_.size() - pos_ < 8) return truncated();
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i) bits |= quint64(quint8(data_[pos_ + i])) << (8 * i);
        pos_ += 8;
        std::memcpy(&d, &bits, 8);
        return true;
    }
    // A length of bytes to follow: never more than what remains.
    bool bytes(QByteArray& out) {
        quint64 n;
        if (!uvar(n)) return false;
        // pos_ never passes the end, so the difference isn't negative. Comparing n with it,
        // unsigned and before the cast to qsizetype, avoids an addition to pos_ that a huge n
        // could overflow.
        if (n > quint64(data_.size() - pos_)) return truncated();
        out = data_.mid(pos_, qsizetype(n));
        pos_ += qsizetype(n);
        return true;
    }
    // A number of elements to follow: each takes at least one byte, so a count
    // beyond the remaining bytes is damage, and nothing is reserved for it.
    bool count(quint64& n) {
        if (!uvar(n)) return false;
        if (n > quint64(data_.size() - pos_)) return truncated();
        return true;
    }
    // Reads the count and pairs for both dictionaries and objects; the tag, or the class name, has
    // been consumed already. If a key is repeated, the later value replaces the earlier one.
    std::optional<QVariantMap> fields(int depth) {
        quint64 n;
        if (!count(n)) return std::nullopt;
        QVariantMap map;
        for (quint64 i = 0; i < n; ++i) {
            QByteArray key;
            if (!bytes(key)) return std::nullopt;
            auto v = value(depth + 1);
            if (!v) return std::nullopt;
            map.insert(QString::fromUtf8(key), *v);
        }
        return map;
    }
    std::optional<QVariant> indexSet() {
        quint64 runs;
        if (!count(runs)) return std::nullopt;
        IndexSet set;
        // The end of the last run read, which stays within the range of qint64. That makes the
        // subtractions in the check below unable to wrap.
        quint64 end = 0;
        for (quint64 i = 0; i < runs; ++i) {
            quint64 gap, length;
            if (!uvar(gap) || !uvar(length)) return std::nullopt;
            const quint64 limit = quint64(std::numeric_limits<qint64>::max());
            // The order matters: gap is held to limit - end before limit - end - gap is worked
            // out. After the first run a gap of zero is refused, because touching runs would be a
            // single run. The bytes 3, 2, 5, 1 pass and give the ranges (3, 2) and (10, 1).
            if (length == 0 || gap > limit - end || length > limit - end - gap || (i > 0 && gap == 0))
                return fail(ArchiverBadValue, L("The archive holds a damaged index set."));
            // Each run counts as an element, so a set of many runs can't get round maxElements by
            // being a single value.
            if ((elements_ += 1) > limits_.maxElements)
                return fail(ArchiverLimitExceeded, L("The archive holds too many values."));
            set.addRange(qint64(end + gap), qint64(length));
            end += gap + length;
        }
        return QVariant::fromValue(set);
    }
    std::optional<QVariant> object(int depth) {
        QByteArray nameBytes;
        if (!bytes(nameBytes)) return std::nullopt;
        const QString name = QString::fromUtf8(nameBytes);
        ArchivableClass cls;
        {
            Registry& r = Registry::instance();
            std::shared_lock lock(r.mutex);
            auto it = r.byName.find(name);
            if (it != r.byName.end()) cls = it->second;
        }
        // Decided before the fields are read, so nothing inside a refused object is decoded. An
        // unknown name leaves cls empty and gets the same error as a registered class outside the
        // allowed set.
        if (!cls.decode || (!allowed_.isEmpty() && !allowed_.contains(name)))
            return fail(ArchiverDisallowedClass, L("The archive holds an object of the class “%1”, which is not accepted here.").arg(name));
        // Nested objects are decoded here first, so the class's decoder receives finished values.
        // The registry lock is already released, because those objects need it as well.
        auto map = fields(depth);
        if (!map) return std::nullopt;
        auto made = cls.decode(*map);
        if (!made) return fail(ArchiverBadValue, L("The archive holds a damaged “%1”.").arg(name));
        return made;
    }

    const QByteArray& data_;
    qsizetype pos_;
    ArchiveLimits limits_;
    const QSet<QString>& allowed_;
    qint64 elements_ = 0;
};

// Each failure is reported as ArchiverBadValue, nesting too deep included; the text tells them
// apart.
std::optional<QByteArray> encode(const char* magic, const QVariant& root, Error* error) {
    Writer w(magic);
    if (!w.value(root, 0)) {
        setError(error, kArchiverErrorDomain, ArchiverBadValue, w.failure);
        return std::nullopt;
    }
    return w.take();
}

bool checkHeader(const char* magic, const QByteArray& data, Error* error) {
    // The size is tested first, since the comparison and the later reads of data[4] need five
    // bytes.
    if (data.size() < 5 || std::memcmp(data.constData(), magic, 4) != 0) {
        setError(error, kArchiverErrorDomain, ArchiverNotAnArchive, L("The data is not an archive of this kind."));
        return false;
    }
    if (quint8(data[4]) > kFormatVersion) {
        setError(error, kArchiverErrorDomain, ArchiverNewerVersion,
                 L("The archive was written by a newer version of Vellumine."));
        return false;
    }
    if (quint8(data[4]) == 0) {
        setError(error, kArchiverErrorDomain, ArchiverNotAnArchive, L("The data is not an archive of this kind."));
        return false;
    }
    return true;
}

std::optional<QVariant> decode(const char* magic, const QByteArray& data, Error* error,
                               const QSet<QString>& allowed, const ArchiveLimits& limits) {
    if (data.size() > limits.maxBytes) {
        setError(error, kArchiverErrorDomain, ArchiverLimitExceeded, L("The archive is too large."));
        return std::nullopt;
    }
    if (!checkHeader(magic, data, error)) return std::nullopt;
    Reader r(data, limits, allowed);
    auto v = r.value(0);
    // Exactly one value may follow the header. Leftover bytes make the whole decode fail, even
    // though the value itself was read.
    if (v && !r.atEnd()) {
        r.fail(ArchiverBadValue, L("The archive has bytes after its value."));
        v.reset();
    }
    if (!v) setError(error, kArchiverErrorDomain, r.code ? r.code : ArchiverBadValue, r.failure);
    return v;
}

}  // namespace

void Archiver::registerClass(ArchivableClass cls) {
    Registry& r = Registry::instance();
    std::unique_lock lock(r.mutex);
    // The name has to be copied into nameByType before the next line, which moves from cls. The
    // key there is still intact, as moving the struct happens in the assignment to byName's
    // element.
    r.nameByType[cls.type.id()] = cls.name;
    r.byName[cls.name] = std::move(cls);
}

bool Archiver::isRegistered(const QString& name) {
    Registry& r = Registry::instance();
    std::shared_lock lock(r.mutex);
    return r.byName.count(name) != 0;
}

std::optional<QByteArray> Archiver::archivedData(const QVariant& root, Error* error) {
    return encode(kSequentialMagic, root, error);
}

std::optional<QVariant> Archiver::unarchiveObject(const QByteArray& data, Error* error,
                                                  const QSet<QString>& allowedClasses, const ArchiveLimits& limits) {
    return decode(kSequentialMagic, data, error, allowedClasses, limits);
}

std::optional<QByteArray> KeyedArchiver::archivedData(const QVariant& root, Error* error) {
    return encode(kKeyedMagic, root, error);
}

std::optional<QVariant> KeyedArchiver::unarchiveObject(const QByteArray& data, Error* error,
                                                       const QSet<QString>& allowedClasses,
                                                       const ArchiveLimits& limits) {
    return decode(kKeyedMagic, data, error, allowedClasses, limits);
}

std::optional<QString> KeyedArchiver::rootClassName(const QByteArray& data) {
    if (!checkHeader(kKeyedMagic, data, nullptr)) return std::nullopt;
    // A named set, because Reader keeps a reference to it and a temporary would be gone before
    // className() runs.
    const QSet<QString> none;
    Reader r(data, ArchiveLimits{}, none);
    QString name;
    if (!r.className(name)) return std::nullopt;
    return name;
}

}  // namespace vlm
