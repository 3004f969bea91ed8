#include "log_capture.h"

#include "core/host_api.h"

namespace kmap::test {
namespace {

LogCapture* g_current = nullptr;
constexpr std::string_view kPrefix = "[KarvonaMap] ";

}  // namespace

LogCapture::LogCapture(Keep keep)
    : keep_(keep), previous_(g_current), previousEntry_(hostApi().logLine) {
    g_current = this;
    hostApi().logLine = &LogCapture::record;
}

LogCapture::~LogCapture() {
    hostApi().logLine = previousEntry_;
    g_current = previous_;
}

void LogCapture::record(const char* line) {
    LogCapture* self = g_current;
    if (self == nullptr) {
        return;
    }
    if (self->onLine) {
        self->onLine(line);
    }
    if (self->keep_ == Keep::lines) {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.emplace_back(line);
    }
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> out = lines();
    for (std::string& line : out) {
        if (std::string_view(line).substr(0, kPrefix.size()) == kPrefix) {
            line.erase(0, kPrefix.size());
        }
    }
    return out;
}

size_t LogCapture::countContaining(std::string_view text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (const std::string& line : lines_) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace kmap::test
