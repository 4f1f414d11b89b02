/*
 * Handles the parts of a test that touch the process and the system: standard output diverted to a
 * file, scratch folders, PNG fixtures, GL read-back and the game run as a child process. The
 * scoped helpers save state when made and put it back when destroyed. runGame forks, sets up the
 * child and execs, gathers output while typing keys, then reaps or kills the child.
 */
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>

#include "app/ErrorRecord.h"

StdoutCapture::StdoutCapture()
{
    char name[] = "/tmp/quib-stdout-XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    // Text buffered so far belongs to the old output, so it is flushed before descriptor 1
    // changes; stop() flushes for the same reason before switching back.
    fflush(stdout);
    savedFd = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

StdoutCapture::~StdoutCapture()
{
    stop();
}

std::string StdoutCapture::stop()
{
    // An earlier stop() has already restored the output, so the destructor or a second call does
    // nothing and yields an empty string.
    if (savedFd < 0)
        return std::string();
    fflush(stdout);
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
    savedFd = -1;
    std::string text = readFile(path);
    unlink(path.c_str());
    return text;
}

TempDir::TempDir()
{
    char name[] = "/tmp/quib-test-XXXXXX";
    if (mkdtemp(name) != nullptr)
        dir = name;
}

static int removeEntry(const char* p, const struct stat*, int, struct FTW*)
{
    return remove(p);
}

TempDir::~TempDir()
{
    if (!dir.empty())
        nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

ScopedChdir::ScopedChdir(const std::string& dir)
{
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr)
        previous = buf;
    if (chdir(dir.c_str()) != 0)
        perror(dir.c_str());
}

ScopedChdir::~ScopedChdir()
{
    if (!previous.empty() && chdir(previous.c_str()) != 0)
        perror(previous.c_str());
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void resetErrorRecord()
{
    errorRecord = "0 errors";
}

bool writeRgbaPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& rgba)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return false;
    for (int y = 0; y < height; y++) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(y) * width * 4;
        uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        std::copy(src, src + static_cast<size_t>(width) * 4, dst);
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Rows must be packed as the vector expects: three pixels take 12 bytes, which an alignment of
    // 8 would pad to 16, running past the end in a block of several rows. The setting stays in
    // force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int drainGlErrors()
{
    int count = 0;
    // The limit ends the loop if glGetError keeps reporting an error, so the result is at most
    // 100.
    while (glGetError() != GL_NO_ERROR && count < 100)
        count++;
    return count;
}

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>

namespace {

void applyEnv(const std::vector<std::string>& env)
{
    for (const std::string& entry : env) {
        // The first '=' splits: "A=b=c" sets A to "b=c", "A=" sets it empty and a bare "A" removes
        // it.
        const size_t eq = entry.find('=');
        if (eq == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
}

} // namespace

GameRun runGame(const std::string& workdir, const std::vector<std::string>& env,
                const std::string& ptyKeys, int timeoutMs)
{
    GameRun run;
    const bool usePty = !ptyKeys.empty();
    int outFd = -1;
    pid_t pid = -1;
    fflush(stdout);

    if (usePty) {
        int master = -1;
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        outFd = master;
    } else {
        int fds[2];
        if (pipe(fds) != 0)
            return run;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            close(STDIN_FILENO);
        } else {
            // While the parent held the write end, read() would never report the end of the
            // output.
            close(fds[1]);
            outFd = fds[0];
        }
    }
    if (pid < 0)
        return run;

    if (pid == 0) {
        // 126 and 127 reach the caller as exit statuses for a failed chdir and a failed exec.
        // _exit skips the exit handlers and buffers inherited from the test process.
        if (chdir(workdir.c_str()) != 0)
            _exit(126);
        applyEnv(env);
        execl(QUIB_GAME_BINARY, QUIB_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }

    const auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    size_t keysSent = 0;
    bool promptSeen = false;
    auto lastKey = start;
    bool eof = false;
    while (!eof && elapsedMs() < timeoutMs) {
        pollfd pfd{outFd, POLLIN, 0};
        // Waking after 50 ms at the latest lets the deadline and the key timing be checked while
        // the game is silent.
        const int ready = poll(&pfd, 1, 50);
        if (ready > 0) {
            char buf[4096];
            const ssize_t n = read(outFd, buf, sizeof buf);
            if (n > 0)
                run.output.append(buf, static_cast<size_t>(n));
            else
                eof = true;  // pipe closed, or EIO once the pty's child is gone
        }
        if (usePty && !promptSeen &&
            run.output.find("Press Enter or Escape to exit") != std::string::npos) {
            // Give the game time to switch the terminal to single keys.
            promptSeen = true;
            lastKey = std::chrono::steady_clock::now();
        }
        // One key goes out per turn, over 300 ms after the prompt or the previous key, so two keys
        // take more than 600 ms.
        if (promptSeen && keysSent < ptyKeys.size() &&
            std::chrono::steady_clock::now() - lastKey > std::chrono::milliseconds(300)) {
            const ssize_t w = write(outFd, &ptyKeys[keysSent], 1);
            (void)w;
            keysSent++;
            lastKey = std::chrono::steady_clock::now();
        }
    }

    int status = 0;
    pid_t done = 0;
    // The output can end before the process does, so the rest of the same time limit is spent
    // waiting for it. If none is left, `done` stays 0 and the game counts as timed out.
    while (elapsedMs() < timeoutMs && (done = waitpid(pid, &status, WNOHANG)) == 0)
        usleep(10000);
    if (done != pid) {
        run.timedOut = true;
        // SIGKILL cannot be caught or ignored, so the blocking waitpid can collect the child and
        // leave no zombie.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    run.seconds = elapsedMs() / 1000.0;
    close(outFd);
    return run;
}
