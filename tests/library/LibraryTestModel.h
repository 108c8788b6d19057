// A small model with the library's reference entities, for the store set-up
// tests; the library's own model is not needed to test the set-up.
#pragma once

#include <QString>
#include <memory>

namespace vlm {
class ManagedObjectModel;
}

namespace vlm::test {

// "LibraryTest_<version>": Genre, Publisher, Series, Language, Country, Role
// (name, isDefault) and Book (title, rating). Versions differ in their
// hashes, as the models of two store versions do.
QString libraryTestModelName(int version = 5);
std::shared_ptr<const ManagedObjectModel> libraryTestModel(int version = 5);

// Writes a store of that model at `path` with the metadata "version" set to
// `storedVersion` (none when empty) and `books` Book records.
bool writeTestStore(const QString& path, int modelVersion, const QString& storedVersion, int books = 0);

}  // namespace vlm::test
