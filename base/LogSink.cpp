/*
 * Passes console text through deliver to the installed sink, or to standard output when there is
 * none. The sink and its context are one shared pair without a lock. A LogCapture saves that pair,
 * installs itself and later puts the pair back, so nested captures must stop in reverse order.
 */
#include "base/LogSink.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The sink in use: nullptr means standard output.
LogSinkFunction currentSink = nullptr;
void* currentContext = nullptr;

void collect(const char* text, size_t size, void* context)
{
    LogCapture* capture = static_cast<LogCapture*>(context);
    if (!capture->discard) {
        capture->text.append(text, size);
        return;
    }
    for (size_t i = 0; i < size; i++)
        capture->droppedLines += text[i] == '\n';
}

void deliver(const char* text, size_t size)
{
    if (currentSink == nullptr)
        fwrite(text, 1, size, stdout);
    else
        currentSink(text, size, currentContext);
}

} // namespace

void logPrint(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // length leaves out the terminating zero: 511 characters still fit, 512 are formatted again
    // into 513 bytes.
    if (static_cast<size_t>(length) < sizeof small) {
        deliver(small, static_cast<size_t>(length));
    } else {
        std::vector<char> large(static_cast<size_t>(length) + 1);
        vsnprintf(large.data(), large.size(), format, again);
        deliver(large.data(), static_cast<size_t>(length));
    }
    va_end(again);
}

void logWrite(const std::string& text)
{
    deliver(text.data(), text.size());
}

void setLogSink(LogSinkFunction sink, void* context)
{
    currentSink = sink;
    currentContext = context;
}

LogCapture::LogCapture() : previousSink(currentSink), previousContext(currentContext), active(true)
{
    setLogSink(collect, this);
}

LogCapture::~LogCapture()
{
    stop();
}

std::string LogCapture::stop()
{
    // Only the first call restores the sink, so the destructor after an early stop() leaves a sink
    // installed since then in place.
    if (active) {
        setLogSink(previousSink, previousContext);
        active = false;
    }
    return text;
}
