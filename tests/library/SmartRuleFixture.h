// Helpers of the list tests: the comics a predicate matches (the time zone
// for a scope is in the shared test support).
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantList>

#include "platform/Predicate.h"
#include "support/TestSupport.h"

namespace vlm::test {

// The "id" of every object the predicate holds for, in order.
QStringList comicsMatching(const Predicate& predicate, const QVariantList& comics);

}  // namespace vlm::test
