#include "core/host_module.h"

namespace kmap {

std::span<const char16_t* const> hostModuleNames() {
    static constexpr const char16_t* names[] = {u"libViceHook.so"};
    return names;
}

}  // namespace kmap
