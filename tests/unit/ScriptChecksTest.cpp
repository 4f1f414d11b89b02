// The install and build scripts on what a fresh machine may lack, run on
// sample files and stand-in commands in a temporary folder: deb-src entries
// made from the machine's own deb entries (one-line and deb822 files), the
// web server's port check with no python3 on the PATH, and what the
// installers say when they need root and there is neither root nor sudo.
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string SOURCE = QUIB_SOURCE_DIR;

void makeFolders(const std::string& path)
{
    ASSERT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
}

// A folder for PATH holding only `tools` (linked from where this machine has
// them) and the stand-ins given as name and shell text.
std::string pathWith(const TempDir& dir, const std::vector<std::string>& tools,
                     const std::vector<std::pair<std::string, std::string>>& standIns)
{
    const std::string bin = dir.file("bin");
    makeFolders(bin);
    for (const std::string& tool : tools) {
        const std::string found = runProgram(dir.path(), {"sh", "-c", "command -v " + tool}).out;
        EXPECT_FALSE(found.empty()) << tool;
        EXPECT_EQ(symlink(found.substr(0, found.find('\n')).c_str(), (bin + "/" + tool).c_str()),
                  0);
    }
    for (const auto& standIn : standIns) {
        writeFile(bin + "/" + standIn.first, "#!/bin/sh\n" + standIn.second + "\n");
        chmod((bin + "/" + standIn.first).c_str(), 0755);
    }
    return bin;
}

} // namespace

TEST(ScriptChecks, DebSrcEntriesAreMadeFromTheMachinesOwnDebEntries)
{
    TempDir root;
    makeFolders(root.file("etc/apt/sources.list.d"));
    writeFile(root.file("etc/apt/sources.list"),
              "# the machine's mirror\n"
              "deb http://mirror.example/debian bookworm main contrib\n"
              "deb   [signed-by=/usr/share/keyrings/a.gpg arch=amd64]  "
              "http://mirror.example/debian bookworm-updates main # updates\n"
              "deb-src http://mirror.example/debian bookworm main contrib\n"
              "deb cdrom:[Debian 12]/ bookworm main\n");
    writeFile(root.file("etc/apt/sources.list.d/extra.list"),
              "deb https://apt.example/repo stable main\n");
    // An earlier run's file is no entry of the machine's.
    writeFile(root.file("etc/apt/sources.list.d/quib-deb-src.list"),
              "deb-src http://old.example/debian bookworm main\n");
    writeFile(root.file("etc/apt/sources.list.d/debian.sources"),
              "Types: deb\n"
              "# a snapshot of the archive\n"
              "URIs: http://mirror.example/debian\n"
              "Suites: bookworm bookworm-updates\n"
              "Components: main\n"
              "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
              "\n"
              "Types: deb deb-src\n"
              "URIs: http://both.example/debian\n"
              "Suites: bookworm\n"
              "Components: main\n"
              "\n"
              "Types: deb\n"
              "URIs: http://off.example/debian\n"
              "Suites: bookworm\n"
              "Components: main\n"
              "Enabled: no\n");
    writeFile(root.file("etc/apt/sources.list.d/security.sources"),
              "Types: deb\n"
              "URIs: http://security.example/debian-security\n"
              "Suites: bookworm-security\n"
              "Components: main non-free-firmware\n"
              "Signed-By:\n"
              " -----BEGIN PGP PUBLIC KEY BLOCK-----\n"
              " .\n"
              " mQINBGQ\n"
              " -----END PGP PUBLIC KEY BLOCK-----\n"
              "\n"
              // Its twin is already there, in a stanza of its own.
              "Types: deb\n"
              "URIs: http://twin.example/debian\n"
              "Suites: bookworm\n"
              "Components: main\n"
              "\n"
              "Types: deb-src\n"
              "URIs: http://twin.example/debian\n"
              "Suites: bookworm\n"
              "Components: main\n");

    TempDir out;
    const ProgramRun run = runProgram(
        out.path(), {SOURCE + "/tools/derive-deb-src.sh", out.file("made"), root.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, out.file("made") + "/quib-deb-src.list\n" + out.file("made") +
                           "/quib-deb-src.sources\n");
    EXPECT_EQ(readFile(out.file("made/quib-deb-src.list")),
              "deb-src [signed-by=/usr/share/keyrings/a.gpg arch=amd64] "
              "http://mirror.example/debian bookworm-updates main\n"
              "deb-src https://apt.example/repo stable main\n");
    EXPECT_EQ(readFile(out.file("made/quib-deb-src.sources")),
              "Types: deb-src\n"
              "# a snapshot of the archive\n"
              "URIs: http://mirror.example/debian\n"
              "Suites: bookworm bookworm-updates\n"
              "Components: main\n"
              "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
              "\n"
              "Types: deb-src\n"
              "URIs: http://security.example/debian-security\n"
              "Suites: bookworm-security\n"
              "Components: main non-free-firmware\n"
              "Signed-By:\n"
              " -----BEGIN PGP PUBLIC KEY BLOCK-----\n"
              " .\n"
              " mQINBGQ\n"
              " -----END PGP PUBLIC KEY BLOCK-----\n");

    // Nothing to make an entry from: no file is written, and it says so.
    TempDir bare;
    makeFolders(bare.file("etc/apt/sources.list.d"));
    writeFile(bare.file("etc/apt/sources.list"), "# nothing here\n");
    const ProgramRun none = runProgram(
        out.path(), {SOURCE + "/tools/derive-deb-src.sh", out.file("none"), bare.path()});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no deb entry"), std::string::npos) << none.err;
    EXPECT_NE(access(out.file("none/quib-deb-src.list").c_str(), F_OK), 0);
}

// web.sh reports a port another server holds before it installs anything,
// with bash alone: no python3 on the PATH.
TEST(ScriptChecks, WebShFindsAPortInUseWithoutPython)
{
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(server, 1), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    TempDir dir;
    const std::string bin = pathWith(dir, {"bash", "dirname"}, {});
    const ProgramRun held = runProgram(
        dir.path(), {"/usr/bin/env", "PATH=" + bin, "QUIB_WEB_PORT=" + port, SOURCE + "/web.sh"});
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.err, "web.sh: port " + port +
                            " is in use (another server?); pick another with QUIB_WEB_PORT=...\n");
    EXPECT_EQ(runProgram(dir.path(),
                         {"/usr/bin/env", "PATH=" + bin, SOURCE + "/tools/port-free.sh", port})
                  .status,
              1);
    close(server);
    EXPECT_EQ(runProgram(dir.path(),
                         {"/usr/bin/env", "PATH=" + bin, SOURCE + "/tools/port-free.sh", port})
                  .status,
              0);
}

