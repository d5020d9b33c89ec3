// Placing a window's outer rectangle inside the available area.
#include "orma/platform/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace orma {
namespace {

TEST(PlacedInside, CentresWhereThereIsRoomAndOtherwiseKeepsInsideShrinkingWhatIsTooLarge) {
    // An area with a task bar on the left and at the top, as the available area of a 1024 × 768 screen.
    const QRect area(40, 30, 984, 738);
    const struct {
        const char* what;
        QSize wanted;
        QPoint centre;
        QRect placed;
    } cases[] = {
        {"room all round", {400, 300}, {500, 400}, {301, 251, 400, 300}},
        {"centre near the top-left corner", {400, 300}, {0, 0}, {40, 30, 400, 300}},
        {"centre near the bottom-right corner", {400, 300}, {1023, 767}, {624, 468, 400, 300}},
        {"centre far outside", {400, 300}, {-5000, 9000}, {40, 468, 400, 300}},
        {"too high", {1000, 900}, {512, 384}, {40, 30, 984, 738}},
        {"too wide only", {1200, 300}, {512, 700}, {40, 468, 984, 300}},
        {"exactly the area", {984, 738}, {0, 0}, {40, 30, 984, 738}},
    };
    for (const auto& c : cases) {
        const QRect placed = PlacedInside(c.wanted, c.centre, area);
        EXPECT_EQ(placed, c.placed) << c.what;
        EXPECT_TRUE(area.contains(placed)) << c.what;
    }
}

TEST(PlacedInside, ACentredRectangleHasTheCentreAsQRectCountsIt) {
    for (const QSize size : {QSize(1000, 900), QSize(999, 899), QSize(1, 1)})
        EXPECT_EQ(PlacedInside(size, {800, 600}, {0, 0, 1600, 1200}).center(), QPoint(800, 600))
            << size.width();
}

} // namespace
} // namespace orma
