// What the player figure submits to the real sprite batch: one corner-form
// quad per visible record, in draw order, tinted only by its alpha.
#include <memory>

#include <gtest/gtest.h>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/LogSink.h"
#include "render/SpriteBatch.h"
#include "render/Texture.h"
#include "tests/support/FigureSetBuilder.h"

namespace {

struct QuibPlayerDraw : ::testing::Test {
    std::unique_ptr<SpriteBatch> batch = std::make_unique<SpriteBatch>();
    Texture sheet; // only its size matters for the texture coordinates
    QuibMotion set;
    QuibPlayer player;

    // Three parts, part i cut from column i of a 4 x 2 sheet; one animation of
    // three slots whose orders are 2, 0, 1.
    void SetUp() override
    {
        ASSERT_TRUE(batch->Init(1024, 768));
        sheet.width = 4;
        sheet.height = 2;

        FigureSetBuilder figure("Fig");
        for (int i = 0; i < 3; i++)
            figure.part(glm::vec4(static_cast<float>(i), 0.0f, 1.0f, 2.0f),
                        FigureSetBuilder::box({0.0f, 0.0f}, {10.0f, 20.0f}));
        const int orders[3] = {2, 0, 1};
        figure.animation("a", {0, 100})
            .keys([&orders](int s, int, Key& key) {
                key.order = orders[s];
                key.pos = glm::vec2(100.0f * s, 0.0f);
            })
            .finish(set);

        player.Init("Fig", glm::vec2(5.0f, 7.0f), &set, batch.get());
    }

    // Runs one batch around the player's Draw and returns what it appended.
    std::vector<Vertex> drawn()
    {
        batch->Begin(&sheet);
        player.Draw();
        std::vector<Vertex> out(batch->vertices, batch->vertices + batch->vertexCount);
        batch->End();
        return out;
    }
};

} // namespace

TEST_F(QuibPlayerDraw, SubmitsRecordsInDrawOrderAndSkipsHiddenOnes)
{
    set.animations[0].keys[0][0].active = false; // record 0 is hidden
    player.Set_Animation("a", false);
    player.Animate();

    const std::vector<Vertex> v = drawn();
    ASSERT_EQ(v.size(), 8u) << "records 2 and 1; record 0 is hidden";
    const int expectedParts[2] = {2, 1};
    for (int q = 0; q < 2; q++) {
        const Final& F = player.finals[expectedParts[q]];
        const float u = expectedParts[q] / 4.0f;
        const glm::vec2 uv[4] = {{u, 0.0f}, {u + 0.25f, 0.0f}, {u + 0.25f, 1.0f}, {u, 1.0f}};
        for (int c = 0; c < 4; c++) {
            const Vertex& vertex = v[q * 4 + c];
            EXPECT_EQ(vertex.position, player.position + F.corners[c])
                << "quad " << q << " corner " << c;
            EXPECT_EQ(vertex.uv, uv[c]) << "quad " << q << " corner " << c;
            EXPECT_EQ(vertex.color, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }
    EXPECT_NEAR(v[0].position.x, 205.0f, 1e-3f) << "part 2 at its key position";
    EXPECT_NEAR(v[0].position.y, 7.0f, 1e-3f);
}

TEST_F(QuibPlayerDraw, AlphaTintsOnlyTheAlphaChannel)
{
    for (auto& slot : set.animations[0].keys)
        for (Key& key : slot)
            key.alpha = 0.5f;
    player.Set_Animation("a", false);
    player.Animate();
    const std::vector<Vertex> v = drawn();
    ASSERT_EQ(v.size(), 12u);
    for (const Vertex& vertex : v)
        EXPECT_EQ(vertex.color, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
}

TEST_F(QuibPlayerDraw, NothingIsSubmittedWhileNotPlaying)
{
    EXPECT_TRUE(drawn().empty()) << "right after Init";

    player.Set_Animation("a", false);
    player.Animate();
    player.Set_Animation("none", false);
    EXPECT_TRUE(drawn().empty()) << "after \"none\"";
}

TEST_F(QuibPlayerDraw, RecordsNamingNothingDrawNothing)
{
    player.Set_Animation("a", false);
    player.Animate();
    player.finals[0].order = 3; // past the three slots (finals has four records)
    player.finals[1].order = -1;
    player.finals[1].part = 9; // record 1 names a part that does not exist
    player.finals[2].order = 1;

    LogCapture out;
    const std::vector<Vertex> v = drawn();
    EXPECT_EQ(out.stop(), "");
    EXPECT_TRUE(v.empty());

    player.finals[2].order = 2; // drawn twice when two positions name it
    player.finals[1].order = 2;
    EXPECT_EQ(drawn().size(), 8u);
}

TEST_F(QuibPlayerDraw, AMixDrawsAFadingPartInItsPlaceInTheOrder)
{
    // A mix table gives the finals room for fading parts: Init after it.
    QuibMixTable& table = set.mixes["Fig"];
    table.default_ms = 100;
    table.has_default = true;
    player.Init("Fig", glm::vec2(5.0f, 7.0f), &set, batch.get());
    player.Set_Animation("a", false);
    player.Animate();
    const std::vector<Vertex> before = drawn(); // parts 2, 0, 1
    ASSERT_EQ(before.size(), 12u);

    // Switched again with part 0 gone from the animation: it stays at its
    // old place, as it was, still drawn between parts 2 and 1, until the
    // mix is half way.
    player.Set_Animation("a", false);
    for (auto& key : set.animations[0].keys[0])
        key.active = false;
    player.Animate();
    ASSERT_TRUE(player.Mixing());
    const std::vector<Vertex> v = drawn();
    ASSERT_EQ(v.size(), 12u);
    const float w = player.Mix_Weight();
    EXPECT_GT(w, 0.0f);
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(v[4 + c].position, before[4 + c].position) << "corner " << c;
        EXPECT_EQ(v[4 + c].uv, before[4 + c].uv) << "part 0's picture, corner " << c;
        EXPECT_EQ(v[4 + c].color.a, 1.0f) << "not faded, corner " << c;
        EXPECT_EQ(v[c].uv, before[c].uv) << "part 2 below it";
        EXPECT_EQ(v[8 + c].uv, before[8 + c].uv) << "part 1 above it";
    }
    for (int frame = 0; frame < 10 && player.Mix_Weight() < 0.5f; frame++)
        player.Animate();
    ASSERT_TRUE(player.Mixing());
    EXPECT_EQ(drawn().size(), 8u) << "part 0 gone from half weight on";
    for (int frame = 0; frame < 10 && player.Mixing(); frame++)
        player.Animate();
    EXPECT_FALSE(player.Mixing());
    EXPECT_EQ(drawn().size(), 8u) << "part 0 gone once the mix is over";
}
