// Entry of the GL test binary: opens the game's window and context exactly as
// start-up does, once per process, before any test runs. A test process that
// cannot get a context fails; it never skips.
#include <cstdio>

#include <gtest/gtest.h>

#include "app/ErrorRecord.h"
#include "app/Game.h"

namespace {

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(gfx_window.Init(1024, 768, "QuibOpenGL Game", false, false))
            << "no OpenGL context: " << errorRecord;
        errorRecord = "0 errors";
    }
    void TearDown() override { gfx_window.destroy(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GlEnvironment);
    return RUN_ALL_TESTS();
}
