// Entry of the GL test binary: opens the game's window and context exactly as
// start-up does, once per process, before any test runs. Without a context
// the process fails at once (it never reports its tests as skipped). A test
// that leaves a GL error flag set fails the process too.
#include <cstdio>

#include <gtest/gtest.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "tests/support/GlReadBack.h"

namespace {

class GlErrorListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const int errors = drainGlErrors();
        if (errors > 0) {
            fprintf(stderr, "%s.%s left %d GL error(s)\n", info.test_suite_name(), info.name(),
                    errors);
            failed = true;
        }
    }
    bool failed = false;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    if (!gfx_window.Init(1024, 768, "QuibOpenGL Game", false, false)) {
        fprintf(stderr, "GL tests need an OpenGL context: %s%s\n", errorRecord.c_str(),
                gfx_window.failureDetail.c_str());
        gfx_window.destroy(); // whatever part of it did open
        return 1;
    }
    errorRecord = "0 errors";

    auto* listener = new GlErrorListener;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    int result = RUN_ALL_TESTS();
    if (listener->failed)
        result = 1;
    gfx_window.destroy();
    return result;
}
