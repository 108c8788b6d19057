// The part of a file panel below its files: the request's message and its
// accessory view. The accessory is lent: handBack() (or the destructor)
// returns it, hidden, to the parent it had, before the panel goes.
#pragma once

#include <QPointer>
#include <QWidget>

#include "library/FilePanels.h"

namespace vlm {

class PanelExtras {
public:
    // Builds the extras into a new widget owned by `panel`; none (null
    // widget()) when the request has neither a message nor an accessory.
    PanelExtras(const OpenPanelRequest& request, QWidget* panel);
    ~PanelExtras() { handBack(); }
    PanelExtras(const PanelExtras&) = delete;
    PanelExtras& operator=(const PanelExtras&) = delete;

    QWidget* widget() const { return widget_; }
    void handBack();

private:
    QWidget* widget_ = nullptr;
    QPointer<QWidget> accessory_;
    QPointer<QWidget> accessoryParent_;
};

}  // namespace vlm
