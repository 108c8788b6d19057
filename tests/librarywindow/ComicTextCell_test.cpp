// labels: librarywindow
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "librarywindow/views/ComicTextCell.h"

namespace vlm {
namespace {

// A cell painted by `delegate` into an image of its own.
QImage painted(const QAbstractItemDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index) {
    QImage image(option.rect.size() + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

struct Cells {
    QStandardItemModel model{1, 1};
    QTableView view;
    QStyledItemDelegate standard;
    ComicTextCell cell;
    Cells() {
        view.setModel(&model);
        view.resize(400, 200);
    }
    QStyleOptionViewItem option(int width, QStyle::State state) {
        QStyleOptionViewItem o;
        o.initFrom(&view);
        o.widget = &view;
        o.rect = QRect(3, 2, width, view.fontMetrics().height() + 5);
        o.state = state;
        o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        o.textElideMode = Qt::ElideRight;
        return o;
    }
};

// Whatever the value, width and state, a cell looks as the standard
// delegate paints it.
TEST(ComicTextCell, PaintsAsTheStandardDelegate) {
    Cells c;
    const QStyle::State enabled = QStyle::State_Enabled | QStyle::State_Active;
    struct Row {
        const char* name;
        QVariant value;
        int width;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    } rows[] = {
        {"short text", QStringLiteral("Blacksad"), 200, enabled},
        {"elided", QStringLiteral("The Long Halloween, a very long title indeed"), 90, enabled},
        {"one character too many", QStringLiteral("Watchmen Watchmen"), 0, enabled},
        {"narrower than the margins", QStringLiteral("Bone"), 3, enabled},
        {"empty", QString(), 100, enabled},
        {"a number", qint64(1234567), 100, enabled},
        {"a lost newline", QStringLiteral("two\nlines"), 150, enabled},
        {"selected", QStringLiteral("Saga"), 120, enabled | QStyle::State_Selected},
        {"selected, window inactive", QStringLiteral("Saga"), 120, QStyle::State_Enabled | QStyle::State_Selected},
        {"focused", QStringLiteral("Maus"), 120, enabled | QStyle::State_HasFocus},
        {"disabled", QStringLiteral("Maus"), 120, QStyle::State_None},
        {"right-to-left text", QStringLiteral("\u05e9\u05dc\u05d5\u05dd comics"), 120, enabled},
        {"a right-to-left table", QStringLiteral("\u05e9\u05dc\u05d5\u05dd comics"), 60, enabled, Qt::RightToLeft},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        c.model.setData(c.model.index(0, 0), row.value);
        int width = row.width;
        if (width == 0) {
            // Exactly one pixel short of the text and its margins.
            const int margin = c.view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &c.view) + 1;
            width = c.view.fontMetrics().horizontalAdvance(row.value.toString()) + 2 * margin - 1;
        }
        QStyleOptionViewItem option = c.option(width, row.state);
        option.direction = row.direction;
        const QModelIndex index = c.model.index(0, 0);
        EXPECT_EQ(painted(c.cell, option, index), painted(c.standard, option, index));
        // Again, from the texts it keeps.
        EXPECT_EQ(painted(c.cell, option, index), painted(c.standard, option, index));
    }
}

// The texts it keeps were laid out in one font: another font lays them out
// again; texts kept from before a full store, and texts laid out again
// after it, paint as the first did.
TEST(ComicTextCell, KeptTextsFollowTheFontAndTheirBound) {
    Cells c;
    const QModelIndex index = c.model.index(0, 0);
    c.model.setData(index, QStringLiteral("Persepolis"));
    QStyleOptionViewItem option = c.option(160, QStyle::State_Enabled | QStyle::State_Active);
    EXPECT_EQ(painted(c.cell, option, index), painted(c.standard, option, index));
    option.font.setPointSizeF(option.font.pointSizeF() * 1.5);
    option.font.setBold(true);
    option.rect.setHeight(QFontMetrics(option.font).height() + 5);
    EXPECT_EQ(painted(c.cell, option, index), painted(c.standard, option, index));

    // Texts kept from before a full store, and texts dropped after two.
    for (const qsizetype more : {ComicTextCell::kKeptTexts, 2 * ComicTextCell::kKeptTexts + 1}) {
        for (qsizetype i = 0; i < more; ++i) c.cell.shownText(QString::number(i), option.font, 100);
        for (const char* text : {"7", "Persepolis"}) {
            c.model.setData(index, QString::fromLatin1(text));
            EXPECT_EQ(painted(c.cell, option, index), painted(c.standard, option, index)) << more << " " << text;
        }
    }
    EXPECT_EQ(c.cell.shownText(QStringLiteral("Persepolis"), option.font, 1000), "Persepolis");
    EXPECT_EQ(c.cell.shownText(QStringLiteral("Persepolis"), option.font, 30),
              QFontMetrics(option.font).elidedText(QStringLiteral("Persepolis"), Qt::ElideRight, 30));
}

}  // namespace
}  // namespace vlm
