// One comic's cover, decoded from its JPEG bytes and fitted into the view
// with its proportions kept; without a cover, a dashed rounded placeholder
// with an optional title ("Select Comic").
//
// Only the JPEG decoder reads the bytes: anything else, or bytes it cannot
// decode, leaves the placeholder. Coordinates are Qt's, y pointing down: a
// cover aligned to the top sits at the top of its rectangle whatever the
// rectangle's origin.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace vlm {

class TSRThumbView : public QWidget {
    Q_OBJECT
public:
    enum Alignment { AlignCentre = 0, AlignTop = 1 };

    explicit TSRThumbView(QWidget* parent = nullptr);

    // Drops the cover, decodes `bytes` (none: no cover) and redraws.
    void setJPEGImageData(const QByteArray& bytes);
    const QImage& image() const { return image_; }
    int imageWidth() const { return image_.width(); }
    int imageHeight() const { return image_.height(); }

    // The cover's rectangle in `rect`: aspect fit, centred across, centred
    // or at the top down the rectangle, edges moved out to whole points.
    static QRect boundsRectToFitImageInRect(const QSize& image, const QRectF& rect, int alignment);
    QRect boundsRectToFitImageInRect(const QRectF& rect) const;
    QRect boundsRectToFitImage() const;

    float missingBorderThickness() const { return missingBorderThickness_; }
    void setMissingBorderThickness(float v) { missingBorderThickness_ = v; update(); }
    bool drawFrameBorder() const { return drawFrameBorder_; }
    void setDrawFrameBorder(bool v) { drawFrameBorder_ = v; update(); }
    float drawingMargin() const { return drawingMargin_; }
    void setDrawingMargin(float v) { drawingMargin_ = v; update(); }
    float missingBorderMargin() const { return missingBorderMargin_; }
    void setMissingBorderMargin(float v) { missingBorderMargin_ = v; update(); }
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& v) { backgroundColor_ = v; update(); }
    int imageAlignment() const { return imageAlignment_; }
    void setImageAlignment(int v) { imageAlignment_ = v; update(); }
    float borderCornerRadius() const { return borderCornerRadius_; }
    void setBorderCornerRadius(float v) { borderCornerRadius_ = v; update(); }
    bool drawMissingBorder() const { return drawMissingBorder_; }
    void setDrawMissingBorder(bool v) { drawMissingBorder_ = v; update(); }
    QString title() const { return title_; }
    void setTitle(const QString& v) { title_ = v; update(); }
    QColor missingBorderColor() const { return missingBorderColor_; }
    void setMissingBorderColor(const QColor& v) { missingBorderColor_ = v; update(); }
    QFont titleFont() const { return titleFont_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float missingBorderThickness_ = 2;
    bool drawFrameBorder_ = true;
    QFont titleFont_;
    float drawingMargin_ = 0;
    float missingBorderMargin_ = 5;
    QColor backgroundColor_ = QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1);
    int imageAlignment_ = AlignCentre;
    float borderCornerRadius_ = 12;
    bool drawMissingBorder_ = true;
    QString title_;
    QColor missingBorderColor_ = QColor(Qt::lightGray);
    QImage image_;
};

}  // namespace vlm
