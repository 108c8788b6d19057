// What a context fetch asks for: an entity (with its sub-entities), a
// predicate, an order and a limit.
#pragma once

#include <QString>
#include <QVector>
#include <memory>

#include "platform/Predicate.h"
#if __has_include("platform/SortDescriptor.h")
#include "platform/SortDescriptor.h"
#define VLM_HAVE_SORT_DESCRIPTOR 1
#else
namespace vlm { class SortDescriptor; }
#endif

namespace vlm {

struct FetchRequest {
    QString entityName;
    PredicatePtr predicate;  // null: every record
#ifdef VLM_HAVE_SORT_DESCRIPTOR
    QVector<SortDescriptor> sortDescriptors;
#endif
    int fetchLimit = 0;  // 0: no limit
    bool includesSubentities = true;

    FetchRequest() = default;
    explicit FetchRequest(QString entity, PredicatePtr p = {}, int limit = 0)
        : entityName(std::move(entity)), predicate(std::move(p)), fetchLimit(limit) {}
};

}  // namespace vlm
