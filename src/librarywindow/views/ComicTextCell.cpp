#include "librarywindow/views/ComicTextCell.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace vlm {

ComicTextCell::ComicTextCell(QObject* parent) : QStyledItemDelegate(parent) {}

const ComicTextCell::Line& ComicTextCell::laidOut(const QString& text, const QFont& font,
                                                  Qt::LayoutDirection direction) const {
    if (font != font_ || font.resolveMask() != font_.resolveMask() || direction != direction_) {
        laidOut_.clear();
        laidOutBefore_.clear();
        font_ = font;
        direction_ = direction;
    }
    auto it = laidOut_.constFind(text);
    if (it != laidOut_.constEnd()) return *it;
    // Two generations: a full store becomes the older one, so that the
    // texts in use (a series name, a number) survive into the new one.
    if (laidOut_.size() >= kKeptTexts) laidOutBefore_ = std::exchange(laidOut_, {});
    if (auto before = laidOutBefore_.constFind(text); before != laidOutBefore_.constEnd())
        return *laidOut_.insert(text, *before);
    // As the standard delegate lays out a cell's text: no wrapping.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Line laid;
    if (line.isValid()) {
        line.setLineWidth(1e6);
        laid.width = line.naturalTextWidth();
    }
    layout.endLayout();
    laid.glyphs = layout.glyphRuns();
    return *laidOut_.insert(text, laid);
}

QString ComicTextCell::shownText(const QString& text, const QFont& font, int width,
                                 Qt::LayoutDirection direction) const {
    if (laidOut(text, font, direction).width <= width) return text;
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

void ComicTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The comics model answers the display role only: no font, colour,
    // alignment, check state or image of its own for these cells.
    QStyleOptionViewItem opt = option;
    opt.index = index;
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.isValid() && !value.isNull()) {
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = displayText(value, opt.locale);
    }
    // Text of several lines (a title with a line break) is laid out and
    // elided line by line: the standard delegate's own work.
    if (opt.text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
        const Line& text =
            laidOut(shownText(opt.text, opt.font, area.width(), opt.direction), opt.font, opt.direction);
        // The line in whole pixels from the top, as the standard delegate
        // places it; the text within the line's width.
        const QRect line = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                               QSize(area.width(), QFontMetrics(opt.font).height()), area);
        const Qt::Alignment alignment = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        qreal x = area.x();
        if (alignment & Qt::AlignRight)
            x += area.width() - text.width;
        else if (alignment & Qt::AlignHCenter)
            x += (area.width() - text.width) / 2;
        for (const QGlyphRun& run : text.glyphs) painter->drawGlyphRun(QPointF(x, line.y()), run);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

}  // namespace vlm
