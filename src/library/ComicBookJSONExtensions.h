// A comic's metadata record: the JSON text that travels with the comic file,
// made from a ComicBook record and read back into one, and the observation
// of the fields the record carries.
//
// Records are read from files other programs wrote, so reading trusts
// nothing: the text is bounded in size and nesting (ComicMetadataFormat.h);
// a key whose value has the wrong JSON type, or is null, is skipped and the
// comic keeps that field; integers are taken from integer or fractional
// numbers and from numeric text, saturated to the field's range (the rating
// to 0-5); a publication month outside 1-12 is brought to the nearest of
// them rather than carried into another year, and a year outside 1-9999
// gives no date. Every other key of the record is still read.
//
// Nothing here saves the comic's context; the caller saves.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/KeyValue.h"

namespace vlm {

class ManagedObject;

class ComicBookJSONExtensions {
public:
    ComicBookJSONExtensions() = delete;

    // The record text of `comic` stamped with `modtime` (now when absent),
    // keeping every top-level key of `previousRecord` whose lower-case form
    // begins with "x-"; absent when the text cannot be written.
    static std::optional<QString> getJSONStringFromInfoWithModtime(const ManagedObject* comic,
                                                                   const std::optional<QDateTime>& modtime,
                                                                   const std::optional<QString>& previousRecord);
    // Sets the comic's fields from a record; text that is not a JSON object
    // changes nothing.
    static void updateInfoFromJSONString(ManagedObject* comic, const QString& record);
    // The record's "lastModified", or absent.
    static std::optional<QDateTime> lastModifiedTimeOfJSONString(const QString& record);

    // The 18 key paths the record is made from, in registration order.
    static const QStringList& infoKeyPaths();
    // The context every info observation carries: the text "JSON".
    static const void* infoObserverContext();
    // Observes the info key paths of `comic` for `observer` with the "JSON"
    // context.
    static void addInfoObserver(ManagedObject* comic, const void* observer, KeyValueObserverFn callback);
    // Removes those observations in the same order; stops quietly at the
    // first that is not registered.
    static void removeInfoObserver(ManagedObject* comic, const void* observer);
};

}  // namespace vlm
