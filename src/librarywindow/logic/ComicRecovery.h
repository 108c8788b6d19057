// The parts of getting a moved comic back that need no library: telling a
// missing file from other failures, the alerts, whether the file's volume is
// attached, and which stored paths lie in a folder that moved.
//
// Paths are compared by whole components: "/c/Harbour Tales/x.cbz" is not
// inside "/c/Harbour".
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "library/Prompter.h"
#include "platform/Error.h"
#include "platform/FileAlias.h"

namespace vlm {

class ComicRecovery {
public:
    ComicRecovery() = delete;

    // The options of the recovery alert, by button index.
    enum Option { Locate = 0, DeleteEntry = 1, Cancel = 2 };

    // The error with what the user can do about it.
    struct RecoveryError {
        Error error;         // as opening reported it
        QString suggestion;  // the not-found message and what can be done
        QStringList options; // "Locate", "Delete Entry", "Cancel"
    };

    // Code 1000 of the archive layer or of the comic document: the file is missing.
    static bool isFileMissing(const Error& error);
    // "The comic "<name>" could not be found." with the path's last component.
    static QString notFoundMessage(const QString& path);
    static RecoveryError recoveryError(const Error& error, const QString& path);
    // The alert of the recovery error: the description the document
    // controller presents for the error (which may be the error it wraps),
    // with the suggestion and options of the recovery error itself.
    static Alert recoveryAlert(const RecoveryError& recovery);
    // The option the answer to that alert stands for; an alert closed
    // without an answer is Cancel.
    static int optionForAnswer(int answer);

    // Whether the volume a file was recorded on is absent now: it is not the
    // boot volume, and nothing is mounted at its mount point, nor is its
    // device or share mounted elsewhere.
    static bool isVolumeMissing(const VolumeInfo& recorded, const std::vector<VolumeInfo>& mounted);
    // "Please insert disc titled 'name'" (an ejectable volume) or "Please
    // attach volume titled 'name'", with Retry (the default) and Cancel.
    static Alert volumeAlert(const VolumeInfo& volume, const QString& notFound);

    // Whether `path` lies below `folder` (the folder itself does not).
    static bool isInsideFolder(const QString& path, const QString& folder);
    // What "fastUrl BEGINSWITH" is given to find the paths inside `folder`.
    static QString folderPrefix(const QString& folder);
    // Where `stored`, inside `oldFolder`, is after the folder's content moved to `newFolder`.
    static QString movedPath(const QString& stored, const QString& oldFolder, const QString& newFolder);
};

}  // namespace vlm
