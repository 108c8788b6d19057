// A header bar over a pane: a centred, embossed title on a metal gradient,
// with optional border lines. A click gives the keyboard focus to the
// associated view.
#pragma once

#include <QPointer>
#include <QWidget>

namespace vlm {

class SourceHeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 17;

    explicit SourceHeaderView(QWidget* parent = nullptr);

    QWidget* associatedView() const { return associatedView_; }
    void setAssociatedView(QWidget* view) { associatedView_ = view; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; update(); }
    QString stringValue() const { return title_; }
    bool drawTopBorderFlag() const { return top_; }
    void setDrawTopBorderFlag(bool v) { top_ = v; update(); }
    bool drawRightBorderFlag() const { return right_; }
    void setDrawRightBorderFlag(bool v) { right_ = v; update(); }
    bool drawLeftBorderFlag() const { return left_; }
    void setDrawLeftBorderFlag(bool v) { left_ = v; update(); }
    bool drawBottomBorderFlag() const { return bottom_; }
    void setDrawBottomBorderFlag(bool v) { bottom_ = v; }

    QSize sizeHint() const override { return {200, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> associatedView_;
    QString title_;
    bool top_ = false, right_ = false, left_ = false, bottom_ = false;
};

}  // namespace vlm
