// The header of a CTXTableView: its context menu is the table's column menu,
// and a resize by the user is announced once, when the button is released,
// however many steps the drag took (a list stores its layout once per
// gesture, never once per pixel).
//
// Sections are movable and clickable; the header's minimum section size is
// TableColumn::kMinimumSectionWidth for every section, and the table keeps
// each column's own limits.
#pragma once

#include <QHeaderView>
#include <QPointer>

namespace vlm {

class CTXTableView;

class CConfigurableTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CConfigurableTableHeaderView(CTXTableView* table);

    // True from a press on the header to its release.
    bool isInUserGesture() const { return pressed_; }

signals:
    // A press that resized at least one section was released.
    void resizeGestureEnded();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<CTXTableView> table_;
    bool pressed_ = false;
    bool resizedDuringPress_ = false;
};

}  // namespace vlm
