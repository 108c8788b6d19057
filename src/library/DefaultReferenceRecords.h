// The Language and Country records that new comics are given: the records
// whose name is the text of the settings defaultComicInfoLanguage and
// defaultComicInfoCountry (the first, should several have it). A name that
// matches no record gives none; nothing is reported.
#pragma once

namespace vlm {

class ManagedObject;
class ManagedObjectContext;
class UserDefaultsController;

ManagedObject* defaultLanguage(ManagedObjectContext& context, const UserDefaultsController& values);
ManagedObject* defaultCountry(ManagedObjectContext& context, const UserDefaultsController& values);

}  // namespace vlm
