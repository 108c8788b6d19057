// The comics table's header look: the standard header sections with a dark
// grey line across the top and the bottom of the whole header, and a sort
// indicator only on the sections that draw one (the status column draws
// none). Qt paints every section of a header through one style, so this is
// a style proxy set on the header, holding the flag for each section.
#pragma once

#include <QProxyStyle>
#include <QSet>

namespace vlm {

class LinedHeaderCell : public QProxyStyle {
    Q_OBJECT
public:
    explicit LinedHeaderCell(QStyle* base = nullptr);

    // Whether the section (logical index) draws its sort indicator; true unless set.
    bool drawSortIndicator(int section) const { return !withoutIndicator_.contains(section); }
    void setDrawSortIndicator(int section, bool flag);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    static QColor lineColor() { return QColor(64, 64, 64); }

private:
    static void drawLines(const QRect& rect, QPainter* painter, const QWidget* widget);
    QSet<int> withoutIndicator_;
};

}  // namespace vlm
