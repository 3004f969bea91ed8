#include "game/composition.h"

namespace kmap::standin {

// Headless: the plug-in has no graphics device, so there is nothing to stand in for.
bool attachComposition(void*, std::string&) {
    return true;
}

void removeCompositionDevices() {}

CompositionObjects compositionObjects() {
    return {};
}

}  // namespace kmap::standin
