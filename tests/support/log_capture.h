#pragma once
// Captures the plug-in's log lines: installs hostApi().logLine while alive and puts back what
// was there. Lines may come from any thread (the overlay and script threads log too).

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kmap::test {

class LogCapture {
public:
    enum class Keep { lines, nothing };

    explicit LogCapture(Keep keep = Keep::lines);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines as the host got them ("[KarvonaMap] ..."): a copy, other threads may log on.
    std::vector<std::string> lines() const;
    // The same lines without the plug-in's prefix.
    std::vector<std::string> messages() const;
    size_t countContaining(std::string_view text) const;
    bool contains(std::string_view text) const { return countContaining(text) != 0; }
    void clear();

    // Runs before each line is kept; what it throws reaches the plug-in, as from a failing
    // host. Set it before the plug-in logs from another thread.
    std::function<void(const char* line)> onLine;

private:
    static void record(const char* line);

    Keep keep_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    LogCapture* previous_;
    void (*previousEntry_)(const char*);
};

}  // namespace kmap::test
