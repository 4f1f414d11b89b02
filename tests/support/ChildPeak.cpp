// quib_child_peak PEAK_FILE PROGRAM [ARGUMENTS...]
//
// Runs PROGRAM and writes its peak resident memory (ru_maxrss, in KiB) into
// PEAK_FILE; exits with the program's exit status (127 when it could not be
// started, 128 + the signal when one ended it). A child forked straight from
// a test starts as a copy of the test process, and exec keeps that copy's
// resident size as the child's peak; forked from this small program instead,
// the program's peak is its own. Built without the sanitizers, so that it
// stays small in every build.
#include <cerrno>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: quib_child_peak PEAK_FILE PROGRAM [ARGUMENTS...]\n");
        return 127;
    }
    const pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return 127;
    FILE* peak = fopen(argv[1], "w");
    if (peak != nullptr) {
        fprintf(peak, "%ld\n", usage.ru_maxrss);
        fclose(peak);
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
