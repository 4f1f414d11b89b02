// The installed game: `cmake --install` into a temporary prefix, laid out as
// Debian lays out games. The launcher started from another folder opens the
// game, whose window carries the desktop entry's class and icon, finds its
// assets, draws frames and ends cleanly; the installed tools find theirs and
// every program tells its version. Started the way the desktop entry starts
// it, a failed start-up is also shown in a message box; started from a
// console it is not, and the console output is the same either way.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/GameProcess.h"
#include "tests/e2e/Picture.h"
#include "tests/e2e/SwapCounter.h"
#include "tests/e2e/XServer.h"
#include "tests/support/TempFolder.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Only guards against a hang.
constexpr int GUARD_MS = 60000;

const char* const GAME_TITLE = "QuibOpenGL Game";
const char* const FAILURE_BOX_TITLE = "QuibOpenGL Game could not start";
const std::string DATA = "share/games/quib-game/";

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// `cmake --install` of this build into `prefix`.
bool install(const std::string& prefix)
{
    const std::string command = std::string("'") + QUIB_CMAKE_COMMAND + "' --install '" +
                                QUIB_BINARY_DIR + "' --prefix '" + prefix + "' >/dev/null";
    return system(command.c_str()) == 0;
}

// The value of `key` in the desktop entry's text, empty when it has none.
std::string desktopValue(const std::string& entry, const std::string& key)
{
    const size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + key.size() + 2;
    return entry.substr(from, entry.find('\n', from) - from);
}

// The desktop entry's Exec line as a command, its program looked up in the
// prefix's games folder as a desktop session finds it on PATH.
std::vector<std::string> desktopCommand(const std::string& prefix)
{
    const std::string entry = readFile(prefix + "/share/applications/quib-game.desktop");
    std::vector<std::string> words;
    std::string exec = desktopValue(entry, "Exec") + " ";
    for (size_t from = 0, space; (space = exec.find(' ', from)) != std::string::npos;
         from = space + 1) {
        if (space > from)
            words.push_back(exec.substr(from, space - from));
    }
    if (!words.empty())
        words[0] = prefix + "/games/" + words[0];
    return words;
}

// Standard output of `command`, run in the shell.
std::string outputOf(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

// A connection of the test's own to the private server, for the window
// properties XServer does not read.
class Connection {
public:
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // WM_CLASS as "name/class", empty when the window has none.
    std::string windowClass(unsigned long window)
    {
        XClassHint hint{};
        if (display == nullptr || XGetClassHint(display, window, &hint) == 0)
            return std::string();
        const std::string text = std::string(hint.res_name ? hint.res_name : "") + "/" +
                                 (hint.res_class ? hint.res_class : "");
        XFree(hint.res_name);
        XFree(hint.res_class);
        return text;
    }

    // _NET_WM_ICON's first picture as RGBA; empty when the window has none.
    Picture icon(unsigned long window)
    {
        Picture picture;
        if (display == nullptr)
            return picture;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom name = XInternAtom(display, "_NET_WM_ICON", False);
        if (XGetWindowProperty(display, window, name, 0, 1 << 20, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) != Success ||
            data == nullptr)
            return picture;
        // Format-32 items come as longs, each holding one ARGB pixel.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        if (format == 32 && count >= 2 && count - 2 >= items[0] * items[1]) {
            picture.width = static_cast<int>(items[0]);
            picture.height = static_cast<int>(items[1]);
            for (unsigned long i = 0; i < items[0] * items[1]; i++) {
                const unsigned long argb = items[2 + i];
                picture.rgba.push_back(static_cast<uint8_t>(argb >> 16));
                picture.rgba.push_back(static_cast<uint8_t>(argb >> 8));
                picture.rgba.push_back(static_cast<uint8_t>(argb));
                picture.rgba.push_back(static_cast<uint8_t>(argb >> 24));
            }
        }
        XFree(data);
        return picture;
    }

    // The first viewable top-level window named `title`, polling up to
    // timeoutMs; 0 when none appeared. (XServer's lookup, made for the
    // game's window, reads WM_NAME only in Latin-1.)
    unsigned long waitForWindow(const std::string& title, int timeoutMs)
    {
        for (int waited = 0; display != nullptr; waited += 20) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
            unsigned long found = 0;
            for (unsigned int i = 0; i < count && found == 0; i++) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable && name(children[i]) == title)
                    found = children[i];
            }
            if (children != nullptr)
                XFree(children);
            if (found != 0 || waited >= timeoutMs)
                return found;
            usleep(20000);
        }
        return 0;
    }

private:
    // _NET_WM_NAME's bytes, else WM_NAME's, whatever the type says the
    // encoding is (SDL's message box types its WM_NAME "UTF-8", an atom
    // that Xlib's text conversions do not know).
    std::string name(Window window)
    {
        for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024,
                                   False, AnyPropertyType, &type, &format, &count, &after,
                                   &data) == Success &&
                data != nullptr) {
                const std::string text(reinterpret_cast<const char*>(data),
                                       format == 8 ? count : 0);
                XFree(data);
                if (!text.empty())
                    return text;
            }
        }
        return std::string();
    }

    Display* display;
};

} // namespace

