// The loop shared by the metadata batches over selected comics (sync of the
// comic tags, import of ComicInfo.xml): one comic between two runs of the
// modal progress session, a stop question on Cancel, the status line after
// every comic, a save of the library at the end and the closing summary when
// not every comic succeeded.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "library/ProgressSession.h"

namespace vlm {

class ManagedObject;

struct ComicMetadataBatchTexts {
    QString windowTitle;
    QString workingMessage;
    QString stopTitle;
    QString stopMessage;
    QString finalMessage;
};

struct ComicMetadataBatchResult {
    int examined = 0;      // comics taken in hand before the batch ended
    bool stopped = false;  // the user stopped it
    bool summaryShown = false;
};

// `process` handles one comic and answers the status line to show after it;
// `succeeded` answers how many comics fully succeeded so far.
ComicMetadataBatchResult runComicMetadataBatch(const std::vector<ManagedObject*>& comics,
                                               const ComicMetadataBatchTexts& texts,
                                               const ProgressSessionFactory& sessionFactory,
                                               const std::function<QString(ManagedObject*)>& process,
                                               const std::function<int()>& succeeded);

}  // namespace vlm
