// Where every console line of the game and its layers goes. By default the
// lines are written to standard output through stdio, byte for byte and in
// the order printf would write them; a tool or a test installs its own sink
// (a LogCapture) to collect or drop them instead of redirecting the process's
// standard output.
#pragma once

#include <cstddef>
#include <string>

// Receives each piece of text the layers print, as it is printed.
using LogSinkFunction = void (*)(const char* text, size_t size, void* context);

// Formats like printf and hands the text to the current sink.
void logPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hands `text` to the current sink unchanged.
void logWrite(const std::string& text);

// Installs `sink` (nullptr: standard output again) with its context.
void setLogSink(LogSinkFunction sink, void* context);

// Collects everything printed while it lives instead of printing it, then
// puts back the sink that was there before. Nested captures stack.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Puts back the previous sink (once) and returns what was collected.
    std::string stop();

    std::string text;
    // When true the text is dropped, not kept (for callers that only need
    // the console kept quiet); only its line ends are counted.
    bool discard = false;
    long long droppedLines = 0;

private:
    LogSinkFunction previousSink = nullptr;
    void* previousContext = nullptr;
    bool active = false;
};
