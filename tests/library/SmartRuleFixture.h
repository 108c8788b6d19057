// Helpers of the list tests: a time zone set for a scope, the comics a
// predicate matches.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantList>

#include "platform/Predicate.h"

namespace vlm::test {

// Sets TZ (and tzset) for the object's lifetime, then restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray saved_;
    bool hadValue_ = false;
};

// The "id" of every object the predicate holds for, in order.
QStringList comicsMatching(const Predicate& predicate, const QVariantList& comics);

}  // namespace vlm::test
