// Page fixtures shared by the reader benchmarks: something like a comic
// page (paper, panels, flat colours, gradients and ink) at 2000 × 3000, and
// its JPEG bytes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace vlm::bench {

// The seed fixes the hues and the ink, so a given seed draws the same page on each run of a build.
inline QImage comicPage(quint32 seed) {
    QImage page(2000, 3000, QImage::Format_RGB32);
    page.fill(QColor(250, 248, 240));
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(seed);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col) {
            // Panels step by 950 across and 730 down, which leaves gutters of 30 both ways. The
            // last one (row 3, column 1) starts at (1010, 2250) and ends 70 short of the right
            // edge and 50 short of the bottom.
            const QRect panel(60 + col * 950, 60 + row * 730, 920, 700);
            QLinearGradient g(panel.topLeft(), panel.bottomRight());
            g.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 120, 230));
            g.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 180, 140));
            p.fillRect(panel, g);
            p.setPen(QPen(Qt::black, 2));
            for (int i = 0; i < 120; ++i)
                p.drawLine(panel.x() + int(rng.bounded(panel.width())), panel.y() + int(rng.bounded(panel.height())),
                           panel.x() + int(rng.bounded(panel.width())), panel.y() + int(rng.bounded(panel.height())));
            // The thick frame comes after the ink so that it covers line ends at the panel's edge.
            p.setPen(QPen(Qt::black, 8));
            p.drawRect(panel);
        }
    return page;
}

// The buffer writes straight into bytes, so bytes must be declared before it and outlive it.
inline QByteArray jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

}  // namespace vlm::bench
