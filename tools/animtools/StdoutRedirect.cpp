/*
 * Both ends flush stdio before touching descriptor 1, so buffered text goes where it was printed;
 * the constructor keeps a duplicate of the old descriptor and the destructor puts it back.
 */
#include "tools/animtools/StdoutRedirect.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

StdoutRedirect::StdoutRedirect(int into)
{
    fflush(stdout);
    const int target = into >= 0 ? into : open("/dev/null", O_WRONLY);
    if (target < 0)
        return;
    saved = dup(STDOUT_FILENO);
    if (saved >= 0 && dup2(target, STDOUT_FILENO) < 0) {
        close(saved);
        saved = -1;
    }
    if (into < 0)
        close(target);
}

StdoutRedirect::~StdoutRedirect()
{
    fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
}

bool StdoutRedirect::Redirected() const
{
    return saved >= 0;
}