// With every package missing (a dpkg-query that knows none), the installers
// reach for root: as root they run apt-get themselves, as a user through
// sudo, and with neither they say so with the packages and stop before
// apt-get. The stand-in apt-get and sudo note their arguments and fail, which
// ends the script there.
TEST(ScriptChecks, InstallersSayWhatNeedsRootWhenThereIsNoSudo)
{
    const std::string game = "build-essential cmake libsdl2-dev libsdl2-image-dev libglew-dev "
                             "libglm-dev libgl-dev libx11-dev zlib1g-dev help2man";
    const std::string web = "emscripten chromium nodejs npm dpkg-dev cmake make libglm-dev python3";
    const struct {
        const char* what;
        std::string script;
        bool root, sudo, aptGet;
        std::string err;   // the script's last line on standard error
        std::string calls; // what the stand-ins were asked
    } cases[] = {
        {"a user without sudo", "tools/install-deps.sh game", false, false, true,
         "install-deps.sh: run as root or install sudo to install the missing packages: " + game,
         ""},
        {"a user without sudo, the browser's packages", "tools/install-web-deps.sh", false, false,
         true,
         "install-web-deps.sh: run as root or install sudo to install the missing packages: " + web,
         ""},
        {"a user with sudo", "tools/install-deps.sh game", false, true, true, "",
         "sudo apt-get update\n"},
        {"root", "tools/install-deps.sh game", true, false, true, "", "apt-get update\n"},
        {"no apt-get", "tools/install-deps.sh game", true, false, false,
         "install-deps.sh: install by hand: " + game, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string calls = dir.file("calls");
        std::vector<std::pair<std::string, std::string>> standIns = {
            {"id", std::string("echo ") + (c.root ? "0" : "1000")},
            {"dpkg-query", "exit 1"},
        };
        if (c.aptGet)
            standIns.push_back({"apt-get", "echo \"apt-get $*\" >>'" + calls + "'; exit 1"});
        if (c.sudo)
            standIns.push_back({"sudo", "echo \"sudo $*\" >>'" + calls + "'; exit 1"});
        const std::string bin = pathWith(dir, {"bash", "dirname", "basename"}, standIns);
        const std::string script = c.script.substr(0, c.script.find(' '));
        std::vector<std::string> command = {"/usr/bin/env", "PATH=" + bin, SOURCE + "/" + script};
        if (c.script.find(' ') != std::string::npos)
            command.push_back(c.script.substr(c.script.find(' ') + 1));
        const ProgramRun run = runProgram(dir.path(), command);
        EXPECT_NE(run.status, 0);
        if (!c.err.empty()) {
            std::string last = run.err.substr(0, run.err.size() - 1);
            last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
            EXPECT_EQ(last, c.err) << run.err;
        }
        EXPECT_EQ(access(calls.c_str(), F_OK) == 0 ? readFile(calls) : "", c.calls) << run.err;
    }
}
