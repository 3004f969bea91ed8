#include "data/saved_file.h"

#include "core/log.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

bool refusedAsReadOnly(const std::filesystem::path& path) {
    if (!platform::isReadOnlyFile(path)) {
        return false;
    }
    logMessage("Not saved: %s is read-only", toNarrow(path.u16string()).c_str());
    return true;
}

bool saveWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    if (refusedAsReadOnly(path) || !platform::createParentFolders(path)) {
        return false;
    }
    return platform::replaceFileAtomically(path, bytes);
}

}  // namespace kmap
