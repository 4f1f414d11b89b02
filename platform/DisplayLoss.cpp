#include "platform/DisplayLoss.h"

#ifndef __EMSCRIPTEN__
#include <cstdio>

#include <X11/Xlib.h>
#include <unistd.h>
#endif

const char* const DisplayLoss::MESSAGE = "Lost the connection to the display.";

#ifndef __EMSCRIPTEN__

namespace {

// Xlib calls its I/O error handler once the connection is broken and ends
// the process when the handler returns. Its default handler calls exit(),
// whose handlers and global destructors go back into SDL and Xlib on the dead
// connection and wait there for replies that never come. So the process ends
// here, without running any of them, after the one line. The line is the
// process's last word, so it goes straight to standard output rather than
// through the log sink, where a tool's capture would swallow it.
[[noreturn]] void endProcess(int status)
{
    fputs(DisplayLoss::MESSAGE, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    _exit(status);
}

// The handler takes no argument of ours, so there is one per exit status.
int endWithSuccess(Display*)
{
    endProcess(0);
}

int endWithFailure(Display*)
{
    endProcess(1);
}

} // namespace

void DisplayLoss::endProcessOnLoss(int exitStatus)
{
    XSetIOErrorHandler(exitStatus == 0 ? endWithSuccess : endWithFailure);
}

#else

void DisplayLoss::endProcessOnLoss(int) {}

#endif
