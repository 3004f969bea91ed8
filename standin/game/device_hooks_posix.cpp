#include "device_hooks.h"

namespace kmap::standin {

bool attachDeviceHooks(void*, std::string& error) {
    error = "no graphics device in a headless run";
    return false;
}

bool loseDevice(std::string& error) {
    error = "no graphics device in a headless run";
    return false;
}

bool reportDpi(unsigned, std::string& error) {
    error = "no windows in a headless run";
    return false;
}

std::uint64_t deviceContextsCreated() {
    return 0;
}

}  // namespace kmap::standin
