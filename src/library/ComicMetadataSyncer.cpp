/*
 * Brings comics and the records in their files in step by giving runComicMetadataBatch a closure
 * for one comic. It opens the archive, checks that it can hold a record and leaves the sync itself
 * to ComicBookUtils. Each comic processed adds to exactly one of four counts, which the closure
 * and the success callback share.
 */
#include "library/ComicMetadataSyncer.h"

#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBookUtils.h"
#include "library/ComicMetadataBatch.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"

namespace vlm {

// Made on the first call and kept, along with the session factory set on it.
ComicMetadataSyncer& ComicMetadataSyncer::sharedInstance() {
    static ComicMetadataSyncer instance;
    return instance;
}

ComicMetadataSyncCounts ComicMetadataSyncer::syncMetadataOfComicBooks(const std::vector<ManagedObject*>& comics) {
    ComicMetadataSyncCounts counts;
    const ComicMetadataBatchTexts texts{L("Sync Comic Tags..."), L("Examining comic book tags..."),
                                        L("Syncing Stopped"), L("Are you sure you want to stop syncing comic tags??"),
                                        L("Finished syncing tags")};
    const auto process = [&counts](ManagedObject* comic) {
        const QString path = comic ? valueForKeyPath(objectValue(comic), QStringLiteral("docInfo.url")).toString()
                                   : QString();
        Error error;
        const ZEPHArchivePtr archive =
            path.isEmpty() ? nullptr : ZEPHArchiveManager::defaultManager().archiveFromPath(path, &error);
        // The archive serves only for these two checks; the sync is given the comic, not the
        // archive. A null comic or an empty path ends up here as missing.
        if (!archive || !error.isNull())
            ++counts.missing;
        else if (!archive->canWriteMetadata())
            ++counts.ineligible;
        else if (ComicBookUtils::syncMetadataWithModel(comic))
            ++counts.synced;
        else
            ++counts.failed;
        return L("%1 synced, %2 failed, %3 missing, %4 ineligible")
            .arg(counts.synced)
            .arg(counts.failed)
            .arg(counts.missing)
            .arg(counts.ineligible);
    };
    // Only synced comics count as successes, so a single missing or ineligible one brings up the
    // closing summary unless the user stopped.
    runComicMetadataBatch(comics, texts, sessionFactory_, process, [&counts] { return counts.synced; });
    return counts;
}

}  // namespace vlm
