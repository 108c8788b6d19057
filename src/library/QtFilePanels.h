// Panels as application-modal dialogs: a folder, or files only, through
// Qt's own (non-native) file dialog; files and folders together, or several
// folders, which that dialog cannot take, through FileItemsDialog. The
// request's message and accessory view are shown below the files.
#pragma once

#include "library/FilePanels.h"

namespace vlm {

class QtFilePanels : public FilePanels {
public:
    std::optional<QString> chooseFolder(const OpenPanelRequest& request) override;
    std::optional<QStringList> chooseItems(const OpenPanelRequest& request) override;
};

}  // namespace vlm
