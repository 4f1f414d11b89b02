// Entry of every benchmark program: opens the game's window and GL context
// (as start-up does) so benchmarks run on the real driver, then runs them.
#include <cstdio>

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!gfx_window.Init(1024, 768, "QuibOpenGL Game", false, false)) {
        fprintf(stderr, "benchmarks need an OpenGL context: %s%s\n", errorRecord.c_str(),
                gfx_window.failureDetail.c_str());
        gfx_window.destroy(); // whatever part of it did open
        return 1;
    }
    // The driver goes into the results, next to the machine.
    benchmark::AddCustomContext("gl_renderer",
                                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::AddCustomContext("gl_version",
                                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Window and context go here, never from an exit handler.
    gfx_window.destroy();
    return 0;
}
