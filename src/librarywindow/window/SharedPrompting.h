// A prompter and file panels that pass every question on to the ones of the
// moment (Prompter::shared(), FilePanels::shared()): for commands made once
// and kept, while a test or the headless run installs its own later.
#pragma once

#include "library/FilePanels.h"
#include "library/Prompter.h"

namespace vlm {

class SharedPrompter : public Prompter {
public:
    int runAlert(const Alert& alert) override { return Prompter::shared().runAlert(alert); }
};

class SharedFilePanels : public FilePanels {
public:
    std::optional<QString> chooseFolder(const OpenPanelRequest& request) override {
        return FilePanels::shared().chooseFolder(request);
    }
    std::optional<QStringList> chooseItems(const OpenPanelRequest& request) override {
        return FilePanels::shared().chooseItems(request);
    }
};

}  // namespace vlm
