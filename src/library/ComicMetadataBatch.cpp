/*
 * Runs a caller's per-comic step over a list inside one modal progress session. The library is
 * saved once before the session opens and once after the loop, also when the user stopped it.
 * Between those saves, control alternates between the session's checkpoint, where a stop can be
 * taken, and the caller's process function, whose returned text becomes the status line. The
 * session is closed only after the closing summary, which is shown through it.
 */
#include "library/ComicMetadataBatch.h"

#include "library/Prompter.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

// Saves the library the comics belong to; a failure is not reported (the
// batch's own work is in the files and was counted).
void saveLibrary(const std::vector<ManagedObject*>& comics) {
    // The first comic that has a context decides which one is saved; null entries and comics
    // without a context are passed over, and a list with none saves nothing.
    for (ManagedObject* comic : comics) {
        if (ManagedObjectContext* context = comic ? comic->managedObjectContext() : nullptr) {
            context->processPendingChanges();
            context->save();
            return;
        }
    }
}

}  // namespace

ComicMetadataBatchResult runComicMetadataBatch(const std::vector<ManagedObject*>& comics,
                                               const ComicMetadataBatchTexts& texts,
                                               const ProgressSessionFactory& sessionFactory,
                                               const std::function<QString(ManagedObject*)>& process,
                                               const std::function<int()>& succeeded) {
    ComicMetadataBatchResult result;
    const ModalJob::Scope job;
    saveLibrary(comics);

    std::unique_ptr<ProgressSession> session = sessionFactory ? sessionFactory() : makeProgressSession();
    session->beginModalSession();
    session->setValueForKeyPath(QStringLiteral("properties.windowTitle"), texts.windowTitle);
    session->setValueForKeyPath(QStringLiteral("properties.message"), texts.workingMessage);
    session->setValueForKeyPath(QStringLiteral("properties.isCancelHidden"), false);
    session->setValueForKeyPath(QStringLiteral("properties.filename"), QVariant());
    session->setValueForKeyPath(QStringLiteral("properties.defaultButtonTitle"), L("Cancel"));
    session->setValueForKeyPath(QStringLiteral("properties.currentIndex"), 0);
    session->setValueForKeyPath(QStringLiteral("properties.maxIndex"), int(comics.size()));
    session->runModalSession();

    // "Yes" is button 0, so true means stop; the checkpoint callback below negates it, because a
    // false checkpoint ends the loop.
    const auto askToStop = [&texts] {
        const Alert alert{texts.stopTitle, texts.stopMessage, {L("Yes"), L("No")}, Alert::Style::Informational};
        return Prompter::shared().runAlert(alert) == 0;
    };
    int position = 0;
    for (ManagedObject* comic : comics) {
        // A stop already requested of the job ends the loop without a question.
        if (ModalJob::stopRequested() || !session->checkpoint([&] { return !askToStop(); })) {
            result.stopped = true;
            break;
        }
        // Counted after the stop test, so stopping before the third of five comics gives examined
        // = 2. A null entry counts too and is still handed to process.
        ++position;
        session->setValueForKeyPath(QStringLiteral("properties.filename"),
                                    comic ? comic->valueForKey(QStringLiteral("title")) : QVariant());
        session->setValueForKeyPath(QStringLiteral("properties.currentIndex"), position);
        const QString status = process(comic);
        session->setValueForKeyPath(QStringLiteral("properties.statusString"), status);
    }
    result.examined = position;

    saveLibrary(comics);
    // After a stop, succeeded is not called and no summary appears; otherwise 4 successes among 5
    // comics show it.
    if (!result.stopped && succeeded() != int(comics.size())) {
        session->showSummary(texts.finalMessage, L("Examined %1 comics...").arg(comics.size()));
        result.summaryShown = true;
    }
    session->endModalSession();
    session->closeWindow();
    return result;
}

}  // namespace vlm
