#include "game/file_holder.h"

namespace kmap::standin {

bool holdFile(const std::filesystem::path&, bool, std::string& error) {
    error = "a file held open does not stop a rename here";
    return false;
}

}  // namespace kmap::standin
