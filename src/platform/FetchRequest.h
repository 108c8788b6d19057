// What a context fetch asks for: an entity (with its sub-entities), a
// predicate, an order and a limit.
#pragma once

#include <QString>
#include <QVector>
#include <memory>

#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

namespace vlm {

struct FetchRequest {
    QString entityName;
    PredicatePtr predicate;  // null: every record
    QVector<SortDescriptor> sortDescriptors;
    int fetchLimit = 0;  // 0: no limit
    bool includesSubentities = true;

    FetchRequest() = default;
    explicit FetchRequest(QString entity, PredicatePtr p = {}, QVector<SortDescriptor> sort = {}, int limit = 0)
        : entityName(std::move(entity)), predicate(std::move(p)), sortDescriptors(std::move(sort)), fetchLimit(limit) {}
};

}  // namespace vlm
