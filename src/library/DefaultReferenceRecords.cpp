#include "library/DefaultReferenceRecords.h"

#include "library/SettingsKeys.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

ManagedObject* recordNamed(ManagedObjectContext& context, const QString& entity, const QString& name) {
    FetchRequest request(entity);
    request.predicate = Predicate::parse(QStringLiteral("name == %@"), {name});
    request.fetchLimit = 1;
    const auto found = context.executeFetchRequest(request);
    return found && found->size() == 1 ? found->front() : nullptr;
}

}  // namespace

ManagedObject* defaultLanguage(ManagedObjectContext& context, const UserDefaultsController& values) {
    return recordNamed(context, QStringLiteral("Language"), values.value(settings::defaultComicInfoLanguage).toString());
}

ManagedObject* defaultCountry(ManagedObjectContext& context, const UserDefaultsController& values) {
    return recordNamed(context, QStringLiteral("Country"), values.value(settings::defaultComicInfoCountry).toString());
}

}  // namespace vlm
