/*
 * Classifies the error of a comic that could not be opened, builds the alerts for it, and works
 * out paths after a folder has moved. Nothing here keeps state. A RecoveryError from
 * recoveryError() goes to recoveryAlert(), and the button pressed there goes to optionForAnswer().
 * The path functions compare cleaned text only, so symbolic links are not resolved.
 */
#include "librarywindow/logic/ComicRecovery.h"

#include <QDir>
#include <QFileInfo>

#include "archives/ZEPHArchiveErrors.h"
#include "platform/Localized.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"

namespace vlm {

bool ComicRecovery::isFileMissing(const Error& error) {
    return error.code == 1000 && (error.domain == ZEPHArchiveErrorDomain || error.domain == ComicDocumentErrorDomain);
}

QString ComicRecovery::notFoundMessage(const QString& path) {
    return L("The comic \"%1\" could not be found.").arg(QFileInfo(path).fileName());
}

ComicRecovery::RecoveryError ComicRecovery::recoveryError(const Error& error, const QString& path) {
    RecoveryError recovery;
    recovery.error = error;
    // Both places are filled by one arg() call, so a "%2" inside the file name is not taken for a
    // placeholder.
    recovery.suggestion =
        L("%1\n\n%2").arg(notFoundMessage(path), L("You can delete this entry or locate the correct file."));
    // The order must stay that of Option, since optionForAnswer() passes the button index through
    // as the option.
    recovery.options = {L("Locate"), L("Delete Entry"), L("Cancel")};
    recovery.error.recoveryOptions = recovery.options;
    return recovery;
}

Alert ComicRecovery::recoveryAlert(const RecoveryError& recovery) {
    const Error presented = ComicDocumentController::willPresentError(recovery.error);
    Alert alert;
    alert.message = presented.message.isEmpty() ? presented.describe() : presented.message;
    alert.informativeText = recovery.suggestion;
    alert.buttons = recovery.options;
    alert.style = Alert::Style::Warning;
    return alert;
}

int ComicRecovery::optionForAnswer(int answer) { return answer == Prompter::Dismissed ? Cancel : answer; }

bool ComicRecovery::isVolumeMissing(const VolumeInfo& recorded, const std::vector<VolumeInfo>& mounted) {
    // Without a recorded mount point nothing can be looked for, so the volume does not count as
    // missing.
    if (recorded.isBootVolume || recorded.mountPoint.isEmpty() || recorded.mountPoint == QLatin1String("/"))
        return false;
    for (const VolumeInfo& volume : mounted) {
        if (volume.mountPoint == recorded.mountPoint) return false;
        // The same device or share mounted at another place.
        if (!recorded.source.isEmpty() && volume.source == recorded.source && volume.fsType == recorded.fsType)
            return false;
    }
    return true;
}

Alert ComicRecovery::volumeAlert(const VolumeInfo& volume, const QString& notFound) {
    Alert alert;
    alert.message = volume.isEjectable ? L("Please insert disc titled '%1'").arg(volume.name)
                                       : L("Please attach volume titled '%1'").arg(volume.name);
    alert.informativeText = notFound;
    alert.buttons = {L("Retry"), L("Cancel")};
    alert.style = Alert::Style::Informational;
    return alert;
}

QString ComicRecovery::folderPrefix(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    // The root stays "/" instead of becoming "//", which no cleaned path starts with.
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

bool ComicRecovery::isInsideFolder(const QString& path, const QString& folder) {
    // An empty folder would get the prefix "/" and seem to hold every absolute path.
    if (folder.isEmpty()) return false;
    const QString clean = QDir::cleanPath(path);
    // The inequality matters for the root alone: "/" starts with its own prefix "/".
    return clean.startsWith(folderPrefix(folder)) && clean != QDir::cleanPath(folder);
}

QString ComicRecovery::movedPath(const QString& stored, const QString& oldFolder, const QString& newFolder) {
    // `stored` must lie inside `oldFolder`, as this cuts by length without comparing. With
    // "/c/Old/a/x.cbz" and "/c/Old", 7 characters go and "a/x.cbz" is put below the new folder.
    const QString rest = QDir::cleanPath(stored).mid(folderPrefix(oldFolder).size());
    return QDir::cleanPath(folderPrefix(newFolder) + rest);
}

}  // namespace vlm
