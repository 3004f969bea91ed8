#include "game/device_hooks.h"

namespace kmap::standin {

// Headless: there is no device to hook; the steps that use it say so when they run.
bool attachDeviceHooks(void*, std::string&) {
    return true;
}

bool loseDevice(std::string& error) {
    error = "no graphics device in a headless run";
    return false;
}

bool reportDpi(unsigned, std::string& error) {
    error = "no windows in a headless run";
    return false;
}

bool slowDraw(unsigned, std::string& error) {
    error = "no graphics device in a headless run";
    return false;
}

std::uint64_t deviceContextsCreated() {
    return 0;
}

bool attachPresentCounter(void*, std::string&) {
    return true;
}

void noteFrameShown(const void*, std::size_t) {}

bool presentCounterAttached() {
    return false;
}

ShownFrames framesShown() {
    return {};
}

}  // namespace kmap::standin
