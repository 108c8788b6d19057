// The comic before or after a given one in an order of comics (the library
// window's arranged comics), found by identity: none at either end, and none
// for a comic the order does not hold. The info editor steps with these; the
// library window hands them its arranged objects.
#pragma once

#include <QList>

namespace vlm {

class ManagedObject;

ManagedObject* previousComicBookFor(const ManagedObject* comic, const QList<ManagedObject*>& arranged);
ManagedObject* nextComicBookFor(const ManagedObject* comic, const QList<ManagedObject*>& arranged);

}  // namespace vlm
