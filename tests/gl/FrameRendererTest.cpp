// The tools' off-screen drawing of a pose (quib-render's pictures, the
// content tests' view of the figure): a half-transparent part keeps its
// colour in the straight-alpha picture instead of coming out darkened.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "tests/support/FigureSetBuilder.h"
#include "tests/support/TestSupport.h"
#include "tools/animtools/FrameRenderer.h"

TEST(FrameRenderer, HalfTransparentPartsKeepTheirColour)
{
    // One 8 x 8 part of one colour, drawn 16 x 16 at alpha 0.5.
    QuibMotion set;
    FigureSetBuilder()
        .part(glm::vec4(0.0f, 0.0f, 8.0f, 8.0f),
              FigureSetBuilder::box({-8.0f, -8.0f}, {8.0f, 8.0f}))
        .animation("still", {0, 100})
        .keys([](int, int, Key& key) { key.alpha = 0.5f; })
        .finish(set);
    std::vector<uint8_t> sheet(8 * 8 * 4);
    for (size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = 200;
        sheet[i + 1] = 100;
        sheet[i + 2] = 50;
        sheet[i + 3] = 255;
    }
    set.sheet.id = createRgbaTexture(8, 8, sheet, GL_NEAREST);
    set.sheet.width = set.sheet.height = 8;

    QuibPlayer player;
    player.Init("", glm::vec2(0.0f, 0.0f), &set, nullptr);
    player.Set_Animation("still", false);
    player.Animate();
    FrameRenderer renderer;
    ASSERT_TRUE(renderer.Init(32, 32));
    std::vector<uint8_t> rgba;
    renderer.Draw(player, set, -16, -16, rgba);
    renderer.Release();
    ASSERT_EQ(rgba.size(), 32u * 32u * 4u);

    const uint8_t* centre = &rgba[(16 * 32 + 16) * 4];
    EXPECT_NEAR(centre[3], 128, 2);
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 100, 3);
    EXPECT_NEAR(centre[2], 50, 3);
    const uint8_t* corner = &rgba[0];
    EXPECT_EQ(corner[3], 0) << "outside the part the picture stays transparent";
    EXPECT_EQ(drainGlErrors(), 0);
}
