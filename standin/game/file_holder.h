#pragma once

// Another program holding a file of the plug-in folder open, as an editor, a virus scanner or a
// sync tool does: on Windows the file is opened for reading without sharing writes or deletion,
// so that a rename over it (the plug-in's atomic save) fails while it is held. POSIX systems
// rename over open files, so the headless native run holds nothing.
//
// Thread use: the scenario runner's thread.

#include <filesystem>
#include <string>

namespace kmap::standin {

// Holds (`on`) or lets go of the file. False with the reason in `error` when the file cannot be
// opened, or when the system has no such hold (POSIX).
bool holdFile(const std::filesystem::path& file, bool on, std::string& error);

}  // namespace kmap::standin
