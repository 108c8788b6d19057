// The library's object model "Vellumine_5": every entity the library store
// holds, with its attributes, relationships, inverses and delete rules, and
// the record class of each entity that has one.
//
// Deleting a comic is the only way a comic leaves the library, so the model
// itself carries the cascade: a comic takes its reading state (and that
// state's bookmarks), pages, cover, credits, tags and list memberships with
// it; the reference records (genres, publishers, series, languages,
// countries, roles) are shared and stay. Deleting a reading list takes its
// membership records, never the comics.
#pragma once

#include <QString>
#include <memory>

namespace vlm {

class ManagedObjectModel;

class LibraryModel {
public:
    LibraryModel() = delete;

    static QString name() { return QStringLiteral("Vellumine_5"); }
    // Registers the model's builder under name(); later calls do nothing, so
    // a model already made is never made twice.
    static void registerModel();
    // The finalized model (registered first when needed).
    static std::shared_ptr<const ManagedObjectModel> model();
};

}  // namespace vlm
