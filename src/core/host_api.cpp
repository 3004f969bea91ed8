#include "core/host_api.h"

namespace kmap {

HostApi& hostApi() {
    static HostApi api;
    return api;
}

}  // namespace kmap
