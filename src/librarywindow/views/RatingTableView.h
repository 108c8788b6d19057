// A table of one row and one column that shows and edits the "rating" of
// one object: the info editors place one in their window and hand it the
// comic they show (setContent).
//
// The cell takes the whole view: the row is as high as the view and the
// column as wide. The row is never selected or highlighted, and any press
// on the stars may change the rating; the rating under the pointer at the
// release is stored in the object (only when it differs).
#pragma once

#include <QTableView>

#include "librarywindow/views/FiveStarRatingCell.h"

namespace vlm {

class KeyValueCoding;
class SingleRatingModel;

class RatingTableView : public QTableView, public FiveStarRatingProtocol {
    Q_OBJECT
public:
    explicit RatingTableView(QWidget* parent = nullptr);
    ~RatingTableView() override;

    // The object whose rating is shown, or none (not owned; the caller sets
    // another or none before the object goes away).
    void setContent(KeyValueCoding* object);
    KeyValueCoding* content() const;

    FiveStarRatingCell* ratingCell() const { return cell_; }
    bool canEditFiveStarRatingAtPoint(const QPoint&) override { return true; }

signals:
    // The user chose a rating (it is stored already).
    void ratingChosen(int rating);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitCell();

    SingleRatingModel* model_ = nullptr;
    FiveStarRatingCell* cell_ = nullptr;
};

}  // namespace vlm
