/*
 * Records the alert, then checks the oldest queued answer against its buttons.
 */
#include "library/ScriptedPrompter.h"

namespace vlm {

int ScriptedPrompter::runAlert(const Alert& alert) {
    alerts_ << alert;
    if (answers_.isEmpty()) return Dismissed;
    // Removed even when it fits no button, so the next alert gets the next answer.
    const QVariant next = answers_.takeFirst();
    if (next.typeId() == QMetaType::QString) {
        const auto index = alert.buttons.indexOf(next.toString());
        return index < 0 ? Dismissed : static_cast<int>(index);
    }
    const int index = next.toInt();
    return index >= 0 && index < alert.buttons.size() ? index : Dismissed;
}

}  // namespace vlm
