/*
 * Both panels answer through next(), which records the request and takes the oldest queued answer.
 * Each request uses up one answer, so a test must queue them in the order the panels will open.
 */
#include "library/ScriptedFilePanels.h"

namespace vlm {

void ScriptedFilePanels::answer(const QStringList& paths, AccessoryAction onAccessory) {
    answers_.push_back({paths, std::move(onAccessory)});
}

void ScriptedFilePanels::answerCancel() { answers_.push_back({std::nullopt, {}}); }

std::optional<QStringList> ScriptedFilePanels::next(const OpenPanelRequest& request, bool single) {
    requests_ << request;
    if (answers_.isEmpty()) return std::nullopt;
    const Answer answer = answers_.takeFirst();
    // Runs before the paths are looked at, so an answer with an empty list still acts on the
    // accessory and then counts as a cancel.
    if (answer.onAccessory && request.accessoryView) answer.onAccessory(request.accessoryView);
    if (!answer.paths || answer.paths->isEmpty()) return std::nullopt;
    if (single) return QStringList{answer.paths->first()};
    return answer.paths;
}

std::optional<QString> ScriptedFilePanels::chooseFolder(const OpenPanelRequest& request) {
    const std::optional<QStringList> paths = next(request, true);
    if (!paths) return std::nullopt;
    return paths->first();
}

std::optional<QStringList> ScriptedFilePanels::chooseItems(const OpenPanelRequest& request) {
    return next(request, !request.allowsMultipleSelection);
}

}  // namespace vlm