TEST(Install, LauncherStartsTheInstalledGameFromAnyFolder)
{
    TempDir prefix;
    ASSERT_TRUE(install(prefix.path()));
    for (const std::string& file : std::vector<std::string>{
             "games/quib-game", "lib/games/quib-game/quib_game", "bin/quib-check", "bin/quib-view",
             "bin/quib-render", DATA + "Images/background.png", DATA + "Images/FontTexture.png",
             DATA + "Images/quib-game.png", DATA + "images/CiderSheet.png",
             DATA + "images/animation/QuibBreath1.txt", "share/man/man6/quib-game.6.gz",
             "share/man/man1/quib-check.1.gz", "share/man/man1/quib-view.1.gz",
             "share/man/man1/quib-render.1.gz", "share/doc/quib-game/copyright",
             "share/doc/quib-game/changelog.Debian.gz", "share/doc/quib-game/animation-format.md",
             "share/applications/quib-game.desktop",
             "share/icons/hicolor/64x64/apps/quib-game.png"})
        EXPECT_TRUE(exists(prefix.file(file))) << file;
    const std::string desktop = readFile(prefix.file("share/applications/quib-game.desktop"));
    EXPECT_EQ(desktopValue(desktop, "Icon"), "quib-game") << desktop;
    EXPECT_EQ(desktopValue(desktop, "StartupWMClass"), "quib-game") << desktop;
    EXPECT_EQ(desktopValue(desktop, "Exec"), "quib-game --from-desktop") << desktop;

    // The format reference beside the tools is the one in docs/, and the
    // manual pages name the files where this prefix put them (a hyphen is
    // written \- in a page), quib-view's with its keys.
    EXPECT_EQ(readFile(prefix.file("share/doc/quib-game/animation-format.md")),
              readFile(std::string(QUIB_SOURCE_DIR) + "/docs/animation-format.md"));
    std::string escaped;
    for (const char c : prefix.path())
        escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    const struct {
        const char* page;
        std::vector<std::string> holds;
    } pages[] = {
        {"man6/quib-game.6.gz", {"/share/games/quib\\-game/", "/games/quib\\-game"}},
        {"man1/quib-check.1.gz",
         {"/share/games/quib\\-game/images/animation/QuibBreath1.txt",
          "/share/doc/quib\\-game/animation\\-format.md"}},
        {"man1/quib-render.1.gz", {"/share/doc/quib\\-game/animation\\-format.md"}},
        {"man1/quib-view.1.gz",
         {"/share/games/quib\\-game/Images/FontTexture.png",
          "/share/doc/quib\\-game/animation\\-format.md"}},
    };
    for (const auto& p : pages) {
        const std::string text =
            outputOf("gzip -dc '" + prefix.file(std::string("share/man/") + p.page) + "'");
        for (const std::string& file : p.holds)
            EXPECT_NE(text.find(".I " + escaped + file), std::string::npos)
                << p.page << " names " << file << " under the prefix:\n"
                << text;
        EXPECT_EQ(text.find("@PREFIX@"), std::string::npos) << p.page;
        EXPECT_EQ(text.find(" /usr/"), std::string::npos) << p.page;
    }
    const std::string view =
        outputOf("gzip -dc '" + prefix.file("share/man/man1/quib-view.1.gz") + "'");
    EXPECT_NE(view.find(".SS \"Keys in the window:\""), std::string::npos) << view;
    for (const char* key : {"Left/Right", "Space", "Home/End", "Esc"})
        EXPECT_NE(view.find("\n.TP\n" + std::string(key) + "\n"), std::string::npos) << key;

    // Every program, the game through its launcher, answers --version.
    for (const std::string program :
         {"games/quib-game", "bin/quib-check", "bin/quib-view", "bin/quib-render"}) {
        const std::string name = program.substr(program.find('/') + 1);
        EXPECT_EQ(outputOf("'" + prefix.file(program) + "' --version"),
                  name + " " + QUIB_VERSION + "\n");
    }

    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    std::vector<std::string> env = swaps.environment();
    env.push_back("DISPLAY=" + x.name());
    // The class is the game's own, not one a caller's environment gives.
    env.push_back("SDL_VIDEO_X11_WMCLASS");

    // Started from a folder that holds nothing of the game.
    TempDir elsewhere;
    GameProcess game(elsewhere.path(), env, {prefix.file("games/quib-game")});
    ASSERT_TRUE(game.started());
    const unsigned long window = x.waitForWindow(GAME_TITLE, GUARD_MS);
    ASSERT_NE(window, 0u) << game.output();
    ASSERT_TRUE(swaps.waitFrames(30, GUARD_MS)) << game.output();

    // The window as the desktop sees it: the entry's class and its icon.
    Connection connection(x.name());
    EXPECT_EQ(connection.windowClass(window), "quib-game/quib-game");
    Picture expected;
    ASSERT_TRUE(expected.load(prefix.file("share/icons/hicolor/64x64/apps/quib-game.png")));
    const Picture icon = connection.icon(window);
    EXPECT_EQ(icon.width, expected.width);
    EXPECT_EQ(icon.height, expected.height);
    EXPECT_TRUE(icon.rgba == expected.rgba) << "the window's icon is not the package's";

    ASSERT_TRUE(x.sendCloseRequest(window));
    ASSERT_TRUE(game.waitForExit(GUARD_MS));
    EXPECT_EQ(game.exitStatus(), 0);
    EXPECT_EQ(game.output().find("Press Enter"), std::string::npos)
        << "start-up failed: " << game.output();

    // The installed tools run from there too; the viewer's font comes from
    // the prefix, the renderer draws the installed file.
    const std::string render = "cd '" + elsewhere.path() + "' && DISPLAY=" + x.name() + " '" +
                               prefix.file("bin/quib-render") + "' '" +
                               prefix.file(DATA + "images/animation/QuibBreath1.txt") +
                               "' CiderSheet walk -o strip.png --strip --frames 1:3 >/dev/null";
    EXPECT_EQ(system(render.c_str()), 0) << render;
    EXPECT_TRUE(exists(elsewhere.file("strip.png")));
}

