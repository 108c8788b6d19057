#include "library/ProgressSession.h"

#include "platform/Localized.h"

namespace vlm {

bool ProgressSession::checkpoint(const std::function<bool()>& resume) {
    if (runModalSession()) return true;
    if (!resume || !resume()) return false;
    endModalSession();
    beginModalSession();
    return true;
}

void ProgressSession::showSummary(const QString& message, const QString& filename) {
    setValueForKeyPath(QStringLiteral("properties.defaultButtonTitle"), L("OK"));
    setValueForKeyPath(QStringLiteral("properties.message"), message);
    setValueForKeyPath(QStringLiteral("properties.filename"), filename);
    // The summary must be dismissable even if the job hid the button while it worked.
    setValueForKeyPath(QStringLiteral("properties.isCancelHidden"), false);
    enableDefaultButtonCell();
    runUntilStopped();
    disableDefaultButtonCell();
}

}  // namespace vlm
