/*
 * Finds a star outline once, renders it to a pixmap per pixel size and colour, and paints ratings
 * from those pixmaps. The arithmetic of slots, marks and pointer positions is left to the
 * FiveStarRating functions; this code supplies the table geometry and the painter. startTracking
 * records the pressed cell, a first rating and the tracking flag, continueTracking changes the
 * rating, and stopTracking or cancelTracking clears just the flag. ratingShown reads that state
 * while painting, so each change to it is followed by updatePressedCell, which asks the viewport
 * to repaint.
 */
#include "librarywindow/views/FiveStarRatingCell.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QTableView>
#include <cmath>

#include "librarywindow/logic/FiveStarRating.h"
#include "librarywindow/logic/TableColumnConfiguration.h"

namespace vlm {

namespace {

constexpr char32_t kBlackStar = 0x2605;

// Families known to carry the black star, tried before all the others.
const QStringList kLikelyFamilies{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Symbols"),
                                  QStringLiteral("Noto Sans Symbols2"), QStringLiteral("Symbola"),
                                  QStringLiteral("FreeSerif"), QStringLiteral("Liberation Sans")};

// `path` scaled and centred into the unit square, keeping its proportions.
QPainterPath fitIntoUnitSquare(const QPainterPath& path) {
    const QRectF box = path.boundingRect();
    const qreal side = std::max(box.width(), box.height());
    if (side <= 0) return {};
    // QTransform applies the step added last to a point first: the box's centre moves to the
    // origin, is scaled, then lands on (0.5, 0.5). A box 50 wide and 100 high is scaled by 1/100
    // and spans 0.25 to 0.75 across and 0 to 1 down.
    QTransform transform;
    transform.translate(0.5, 0.5);
    transform.scale(1.0 / side, 1.0 / side);
    transform.translate(-box.center().x(), -box.center().y());
    return transform.map(path);
}

QPainterPath drawnStar() {
    QPainterPath star;
    constexpr double pi = 3.14159265358979323846;
    // Ten corners 36 degrees apart alternate between the outer radius 0.5 and the inner 0.191. The
    // angle starts at -90 degrees, which points up because y grows downwards, so corner 0 is (0.5,
    // 0).
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 0.5 : 0.5 * 0.382;
        const double angle = -pi / 2 + i * pi / 5;
        const QPointF point(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    // The star as built is only about 0.951 wide and 0.905 high; fitting it makes it fill the
    // square as a font glyph does.
    return fitIntoUnitSquare(star);
}

std::optional<QPainterPath> glyphOfFamily(const QString& family) {
    QFont font(family);
    // The size does not reach the result, since the outline is fitted into the unit square
    // afterwards.
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    // The font database answers a stand-in for a family it does not have.
    if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0) return std::nullopt;
    if (!raw.supportsCharacter(kBlackStar)) return std::nullopt;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&kBlackStar, 1));
    // Glyph index 0 is the font's "missing character" box, which must not be taken for a star.
    if (glyphs.size() != 1 || glyphs.first() == 0) return std::nullopt;
    const QPainterPath path = raw.pathForGlyph(glyphs.first());
    if (path.isEmpty()) return std::nullopt;
    return fitIntoUnitSquare(path);
}

// One rendered star per pixel size and colour.
const QPixmap& starPixmap(int pixels, const QColor& color) {
    static QHash<QPair<int, QRgb>, QPixmap> cache;
    const auto key = qMakePair(pixels, color.rgba());
    if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
    // Emptying the whole cache is enough to bound it: it holds at most 65 pixmaps, and those still
    // needed are rendered again on their next paint.
    if (cache.size() > 64) cache.clear();
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // One unit now spans the whole pixmap, so the unit-square outline fills it at any size.
    p.scale(pixels, pixels);
    p.fillPath(FiveStarRatingCell::sharedStarShape(), color);
    p.end();
    return *cache.insert(key, pixmap);
}

}  // namespace

FiveStarRatingCell::FiveStarRatingCell(QTableView* tableView, FiveStarRatingProtocol* host, QObject* parent)
    : QStyledItemDelegate(parent), tableView_(tableView), host_(host) {}

QPainterPath FiveStarRatingCell::starShape(const QStringList& families, QString* usedFamily) {
    QStringList candidates = families;
    // With no list given, the application's font is tried first so that the star matches the
    // surrounding text, then the likely families, and the full font database last. The first
    // family that yields a glyph ends the search.
    if (candidates.isEmpty()) {
        candidates = kLikelyFamilies;
        candidates.prepend(QApplication::font().family());
        candidates << QFontDatabase::families();
    }
    for (const QString& family : candidates) {
        if (const std::optional<QPainterPath> glyph = glyphOfFamily(family)) {
            if (usedFamily) *usedFamily = family;
            return *glyph;
        }
    }
    if (usedFamily) usedFamily->clear();
    return drawnStar();
}

const QPainterPath& FiveStarRatingCell::sharedStarShape() {
    // The search runs at the first call, so the application font in force then decides the shape;
    // a later font change does not alter it.
    static const QPainterPath shape = starShape({});
    return shape;
}

QString FiveStarRatingCell::starFontFamily() {
    static const QString family = [] {
        QString used;
        starShape({}, &used);
        return used;
    }();
    return family;
}

int FiveStarRatingCell::ratingColumn() const {
    // The column is looked up anew each time, so it follows changes of the model or identifier. -1
    // means that the table is gone or, as callers test it, that there is no such column.
    return tableView_ ? sectionForColumnIdentifier(tableView_->model(), ratingColumnIdentifier_) : -1;
}

