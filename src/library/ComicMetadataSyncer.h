// "Sync Comic Tags": brings each selected comic and the metadata record in its
// file in step, the newer side winning, under the modal progress dialog.
#pragma once

#include <vector>

#include "library/ProgressSession.h"

namespace vlm {

class ManagedObject;

struct ComicMetadataSyncCounts {
    int synced = 0;
    int failed = 0;
    int missing = 0;     // no archive could be opened at the comic's path
    int ineligible = 0;  // the archive cannot hold a record
};

class ComicMetadataSyncer {
public:
    static ComicMetadataSyncer& sharedInstance();

    // Runs the batch; the counts are what the status line showed last.
    ComicMetadataSyncCounts syncMetadataOfComicBooks(const std::vector<ManagedObject*>& comics);

    // The session the batch shows (the modal dialog unless a test sets one).
    void setProgressSessionFactory(ProgressSessionFactory factory) { sessionFactory_ = std::move(factory); }

private:
    ComicMetadataSyncer() = default;
    ProgressSessionFactory sessionFactory_;
};

}  // namespace vlm
