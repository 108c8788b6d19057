#include "library/FilePanels.h"

#include "library/QtFilePanels.h"

namespace vlm {

namespace {
FilePanels* installed = nullptr;
}

FilePanels& FilePanels::shared() {
    static QtFilePanels standard;
    return installed ? *installed : standard;
}

void FilePanels::setShared(FilePanels* panels) { installed = panels; }

ScopedFilePanels::ScopedFilePanels(FilePanels* panels) : previous_(installed) { installed = panels; }

ScopedFilePanels::~ScopedFilePanels() { installed = previous_; }

}  // namespace vlm
