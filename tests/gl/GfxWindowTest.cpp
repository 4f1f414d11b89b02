/*
 * Compares the shared game window's size, flags and GL state with fixed values, then checks whole
 * contextReport strings for three context states. Both tests read process-wide state: gfx_window,
 * the current GL context and SDL's last error. The second changes that state step by step, so its
 * expected strings depend on the order of the steps.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/Game.h"
#include "tests/support/GlReadBack.h"

// The process's window was opened by the test environment with start-up's call.
TEST(GfxWindow, OpensTheGameWindowWithItsFixedGlState)
{
    ASSERT_NE(gfx_window.window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(gfx_window.window), "QuibOpenGL Game");
    int w = 0, h = 0;
    SDL_GetWindowSize(gfx_window.window, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(gfx_window.width, 1024);
    EXPECT_EQ(gfx_window.height, 768);
    EXPECT_TRUE(gfx_window.mouseFocus);
    EXPECT_TRUE(gfx_window.keyboardFocus);
    EXPECT_FALSE(gfx_window.fullscreen);

    const Uint32 flags = SDL_GetWindowFlags(gfx_window.window);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);

    EXPECT_TRUE(GfxWindow::contextIsCurrent());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint src = 0, dst = 0;
    // Source alpha and one minus source alpha blend straight-alpha colours: at alpha 0.5, half the
    // source is added to half of what is there.
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // GL_VIEWPORT returns x, y, width, height, so the size is in elements 2 and 3.
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    // The built-in shaders need GLSL 3.30.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    // Stops here on null, because atof needs a string; it reads the leading number and ignores any
    // text after it.
    ASSERT_NE(version, nullptr);
    EXPECT_GE(std::atof(version), 3.3);
}

// The line a context that glewInit refused is reported with, in each state
// the context can be in: the new one current, another one, none at all (GL
// then has no version to give).
TEST(GfxWindow, ReportsWhatSdlAndGlSayOfARefusedContext)
{
    SDL_GLContext ours = SDL_GL_GetCurrentContext();
    ASSERT_NE(ours, nullptr);
    // Copied while a context is current, since the later expectations reuse it.
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    SDL_SetError("the last SDL error");
    EXPECT_EQ(
        GfxWindow::contextReport(ours, GLEW_ERROR_NO_GL_VERSION),
        " glewInit: 1 (Missing GL version); GL_VERSION: " + version +
            "; video driver: x11; current context: the new one; SDL_Error: the last SDL error");
    SDL_ClearError();
    // The real context is still current, so passing nullptr as the new one gives "another one" and
    // GL_VERSION stays readable.
    EXPECT_EQ(GfxWindow::contextReport(nullptr, GLEW_ERROR_NO_GLX_DISPLAY),
              " glewInit: 4 (no GLX display: the context is not a GLX one); GL_VERSION: " +
                  version + "; video driver: x11; current context: another one; SDL_Error: (none)");
    ScopedNoGlContext none;
    // SDL keeps its last error until it is cleared, and "(none)" is expected below.
    SDL_ClearError();
    EXPECT_EQ(GfxWindow::contextReport(ours, GLEW_ERROR_GLX_VERSION_11_ONLY),
              " glewInit: 3 (GLX 1.2 and up are not supported); GL_VERSION: (null); "
              "video driver: x11; current context: none; SDL_Error: (none)");
}
