/*
 * Keeps one process-wide table of transformers by name, with each access under a mutex.
 * Registering a null pointer removes the name, and a lookup returns a shared pointer, so a
 * transformer in use outlives its removal or replacement.
 */
#include "platform/ValueTransformer.h"

#include <QHash>
#include <mutex>

namespace vlm {

namespace {
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
QHash<QString, std::shared_ptr<const ValueTransformer>>& registry() {
    static QHash<QString, std::shared_ptr<const ValueTransformer>> r;
    return r;
}
}  // namespace

void ValueTransformer::setValueTransformer(const QString& name, std::shared_ptr<const ValueTransformer> transformer) {
    std::lock_guard lock(registryMutex());
    if (transformer)
        registry().insert(name, std::move(transformer));
    else
        registry().remove(name);
}

std::shared_ptr<const ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name) {
    std::lock_guard lock(registryMutex());
    return registry().value(name);
}

}  // namespace vlm
