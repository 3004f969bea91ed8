#include "core/host_module.h"

namespace kmap {

std::span<const char16_t* const> hostModuleNames() {
    static constexpr const char16_t* names[] = {u"ViceHook.dll", u"vicehook.dll"};
    return names;
}

}  // namespace kmap
