/*
 * Folds the change notifications of one comic into a single dirty flag. observe() ends the earlier
 * observation, clears the flag and registers one callback with this object as observer; stop()
 * takes it off but leaves the flag standing, so it can still be read afterwards.
 */
#include "librarywindow/logic/ComicInfoChangeTracker.h"

#include "library/ComicBookJSONExtensions.h"
#include "platform/ManagedObject.h"

namespace vlm {

ComicInfoChangeTracker::~ComicInfoChangeTracker() { stop(); }

const QStringList& ComicInfoChangeTracker::inPlaceKeyPaths() {
    static const QStringList paths{QStringLiteral("credits.person"), QStringLiteral("credits.role"),
                                   QStringLiteral("tags.name")};
    return paths;
}

void ComicInfoChangeTracker::observe(ManagedObject* comic) {
    stop();
    dirty_ = false;
    std::shared_ptr<KeyValueCoding> held = comic ? comic->weak_from_this().lock() : nullptr;
    if (!held) return;  // records live in their context's shared pointers; anything else is not observed
    comic_ = std::static_pointer_cast<ManagedObject>(held);
    const auto changed = [this](const KeyValueChange& change) {
        // The in-place paths below are registered with this same context, so their changes pass
        // the test too.
        if (change.context == ComicBookJSONExtensions::infoObserverContext()) dirty_ = true;
    };
    ComicBookJSONExtensions::addInfoObserver(comic, this, changed);
    for (const QString& path : inPlaceKeyPaths())
        comic->addObserver(this, path, changed, ComicBookJSONExtensions::infoObserverContext());
}

void ComicInfoChangeTracker::stop() {
    if (std::shared_ptr<ManagedObject> comic = comic_.lock()) comic->removeObserver(this);
    comic_.reset();
}

}  // namespace vlm
