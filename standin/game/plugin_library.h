#pragma once

// Loading and unloading the plug-in library, as the host does in the game process.

#include <filesystem>
#include <string>

namespace kmap::standin {

// The operating system's loader (plugin_library_win.cpp, _posix.cpp): the module handle, or
// null with the loader's reason in `error`.
void* openLibrary(const std::filesystem::path& path, std::string& error);
void closeLibrary(void* handle);
// Whether the library file at `path` is still mapped in the process.
bool libraryStillMapped(const std::filesystem::path& path);

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library (its attach entry runs inside). False with the loader's reason.
    bool load(const std::filesystem::path& path, std::string& error);
    bool loaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }  // the loaded library's module handle, or null
    // Unloads it (its detach entry runs inside). Safe to call twice.
    void unload();
    // The last unload left the library mapped (it keeps itself loaded when a thread of its own
    // could not be stopped): loading the same file again would find that inert copy.
    bool stayedMapped() const { return stayedMapped_; }
    // Forgets the library without unloading it: it stays until the process ends, as a game
    // that quits leaves its plug-ins to the process exit.
    void release();

private:
    void* handle_ = nullptr;
    std::filesystem::path path_;
    bool stayedMapped_ = false;
};

}  // namespace kmap::standin
