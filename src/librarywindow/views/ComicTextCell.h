// The comics table's text cells: what the standard item delegate draws for
// a cell with a display value only (the row's panel, the text in the
// table's font, elided at the end to fit, the focus frame), without laying
// the text out anew for every paint. The table scrolls through thousands of
// rows whose values repeat (series, numbers, types, languages): each shown
// text is laid out once and kept, up to a bound, for the font it was laid
// out in. Editing is the standard delegate's.
#pragma once

#include <QFont>
#include <QHash>
#include <QGlyphRun>
#include <QList>
#include <QStyledItemDelegate>

namespace vlm {

class ComicTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ComicTextCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text the cell shows for `text` in `width` pixels (elided when it does not fit).
    QString shownText(const QString& text, const QFont& font, int width,
                      Qt::LayoutDirection direction = Qt::LeftToRight) const;

    // Laid-out texts are kept up to this many, and as many before them.
    static constexpr qsizetype kKeptTexts = 2048;

private:
    // A text laid out on one line: its glyphs, placed from the line's top
    // left, and its width.
    struct Line {
        QList<QGlyphRun> glyphs;
        qreal width = 0;
    };
    const Line& laidOut(const QString& text, const QFont& font, Qt::LayoutDirection direction) const;

    mutable QHash<QString, Line> laidOut_, laidOutBefore_;
    // What both were laid out with.
    mutable QFont font_;
    mutable Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

}  // namespace vlm
