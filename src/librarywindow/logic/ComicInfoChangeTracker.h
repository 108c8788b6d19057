// Whether the metadata of the comic an editor shows changed since it was
// shown: a change of any field the comic's metadata record carries (the
// record's info keys, observed under the "JSON" context) and, since the
// record carries them too, an edit in place of one of its credits' person or
// role or of one of its tags' name.
//
// One tracker observes at most one comic, and only while it is observing;
// it holds the comic weakly, so a comic that goes away ends the observation.
// Main thread only.
#pragma once

#include <QStringList>
#include <memory>

namespace vlm {

class ManagedObject;

class ComicInfoChangeTracker {
public:
    ComicInfoChangeTracker() = default;
    ~ComicInfoChangeTracker();
    ComicInfoChangeTracker(const ComicInfoChangeTracker&) = delete;
    ComicInfoChangeTracker& operator=(const ComicInfoChangeTracker&) = delete;

    // Observes `comic` (ending any earlier observation), not dirty yet.
    void observe(ManagedObject* comic);
    void stop();
    bool isObserving() const { return bool(comic_.lock()); }

    bool isDirty() const { return dirty_; }
    void clear() { dirty_ = false; }

    // The paths into the credits and tags whose edits in place count:
    // "credits.person", "credits.role", "tags.name".
    static const QStringList& inPlaceKeyPaths();

private:
    std::weak_ptr<ManagedObject> comic_;
    bool dirty_ = false;
};

}  // namespace vlm
