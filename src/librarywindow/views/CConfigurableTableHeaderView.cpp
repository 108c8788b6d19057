/*
 * Brackets mouse gestures on a table header with two flags, so that many section resizes lead to
 * one signal. A press or double click raises pressed_, the sectionResized handler notes a resize
 * only while it is up, and the release lowers both flags and reports.
 */
#include "librarywindow/views/CConfigurableTableHeaderView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <memory>

#include "librarywindow/logic/TableColumnConfiguration.h"
#include "librarywindow/views/CTXTableView.h"

namespace vlm {

CConfigurableTableHeaderView::CConfigurableTableHeaderView(CTXTableView* table)
    : QHeaderView(Qt::Horizontal, table), table_(table) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setMinimumSectionSize(TableColumn::kMinimumSectionWidth);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this, [this] {
        if (pressed_) resizedDuringPress_ = true;
    });
}

void CConfigurableTableHeaderView::contextMenuEvent(QContextMenuEvent* event) {
    if (!table_) return;
    // exec() returns once the menu has closed, and the pointer then deletes it; left to its
    // parent, the menu of each right click would live as long as the table.
    const std::unique_ptr<QMenu> menu(table_->menuForColumnConfiguration(event->pos()));
    if (menu) menu->exec(event->globalPos());
    event->accept();
}

void CConfigurableTableHeaderView::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    resizedDuringPress_ = false;
    QHeaderView::mousePressEvent(event);
}

void CConfigurableTableHeaderView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on a divider sizes the column to its contents; it ends
    // with a release like a press does.
    pressed_ = true;
    QHeaderView::mouseDoubleClickEvent(event);
}

void CConfigurableTableHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    // Both flags are cleared before the signal, so a slot that asks isInUserGesture() already gets
    // false.
    const bool resized = resizedDuringPress_;
    pressed_ = false;
    resizedDuringPress_ = false;
    if (resized) emit resizeGestureEnded();
}

}  // namespace vlm
