// Archives: values turned into bytes and back, in our own versioned format.
//
// Two kinds, told apart by their first bytes so that one is never read as the
// other: the sequential archive (Archiver) for colours, locations, property
// dictionaries, index sets and arrays, and the keyed archive (KeyedArchiver)
// for smart-list predicates and rule collections. Both hold the same values:
// null, bool, integers, double, string, bytes, date, array, dictionary (string
// keys), QColor, QRect, QRectF, IndexSet, and objects of registered classes.
//
// Decoding treats the data as hostile: it accepts only those value kinds and
// only classes registered here by name (optionally narrowed per call); every
// length is checked against the bytes that remain before anything is
// allocated; nesting depth, element count and input size are capped; any
// breach fails the whole decode cleanly with an error. A class name in the
// data never selects code that was not registered.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "platform/Error.h"

namespace vlm {

inline constexpr char kArchiverErrorDomain[] = "ArchiverErrorDomain";
enum ArchiverError {
    ArchiverNotAnArchive = 1,   // wrong kind, or damaged header
    ArchiverNewerVersion = 2,   // written by a later version of the program
    ArchiverTruncated = 3,
    ArchiverLimitExceeded = 4,  // too deep, too many elements, too large
    ArchiverDisallowedClass = 5,
    ArchiverBadValue = 6,       // an unknown value kind, or a value that cannot be stored
};

// An archivable class: a C++ type held in a QVariant, stored as its name plus
// a dictionary of fields (which may hold further objects).
struct ArchivableClass {
    QString name;    // as written into archives, e.g. "SmartRule"
    QMetaType type;  // the QVariant type of its objects
    std::function<QVariantMap(const QVariant& object)> encode;
    // Absent when the fields do not make an object (the decode then fails).
    std::function<std::optional<QVariant>(const QVariantMap& fields)> decode;
};

struct ArchiveLimits {
    qsizetype maxBytes = 64 << 20;
    int maxDepth = 64;
    qint64 maxElements = 1'000'000;
};

class Archiver {
public:
    // Registers (or replaces) a class; thread-safe.
    static void registerClass(ArchivableClass cls);
    static bool isRegistered(const QString& name);

    static std::optional<QByteArray> archivedData(const QVariant& root, Error* error = nullptr);
    // `allowedClasses` empty: every registered class.
    static std::optional<QVariant> unarchiveObject(const QByteArray& data, Error* error = nullptr,
                                                   const QSet<QString>& allowedClasses = {},
                                                   const ArchiveLimits& limits = {});
};

class KeyedArchiver {
public:
    static std::optional<QByteArray> archivedData(const QVariant& root, Error* error = nullptr);
    static std::optional<QVariant> unarchiveObject(const QByteArray& data, Error* error = nullptr,
                                                   const QSet<QString>& allowedClasses = {},
                                                   const ArchiveLimits& limits = {});
    // The class name of the root object of a keyed archive, without decoding
    // it (empty for a plain value; absent for data that is not such an archive).
    static std::optional<QString> rootClassName(const QByteArray& data);
};

}  // namespace vlm
