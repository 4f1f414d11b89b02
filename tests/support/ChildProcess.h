// Child processes for the tests: the game or another program run to its end
// (or driven through a pseudo-terminal) with what it printed, its status,
// its memory and CPU time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Sets the "NAME=value" entries and unsets the "NAME" ones (in a child
// process, before it starts the game).
void applyEnvironment(const std::vector<std::string>& env);

// Starts the game binary (or `command`, program path first, when given) as
// a child process in `workdir`, with the `env` entries applied as
// applyEnvironment does. Its console is a pipe for
// standard output with standard input closed or, with `pty`, a
// pseudo-terminal for input and output (and for standard error too, unless
// stderrToPty is false). Returns the child's process id, -1 when it could not
// be started; outFd is the end the test reads the console from (and, for a
// pty, types into), which the caller closes.
int spawnGame(const std::string& workdir, const std::vector<std::string>& env, bool pty,
              bool stderrToPty, int& outFd, const std::vector<std::string>& command = {});

// Runs the game binary as a child process in `workdir` and collects what it
// prints. `env` entries "NAME=value" are set, "NAME" alone is unset. With
// ptyKeys empty, standard input is closed; otherwise the child gets a
// pseudo-terminal and the bytes are typed into it once it shows the prompt,
// one key at a time with a pause between them.
struct GameRun {
    std::string output;      // everything written to standard output (and the pty)
    int exitStatus = -1;     // exit code, or -1 when killed or not exited
    bool timedOut = false;   // the child had to be killed after timeoutMs
    double seconds = 0.0;    // wall time until the child ended
    double cpuSeconds = 0.0; // user + system CPU time of the child (from wait4)
    size_t keysTyped = 0;    // keys typed into the pty before its output ended
};
GameRun runGame(const std::string& workdir, const std::vector<std::string>& env,
                const std::string& ptyKeys = std::string(), int timeoutMs = 60000);

// The same with every knob. The console is a closed standard input and a pipe
// for standard output unless `pty` is set; then it is a pseudo-terminal and
// `keys` are typed into it after the prompt, `keyPauseMs` apart (the first one
// `keyPauseMs` after the prompt and after the game has switched the terminal
// to single keys, so nothing typed is echoed however slow the machine is).
// `beforeKey` runs just before each key is typed, with the child's process id
// and the key's index, while the child still waits at the prompt.
struct GameRunOptions {
    std::string workdir;
    std::vector<std::string> env;
    bool pty = false;
    std::string keys;
    int keyPauseMs = 300;
    // Only guards against a hang: a start-up on two loaded cores under the
    // sanitizers stays far inside it.
    int timeoutMs = 60000;
    // In the pty, the child's standard error goes to the pty as well; false
    // leaves it on the test's own standard error (output then holds standard
    // output alone, with the pty's CR LF line ends).
    bool stderrToPty = true;
    std::function<void(int pid, size_t key)> beforeKey;
};
GameRun runGame(const GameRunOptions& options);

// A program run to its end in `dir`: `command` is its path (looked up in
// PATH when it has no slash) and arguments. Standard output and standard
// error are collected apart, standard output up to `keepOut` bytes (all of
// it is counted); status is the exit code, -1 when it did not exit normally
// (or with a code of 128 or more). It is started through quib_child_peak, so
// peakKb is the program's own peak memory, not that of a copy of the test.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    size_t outBytes = 0; // bytes written to standard output, kept or not
    long peakKb = 0;     // the program's peak resident memory (ru_maxrss), in KiB
};
ProgramRun runProgram(const std::string& dir, const std::vector<std::string>& command,
                      size_t keepOut = static_cast<size_t>(-1));

// User + system CPU time a live (or not yet reaped) process has used so far.
double processCpuSeconds(int pid);
