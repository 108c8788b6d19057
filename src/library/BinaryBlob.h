// The cover thumbnail of one comic. Its bytes live in a file, not in the
// store: <support folder>/blobs/<1st char of uuid>/<2nd char>/<uuid>.jpg.
//
// A cover is never lost to a failed save or an undo. Every new value goes
// to a file of its own, named by a fresh uuid and written through a
// temporary file renamed into place; only then does the record's "uuid"
// change, as an ordinary (undoable) store change. Setting no cover likewise
// moves the record to a fresh uuid with no file. The file of the value
// given up stays until a save that succeeds makes the change final; a
// deleted blob's file goes the same way. While an undo manager records the
// context's changes, files that an undo could bring back are kept, and
// removeUnreferencedFiles() clears them later (at start-up). A path is made
// only from a well-formed uuid, so nothing in the store can point it
// outside the blob folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Error.h"
#include "platform/ManagedObject.h"

namespace vlm {

class ManagedObjectContext;

class BinaryBlob : public ManagedObject {
public:
    void awakeFromInsert() override;
    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;

    // The cover's bytes: the cached bytes, else the file's (then cached);
    // absent when there is no cover or its file cannot be read.
    std::optional<QByteArray> data() const;
    // Stores a new cover (empty: none). False, with nothing changed, when
    // the file cannot be written.
    bool setData(const QByteArray& bytes);
    // setData in two steps, for covers made off the context's thread: the
    // file of a fresh uuid written on any thread (none for empty bytes;
    // absent when it cannot be written), then taken as the record's value
    // on the context's thread (its bytes are read from the file when asked
    // for). A file never adopted is the writer's to remove.
    static std::optional<QString> writeDataFile(const QByteArray& bytes);
    void adoptDataFile(const QString& uuid);

    QByteArray cachedData() const;
    // Whether bytes are kept in memory (perhaps of an earlier value, which
    // cachedData() does not answer), told without loading the record.
    bool hasCachedData() const { return hasCache_ && !cachedData_.isEmpty(); }
    // Empty bytes drop the cache (the cover grid frees memory so).
    void setCachedData(const QByteArray& bytes);
    const QString& cachedUuid() const { return cachedUuid_; }
    void setCachedUuid(const QString& uuid) { cachedUuid_ = uuid; }

    // The uuid naming the file: the stored one, else cachedUuid.
    QString currentUuid() const;
    // Empty when the uuid is not well formed.
    QString folderPathForData() const;
    QString filenameForData() const;
    static QString folderPathForUuid(const QString& uuid);
    static QString filePathForUuid(const QString& uuid);
    // 36 hexadecimal digits and hyphens in the 8-4-4-4-12 layout.
    static bool isWellFormedUuid(const QString& uuid);

    // Removes blob files that no BinaryBlob record of the context's store
    // names; refused (absent) while the context has unsaved changes. Answers
    // how many files were removed.
    static std::optional<int> removeUnreferencedFiles(ManagedObjectContext& context, Error* error = nullptr);

    void willSave() override;
    void didSave() override;

private:
    void takeData(const QString& uuid, const QByteArray* bytes);

    QString cachedUuid_;
    mutable QByteArray cachedData_;
    mutable QString cacheUuid_;  // the uuid the cached bytes belong to
    mutable bool hasCache_ = false;
    QStringList supersededFiles_;  // files of values given up since the last save
    QString deletedFile_;
    bool mayRemoveFiles_ = false;
};

}  // namespace vlm
