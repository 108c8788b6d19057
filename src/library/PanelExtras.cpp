/*
 * Stacks the message above the accessory in one column, and borrows the accessory only until
 * handBack().
 */
#include "library/PanelExtras.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vlm {

PanelExtras::PanelExtras(const OpenPanelRequest& request, QWidget* panel) : accessory_(request.accessoryView) {
    if (request.message.isEmpty() && !accessory_) return;
    widget_ = new QWidget(panel);
    auto* column = new QVBoxLayout(widget_);
    column->setContentsMargins(0, 0, 0, 0);
    if (!request.message.isEmpty()) {
        auto* message = new QLabel(request.message, widget_);
        message->setWordWrap(true);
        column->addWidget(message);
    }
    if (accessory_) {
        // Read before addWidget(), which gives the accessory a new parent.
        accessoryParent_ = accessory_->parentWidget();
        column->addWidget(accessory_);
        accessory_->show();
    }
}

void PanelExtras::handBack() {
    if (!accessory_) return;
    accessory_->hide();
    // If the old parent was destroyed meanwhile, the pointer is null and the accessory stays
    // hidden without a parent.
    accessory_->setParent(accessoryParent_);
    accessory_ = nullptr;
}

}  // namespace vlm
