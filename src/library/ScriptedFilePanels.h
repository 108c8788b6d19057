// Panels without windows for tests and headless runs: they record every
// request and answer from a queue. An answer may first act on the request's
// accessory view, as the user would (tick its check box). A panel that allows
// one item answers the first path only; with the queue empty a panel is
// cancelled.
#pragma once

#include <QList>
#include <functional>

#include "library/FilePanels.h"

namespace vlm {

class ScriptedFilePanels : public FilePanels {
public:
    using AccessoryAction = std::function<void(QWidget* accessory)>;

    void answer(const QStringList& paths, AccessoryAction onAccessory = {});
    void answerCancel();

    std::optional<QString> chooseFolder(const OpenPanelRequest& request) override;
    std::optional<QStringList> chooseItems(const OpenPanelRequest& request) override;

    const QList<OpenPanelRequest>& requests() const { return requests_; }

private:
    struct Answer {
        std::optional<QStringList> paths;
        AccessoryAction onAccessory;
    };
    std::optional<QStringList> next(const OpenPanelRequest& request, bool single);

    QList<Answer> answers_;
    QList<OpenPanelRequest> requests_;
};

}  // namespace vlm
