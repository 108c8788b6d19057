// labels: platform fuzz
// Damaged archives found by fuzzing (tests/fixtures/fuzz/): each fails
// cleanly with the error it deserves.
#include <gtest/gtest.h>

#include <QFile>
#include <QRect>
#include <limits>

#include "platform/Archiver.h"
#include "support/TestSupport.h"

namespace {

QByteArray fixture(const QString& name) {
    QFile file(vlm::test::sourcePath("tests/fixtures/fuzz/" + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

}  // namespace

TEST(ArchiverDamage, RectangleWhoseFarEdgeOverflowsIsRefused) {
    // A rectangle at x = -5 with a width of INT_MIN: both fit an int, the far
    // edge (x + width - 1) does not.
    const QByteArray data = fixture("keyed_archiver/rect-far-edge-overflow.bin");
    ASSERT_FALSE(data.isEmpty());
    vlm::Error error;
    EXPECT_FALSE(vlm::KeyedArchiver::unarchiveObject(data, &error));
    EXPECT_EQ(error.domain, vlm::kArchiverErrorDomain);
    EXPECT_EQ(error.code, vlm::ArchiverBadValue);
}

TEST(ArchiverDamage, RectanglesAtTheEdgesOfTheRangeStillReadBack) {
    const QRect rects[] = {QRect(std::numeric_limits<int>::min(), 0, 1, 1),
                           QRect(0, std::numeric_limits<int>::max() - 1, 1, 1),
                           QRect(-5, -5, 0, 0)};
    for (const QRect& rect : rects) {
        for (bool keyed : {false, true}) {
            vlm::Error error;
            const auto data = keyed ? vlm::KeyedArchiver::archivedData(rect, &error)
                                    : vlm::Archiver::archivedData(rect, &error);
            ASSERT_TRUE(data) << error.message.toStdString();
            const auto back = keyed ? vlm::KeyedArchiver::unarchiveObject(*data, &error)
                                    : vlm::Archiver::unarchiveObject(*data, &error);
            ASSERT_TRUE(back) << error.message.toStdString();
            EXPECT_EQ(back->toRect(), rect);
        }
    }
}
