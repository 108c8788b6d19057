// The five-star rating cell: draws a rating (0 to 5) as a row of stars and
// turns the pointer's position into a rating while the button is held.
//
// It is the item delegate of a table's rating column, the column whose
// identifier (ColumnIdentifierRole) is ratingColumnIdentifier(). It paints
// the model's Qt::EditRole value of the cell. An item delegate hears no
// mouse moves, so the hosting table forwards its press, moves and release
// to startTracking / continueTracking / stopTracking; while tracking, the
// pressed cell shows the rating under the pointer, and at the release the
// table writes the rating it is given (the cell writes nothing itself).
// The table answers FiveStarRatingProtocol: whether a press at a point may
// change the rating there.
//
// Stars are the black-star character U+2605 of an installed font that has
// it (looked for once, through the font database), drawn as its outline so
// that no other font stands in for it; without such a font a five-pointed
// star is drawn instead. Stars of each size and colour are rendered once and
// kept.
#pragma once

#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <optional>

class QTableView;

namespace vlm {

class FiveStarRatingProtocol {
public:
    virtual ~FiveStarRatingProtocol() = default;
    // `point` in the table's viewport coordinates.
    virtual bool canEditFiveStarRatingAtPoint(const QPoint& point) = 0;
};

class FiveStarRatingCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    FiveStarRatingCell(QTableView* tableView, FiveStarRatingProtocol* host, QObject* parent = nullptr);

    QTableView* tableView() const { return tableView_; }
    const QString& ratingColumnIdentifier() const { return ratingColumnIdentifier_; }
    void setRatingColumnIdentifier(const QString& identifier) { ratingColumnIdentifier_ = identifier; }
    bool disallowHighlighting() const { return disallowHighlighting_; }
    void setDisallowHighlighting(bool flag) { disallowHighlighting_ = flag; }
    bool isEditable() const { return editable_; }
    void setEditable(bool flag) { editable_ = flag; }

    // Tracking, points in the table's viewport coordinates. A press starts
    // tracking only on a cell of the rating column that the host lets change.
    bool startTracking(const QPoint& point);
    void continueTracking(const QPoint& point);
    struct TrackedRating {
        QModelIndex index;  // the pressed cell
        int rating = 0;
    };
    // Ends tracking with the rating at the release point; none when not tracking.
    std::optional<TrackedRating> stopTracking(const QPoint& point);
    void cancelTracking();
    bool isTracking() const { return tracking_; }
    // The rating for a pointer held at `point`; none leaves the rating.
    std::optional<int> computeRating(const QPoint& point) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

    // The star in the unit square: the glyph of the first of `families` that
    // has U+2605 (every installed family when the list is empty), else the
    // drawn star. `usedFamily` receives the family, empty for the drawn star.
    static QPainterPath starShape(const QStringList& families, QString* usedFamily = nullptr);
    // The star this program draws, looked for once.
    static const QPainterPath& sharedStarShape();
    static QString starFontFamily();

private:
    int ratingColumn() const;
    int ratingShown(const QModelIndex& index) const;
    void updatePressedCell() const;

    QPointer<QTableView> tableView_;
    FiveStarRatingProtocol* host_ = nullptr;
    QString ratingColumnIdentifier_ = QStringLiteral("rating");
    bool disallowHighlighting_ = false;
    bool editable_ = true;
    bool tracking_ = false;
    QPersistentModelIndex pressed_;
    int trackedRating_ = 0;
};

}  // namespace vlm
