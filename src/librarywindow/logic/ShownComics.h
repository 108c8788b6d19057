// The records of an array controller's arranged comics, for the reading
// windows' next and previous comic: they ask at every validation of their
// items, so the list is converted again only when the controller's list is
// another one (the copy kept here makes any change of it a new one).
#pragma once

#include <QList>
#include <QVariantList>

namespace vlm {

class ManagedObject;

class ShownComics {
public:
    const QList<ManagedObject*>& of(const QVariantList& arranged);

private:
    QVariantList values_;
    QList<ManagedObject*> records_;
};

}  // namespace vlm