// The same broken installation (the background picture gone) started twice:
// from a console, where the game prints the failure and ends by itself with
// no box ever shown (a box would hold it until clicked), and by the desktop
// entry's command, where the same text also appears in a message box and the
// game ends once the box is closed. Both print exactly the same.
TEST(Install, DesktopStartAlsoShowsAFailedStartInAMessageBox)
{
    TempDir prefix;
    ASSERT_TRUE(install(prefix.path()));
    std::filesystem::remove(prefix.file(DATA + "Images/background.png"));
    XServer x;
    ASSERT_TRUE(x.ready());
    const std::vector<std::string> env = {"DISPLAY=" + x.name()};
    TempDir elsewhere;

    GameProcess console(elsewhere.path(), env, {prefix.file("games/quib-game")});
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.waitForExit(GUARD_MS)) << "waits with standard input closed";
    EXPECT_EQ(console.exitStatus(), 0);
    EXPECT_EQ(Connection(x.name()).waitForWindow(FAILURE_BOX_TITLE, 0), 0u);
    ASSERT_NE(console.output().find("Images/background.png"), std::string::npos)
        << console.output();

    const std::vector<std::string> command = desktopCommand(prefix.path());
    ASSERT_EQ(command.size(), 2u);
    GameProcess desktop(elsewhere.path(), env, command);
    ASSERT_TRUE(desktop.started());
    Connection connection(x.name());
    const unsigned long box = connection.waitForWindow(FAILURE_BOX_TITLE, GUARD_MS);
    ASSERT_NE(box, 0u) << desktop.output();
    EXPECT_TRUE(desktop.running()) << "the box does not wait to be closed";
    // The prompt comes after the box is closed.
    EXPECT_EQ(desktop.output().find("Press Enter"), std::string::npos) << desktop.output();
    ASSERT_TRUE(x.sendCloseRequest(box));
    ASSERT_TRUE(desktop.waitForExit(GUARD_MS)) << "closing the box does not end the game";
    EXPECT_EQ(desktop.exitStatus(), 0);
    EXPECT_EQ(desktop.output(), console.output());
}

// An icon is a nicety: without its file the game starts and plays as ever,
// and its window simply has none.
TEST(Install, GameWithoutItsIconFileStartsWithoutAnIcon)
{
    TempDir work;
    std::filesystem::copy(QUIB_ASSETS_DIR, work.path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(work.file("Images/quib-game.png")));
    XServer x;
    ASSERT_TRUE(x.ready());
    SwapCounter swaps;
    ASSERT_TRUE(swaps.ready());
    std::vector<std::string> env = swaps.environment();
    env.push_back("DISPLAY=" + x.name());
    env.push_back("SDL_VIDEO_X11_WMCLASS");

    GameProcess game(work.path(), env);
    ASSERT_TRUE(game.started());
    const unsigned long window = x.waitForWindow(GAME_TITLE, GUARD_MS);
    ASSERT_NE(window, 0u) << game.output();
    ASSERT_TRUE(swaps.waitFrames(30, GUARD_MS)) << game.output();
    Connection connection(x.name());
    EXPECT_TRUE(connection.icon(window).empty());
    EXPECT_EQ(connection.windowClass(window), "quib-game/quib-game");
    ASSERT_TRUE(x.sendCloseRequest(window));
    ASSERT_TRUE(game.waitForExit(GUARD_MS));
    EXPECT_EQ(game.exitStatus(), 0);
    EXPECT_EQ(game.output(), "");
}
