// The shared object's loader entry: a constructor and a destructor doing what DllMain does on
// Windows. The module handle is the object's load address (what dladdr accepts). A destructor
// runs both on dlclose and at process exit; it cannot tell them apart, so it is treated as an
// unload, which is the case the stand-in exercises.
#include "core/plugin.h"
#include "plugin/script_main.h"
#include "platform/module.h"

namespace {

__attribute__((constructor)) void attachPlugin() {
    kmap::processAttach(
        kmap::platform::moduleContaining(reinterpret_cast<const void*>(&attachPlugin)),
        kmap::scriptMain);
}

__attribute__((destructor)) void detachPlugin() {
    kmap::processDetach(true);
}

}  // namespace
