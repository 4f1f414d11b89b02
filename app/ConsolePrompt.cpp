#include "app/ConsolePrompt.h"

#include <cerrno>

#include <termios.h>
#include <unistd.h>

void WaitForEnterOrEscape()
{
    // A pipe, a file or a closed stdin can never deliver the key: don't wait.
    if (!isatty(STDIN_FILENO))
        return;

    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return;

    // One key at a time, no echo, and no CR/NL translation so that Enter
    // arrives as CR (13) whatever the terminal was set to.
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    for (;;) {
        unsigned char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) {
            if (c == 13 || c == 27)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // end of file or a read error
    }

    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
