#pragma once
// The plug-in's two text outputs. Both may be called from the script thread and the overlay
// thread; they keep their buffer on the stack and take no lock.

namespace kmap {

// printf-style line with the prefix "[KarvonaMap] ", at most 1023 bytes in all (longer text is
// cut), passed to the host's logLine, or else written with a line end to the debugger output.
void logMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Host notification (when the host offers one) that is also logged. `text` is UTF-8.
void notify(const char* text);

// From an unload on nothing of the plug-in calls the host: the log goes to the debugger output
// and notifications are only logged. Attach turns the host back on.
void detachLogFromHost();
void attachLogToHost();

}  // namespace kmap
