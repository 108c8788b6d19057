/*
 * Turns a list of variant values into record pointers and keeps the result until a list with other
 * storage or another size is passed.
 */
#include "librarywindow/logic/ShownComics.h"

#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"

namespace vlm {

const QList<ManagedObject*>& ShownComics::of(const QVariantList& arranged) {
    if (arranged.constData() != values_.constData() || arranged.size() != values_.size()) {
        values_ = arranged;
        records_.clear();
        records_.reserve(arranged.size());
        // A value that holds no managed object is skipped, so the result can be shorter than
        // `arranged`.
        for (const QVariant& value : arranged)
            if (auto* comic = objectFromValue<ManagedObject>(value)) records_ << comic;
    }
    return records_;
}

}  // namespace vlm
