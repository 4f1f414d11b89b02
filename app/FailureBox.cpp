/*
 * Passes the object to the log sink as its context, so printed text reaches both standard output
 * and the string that show() displays.
 */
#include "app/FailureBox.h"

#include <cstdio>

#include <SDL.h>

#include "base/LogSink.h"

namespace {

// Standard output as the default sink writes it, and a copy.
void printAndKeep(const char* text, size_t size, void* context)
{
    fwrite(text, 1, size, stdout);
    static_cast<FailureBox*>(context)->text.append(text, size);
}

} // namespace

const char* const FailureBox::TITLE = "QuibOpenGL Game could not start";

FailureBox::FailureBox()
{
    setLogSink(printAndKeep, this);
}

FailureBox::~FailureBox()
{
    setLogSink(nullptr, nullptr);
}

bool FailureBox::show() const
{
    // SDL returns 0 on success and a negative value on failure.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, TITLE, text.c_str(), nullptr) == 0;
}
