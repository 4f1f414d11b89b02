// The installed game: `cmake --install` into a temporary prefix, then the
// launcher started from another folder opens the game, which finds its
// assets, draws frames and ends cleanly; the installed tools find theirs.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/GameProcess.h"
#include "tests/e2e/SwapCounter.h"
#include "tests/e2e/XServer.h"
#include "tests/support/TestSupport.h"

namespace {

// Only guards against a hang.
constexpr int GUARD_MS = 60000;

bool exists(const std::string& path)
{
    return system(("test -e '" + path + "'").c_str()) == 0;
}

} // namespace

TEST(Install, LauncherStartsTheInstalledGameFromAnyFolder)
{
    TempDir prefix;
    const std::string install = std::string("'") + QUIB_CMAKE_COMMAND + "' --install '" +
                                QUIB_BINARY_DIR + "' --prefix '" + prefix.path() + "' >/dev/null";
    ASSERT_EQ(system(install.c_str()), 0) << install;
    for (const char* file :
         {"bin/quib-game", "bin/quib-view", "bin/quib-render", "lib/quib-game/quib_game",
          "share/quib-game/Images/background.png", "share/quib-game/Images/FontTexture.png",
          "share/quib-game/images/CiderSheet.png",
          "share/quib-game/images/animation/QuibBreath1.txt",
          "share/applications/quib-game.desktop", "share/icons/hicolor/64x64/apps/quib-game.png"})
        EXPECT_TRUE(exists(prefix.file(file))) << file;
    const std::string desktop = readFile(prefix.file("share/applications/quib-game.desktop"));
    EXPECT_NE(desktop.find("\nExec=quib-game\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=quib-game\n"), std::string::npos) << desktop;

    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    std::vector<std::string> env = swaps.environment();
    env.push_back("DISPLAY=" + x.name());

    // Started from a folder that holds nothing of the game.
    TempDir elsewhere;
    GameProcess game(elsewhere.path(), env, {prefix.file("bin/quib-game")});
    ASSERT_TRUE(game.started());
    const unsigned long window = x.waitForWindow("QuibOpenGL Game", GUARD_MS);
    ASSERT_NE(window, 0u) << game.output();
    ASSERT_TRUE(swaps.waitFrames(30, GUARD_MS)) << game.output();
    ASSERT_TRUE(x.sendCloseRequest(window));
    ASSERT_TRUE(game.waitForExit(GUARD_MS));
    EXPECT_EQ(game.exitStatus(), 0);
    EXPECT_EQ(game.output().find("Press Enter"), std::string::npos)
        << "start-up failed: " << game.output();

    // The installed tools run from there too; the viewer's font comes from
    // the prefix, the renderer draws the installed file.
    const std::string render = "cd '" + elsewhere.path() + "' && DISPLAY=" + x.name() + " '" +
                               prefix.file("bin/quib-render") + "' '" +
                               prefix.file("share/quib-game/images/animation/QuibBreath1.txt") +
                               "' CiderSheet walk -o strip.png --strip --frames 1:3 >/dev/null";
    EXPECT_EQ(system(render.c_str()), 0) << render;
    EXPECT_TRUE(exists(elsewhere.file("strip.png")));
}
