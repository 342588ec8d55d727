#include "platform/qt/program_icon.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSize>

namespace tivoran::platform {
namespace {

// The ball fills the square: transparent corners, the ball's blue inside, the white "T" on it,
// at the window sizes and at the sizes the menu entry's icon is rendered in.
TEST(ProgramIcon, TheBallAtEverySize) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image = ProgramIconImage(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0);
        const QColor blue = image.pixelColor(size / 5, size / 2);
        EXPECT_EQ(blue.alpha(), 255);
        EXPECT_GT(blue.blue(), blue.red() + 60);
        int white = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (image.pixelColor(x, y).lightness() > 240) ++white;
        EXPECT_GT(white, size * size / 40) << "no letter on the ball";
    }
    QList<QSize> windowSizes;
    for (const int size : kProgramIconSizes) windowSizes.append(QSize(size, size));
    EXPECT_EQ(ProgramIcon().availableSizes(), windowSizes);
}

}  // namespace
}  // namespace tivoran::platform
