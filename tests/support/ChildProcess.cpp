/*
 * Starts child processes with fork and exec, gathers what they print and reaps them for exit
 * status and resource use. The game goes through spawnGame, which returns the reading end of a
 * pipe or a pty; runGame then polls it, types keys, and waits for the exit under one shared
 * deadline. runProgram has a fork of its own and blocks until the output ends, with no time limit.
 * Output is read before the child is waited for, because a child facing a full pipe would stall
 * and never exit.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Splits at the first '=', so a value may contain more of them: "A=b=c" sets A to "b=c", "A=" sets
// it to an empty string and "A" removes it. Entries apply in order, so the last one for a name
// wins.
void applyEnvironment(const std::vector<std::string>& env)
{
    for (const std::string& entry : env) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
}

// Having keys to type is what selects the pty. Options not set here keep their defaults, so
// standard error then goes to the pty too.
GameRun runGame(const std::string& workdir, const std::vector<std::string>& env,
                const std::string& ptyKeys, int timeoutMs)
{
    GameRunOptions options;
    options.workdir = workdir;
    options.env = env;
    options.pty = !ptyKeys.empty();
    options.keys = ptyKeys;
    options.timeoutMs = timeoutMs;
    return runGame(options);
}

namespace {

// The terminal behind a pty master reads single keys (canonical mode off): the
// game has left line editing and echo behind and waits for a key.
bool singleKeyMode(int master)
{
    termios mode{};
    return tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
}

} // namespace

int spawnGame(const std::string& workdir, const std::vector<std::string>& env, bool pty,
              bool stderrToPty, int& outFd, const std::vector<std::string>& command)
{
    // The argument vector is made before the fork: the child only execs.
    std::vector<std::string> args = command;
    if (args.empty())
        args.push_back(QUIB_GAME_BINARY);
    // The pointers lead into the strings of args, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    outFd = -1;
    pid_t pid = -1;
    // Nothing buffered here may be written twice, once by the child.
    fflush(stdout);
    fflush(stderr);

    if (pty) {
        // forkpty puts the pty on all three standard streams of the child, so the test's standard
        // error is duplicated beforehand to give the child a way back to it. Parent and child each
        // close their copy below.
        const int testStderr = stderrToPty ? -1 : dup(STDERR_FILENO);
        int master = -1;
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0 && testStderr >= 0)
            dup2(testStderr, STDERR_FILENO);
        if (testStderr >= 0)
            close(testStderr);
        if (pid > 0)
            outFd = master;
    } else {
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            close(STDIN_FILENO);
        } else {
            // While the parent held this write end open, reading would never reach end of file,
            // even after the child's exit.
            close(fds[1]);
            if (pid > 0)
                outFd = fds[0];
            else
                close(fds[0]);
        }
    }

    // Status 126 means the folder could not be entered and 127 that the program could not be
    // started. _exit skips the exit handlers and stdio buffers inherited from the test process.
    if (pid == 0) {
        if (chdir(workdir.c_str()) != 0)
            _exit(126);
        applyEnvironment(env);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid < 0 ? -1 : pid;
}

GameRun runGame(const GameRunOptions& options)
{
    GameRun run;
    const bool usePty = options.pty;
    int outFd = -1;
    const pid_t pid = spawnGame(options.workdir, options.env, usePty, options.stderrToPty, outFd);
    if (pid < 0)
        return run;

    const auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    const std::string& keys = options.keys;
    const auto keyPause = std::chrono::milliseconds(options.keyPauseMs);
    size_t keysSent = 0;
    bool promptSeen = false;
    auto lastKey = start;
    bool eof = false;
    while (!eof && elapsedMs() < options.timeoutMs) {
        pollfd pfd{outFd, POLLIN, 0};
        // The wait is capped at 50 ms so that the deadline and the key timing are still looked at
        // while the game prints nothing.
        const int ready = poll(&pfd, 1, 50);
        if (ready > 0) {
            char buf[4096];
            const ssize_t n = read(outFd, buf, sizeof buf);
            if (n > 0)
                run.output.append(buf, static_cast<size_t>(n));
            else
                eof = true; // pipe closed, or EIO once the pty's child is gone
        }
        // The whole output is searched because the prompt may arrive split over two reads.
        // Restarting lastKey here makes the first key wait a full pause too.
        if (usePty && !promptSeen &&
            run.output.find("Press Enter or Escape to exit") != std::string::npos &&
            singleKeyMode(outFd)) {
            promptSeen = true;
            lastKey = std::chrono::steady_clock::now();
        }
        if (usePty && !eof && promptSeen && keysSent < keys.size() &&
            std::chrono::steady_clock::now() - lastKey > keyPause) {
            if (options.beforeKey)
                options.beforeKey(pid, keysSent);
            const ssize_t w = write(outFd, &keys[keysSent], 1);
            (void)w;
            // Counts the attempt, whether or not the write succeeded, so a key is not typed twice.
            keysSent++;
            lastKey = std::chrono::steady_clock::now();
        }
    }
    run.keysTyped = keysSent;

    int status = 0;
    rusage usage{};
    pid_t done = 0;
    // Polling without blocking keeps the wait under the same deadline as the reading. A child may
    // close its output and still run on.
    while (elapsedMs() < options.timeoutMs && (done = wait4(pid, &status, WNOHANG, &usage)) == 0)
        usleep(10000);
    // After a kill the blocking wait4 reaps the child and still yields its CPU time. exitStatus
    // keeps its -1 here, as it does for a child ended by a signal.
    if (done != pid) {
        run.timedOut = true;
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    } else if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    run.seconds = elapsedMs() / 1000.0;
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    close(outFd);
    return run;
}

ProgramRun runProgram(const std::string& dir, const std::vector<std::string>& command,
                      size_t keepOut)
{
    ProgramRun run;
    if (command.empty())
        return run;
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls, the test process may have threads. The
    // program runs under quib_child_peak, which reports its peak memory.
    const std::string errFile = dir + "/.program-stderr";
    const std::string peakFile = dir + "/.program-peak";
    std::vector<std::string> line = {QUIB_CHILD_PEAK_BINARY, peakFile};
    line.insert(line.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (const std::string& arg : line)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the started program. The copy dup2 makes on
    // standard output does not inherit the flag, so that one survives the exec.
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        close(out[1]);
        // Standard error goes to a file, so one blocking loop on a single pipe is enough and
        // neither stream can stall the other.
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
            close(err);
        }
        if (chdir(dir.c_str()) == 0)
            execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const size_t size = static_cast<size_t>(got);
        run.outBytes += size;
        // Reading goes on past the limit so the child can finish. With keepOut 100 and 80 bytes
        // held, a read of 50 adds 20 to out and all 50 to outBytes.
        if (run.out.size() < keepOut)
            run.out.append(buffer, std::min(size, keepOut - run.out.size()));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // quib_child_peak reports a signal as 128 plus its number, so 139 (signal 11) becomes -1,
    // while 127 for a program that could not be started is kept.
    run.status = WIFEXITED(status) && WEXITSTATUS(status) < 128 ? WEXITSTATUS(status) : -1;
    run.peakKb = atol(readFile(peakFile).c_str());
    run.err = readFile(errFile);
    unlink(errFile.c_str());
    unlink(peakFile.c_str());
    return run;
}

double processCpuSeconds(int pid)
{
    // Fields 14 and 15 of /proc/PID/stat, in clock ticks; the command name in
    // field 2 may hold blanks, so counting starts after its closing ')'.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself contain ')', so the last one in the line is taken.
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos)
        return -1.0;
    std::istringstream fields(stat.substr(paren + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The first word after the name is field 3, the process state, hence the start at 3.
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15)
            stime = std::stoull(field);
    }
    // Dividing by the ticks per second gives seconds: at 100 a second, 250 ticks are 2.5.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