std::optional<int> FiveStarRatingCell::computeRating(const QPoint& point) const {
    if (!editable_ || !tableView_ || !tableView_->model()) return std::nullopt;
    const int ratingCol = ratingColumn();
    if (ratingCol < 0) return std::nullopt;
    const int column = tableView_->columnAt(point.x());
    const int row = tableView_->rowAt(point.y());
    using FiveStarRating::PointerColumn;
    PointerColumn where = PointerColumn::Outside;
    if (column >= 0 && row >= 0) {
        const QHeaderView* header = tableView_->horizontalHeader();
        // Columns are compared by visual index because the user may reorder them. If the rating
        // column is logical 2 but shown first (visual 0), a pointer over logical column 0 at
        // visual 1 is to its right, although 0 < 2.
        const int at = header->visualIndex(column);
        const int rating = header->visualIndex(ratingCol);
        where = at < rating ? PointerColumn::Left : at > rating ? PointerColumn::Right : PointerColumn::Rating;
    }
    // Without a row under the pointer the rectangle is empty and contains no point. With one, it
    // is the rating cell of the row under the pointer, even when the pointer is over another
    // column.
    const QRect cell = row >= 0 ? tableView_->visualRect(tableView_->model()->index(row, ratingCol)) : QRect();
    return FiveStarRating::ratingForPointer(where, float(point.x()), float(cell.x()), float(cell.width()),
                                            cell.contains(point));
}

bool FiveStarRatingCell::startTracking(const QPoint& point) {
    if (!editable_ || !tableView_) return false;
    const QModelIndex index = tableView_->indexAt(point);
    if (!index.isValid() || index.column() != ratingColumn()) return false;
    if (host_ && !host_->canEditFiveStarRatingAtPoint(point)) return false;
    pressed_ = index;
    // When the position gives no rating, tracking begins with the model's value, so a release
    // without a further rating hands back the old one.
    trackedRating_ = computeRating(point).value_or(FiveStarRating::ratingFromValue(index.data(Qt::EditRole)));
    tracking_ = true;
    updatePressedCell();
    return true;
}

void FiveStarRatingCell::continueTracking(const QPoint& point) {
    if (!tracking_) return;
    // A position without a rating keeps the last one, and the cell is repainted only when the
    // rating differs.
    if (const std::optional<int> rating = computeRating(point); rating && *rating != trackedRating_) {
        trackedRating_ = *rating;
        updatePressedCell();
    }
}

std::optional<FiveStarRatingCell::TrackedRating> FiveStarRatingCell::stopTracking(const QPoint& point) {
    if (!tracking_) return std::nullopt;
    // The release point must be counted while tracking_ is still set, because continueTracking
    // returns at once without it.
    continueTracking(point);
    tracking_ = false;
    // With the flag cleared, this repaint shows the model's value again, until the table writes
    // the new one.
    updatePressedCell();
    // The persistent index becomes invalid if the pressed row was removed or the model reset
    // during the drag; no rating is returned then, so none is written to a wrong row.
    if (!pressed_.isValid()) return std::nullopt;
    return TrackedRating{pressed_, trackedRating_};
}

void FiveStarRatingCell::cancelTracking() {
    if (!tracking_) return;
    tracking_ = false;
    updatePressedCell();
}

void FiveStarRatingCell::updatePressedCell() const {
    if (tableView_ && pressed_.isValid()) tableView_->viewport()->update(tableView_->visualRect(pressed_));
}

int FiveStarRatingCell::ratingShown(const QModelIndex& index) const {
    if (tracking_ && index == pressed_) return trackedRating_;
    return FiveStarRating::ratingFromValue(index.data(Qt::EditRole));
}

void FiveStarRatingCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The selection must be dropped before `highlighted` is read, so that the background and the
    // star marks agree.
    if (disallowHighlighting_) opt.state &= ~QStyle::State_Selected;
    const bool highlighted = opt.state & QStyle::State_Selected;
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    using FiveStarRating::SlotMark;
    const QList<SlotMark> marks = FiveStarRating::slotMarks(ratingShown(index), highlighted);
    const QList<QRectF> squares = FiveStarRating::starSlots(QRectF(opt.rect));
    if (marks.isEmpty() || squares.isEmpty()) return;
    const QColor grey(0x80, 0x80, 0x80);
    const QColor highlightedText = opt.palette.color(QPalette::HighlightedText);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    for (int i = 0; i < marks.size() && i < squares.size(); ++i) {
        const QRectF& slot = squares[i];
        switch (marks[i]) {
            case SlotMark::Empty: break;
            case SlotMark::Star:
            case SlotMark::HighlightedStar: {
                // The pixmap is made in device pixels and drawn back into the slot: a slot 12
                // points wide on a display with ratio 2 uses a 24-pixel star, which stays sharp.
                // The minimum of 1 avoids an empty pixmap for a very narrow slot.
                const int pixels = std::max(1, int(std::lround(slot.width() * ratio)));
                painter->drawPixmap(slot, starPixmap(pixels, marks[i] == SlotMark::Star ? grey : highlightedText),
                                    QRectF(0, 0, pixels, pixels));
                break;
            }
            case SlotMark::Cross: {
                // A small plus in the middle of the slot: an empty place.
                const QPointF c = slot.center();
                painter->setPen(QPen(highlightedText, 1.0));
                painter->drawLine(QPointF(c.x(), c.y() - 1), QPointF(c.x(), c.y() + 1));
                painter->drawLine(QPointF(c.x() - 1, c.y()), QPointF(c.x() + 1, c.y()));
                break;
            }
        }
    }
    painter->restore();
}

QSize FiveStarRatingCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(80);
    return size;
}

}  // namespace vlm
