// The default library of a probe command's test, in the private home the
// test made: a new store at the application support folder, marked with the
// version the application writes, for the test to fill.
#pragma once

#include <memory>

namespace vlm {
class PersistentStoreCoordinator;
}  // namespace vlm

namespace vlm::test {

// Null when the store cannot be made.
std::shared_ptr<PersistentStoreCoordinator> newDefaultLibrary();

}  // namespace vlm::test
