#include "scratch_folder.h"

#include <atomic>
#include <random>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#define kmap_process_id _getpid
#else
#include <unistd.h>
#define kmap_process_id getpid
#endif

namespace kmap::test {
namespace {

#ifdef _WIN32
// Removes the folder of a "\\?\" path with everything in it; a linked folder goes as the link.
void removeLongTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = folder + L"\\" + name;
            const DWORD attributes = found.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                RemoveDirectoryW(child.c_str());
            } else {
                removeLongTree(child);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}
#endif

// Removes the folder with everything in it. On Windows a folder below a long path (the module
// tests make one) is only reachable in the "\\?\" form, which std::filesystem does not keep
// while it walks the tree.
void removeTree(const std::filesystem::path& folder) {
#ifdef _WIN32
    removeLongTree(L"\\\\?\\" + std::filesystem::absolute(folder).make_preferred().wstring());
#else
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
#endif
}

struct ProcessRoot {
    std::filesystem::path path;
    long owner = 0;

    ProcessRoot() : owner(static_cast<long>(kmap_process_id())) {
        // The process id alone repeats across runs (and across machines sharing a temporary
        // folder): a random part keeps a stale folder of an earlier process out of the way.
        const std::string random = std::to_string(std::random_device{}());
        path = std::filesystem::temp_directory_path() /
               ("kmap-tests-" + std::to_string(owner) + "-" + random);
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
    }
    ~ProcessRoot() {
        // A forked child that returns normally runs this too: only the owner removes the folder.
        if (static_cast<long>(kmap_process_id()) == owner) {
            removeTree(path);
        }
    }
};

std::string safeName(std::string_view name) {
    std::string out(name.empty() ? "scratch" : name);
    for (char& c : out) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain) {
            c = '_';
        }
    }
    return out;
}

}  // namespace

const std::filesystem::path& processScratchRoot() {
    static ProcessRoot root;
    return root.path;
}

std::filesystem::path freshScratchFolder(std::string_view name) {
    const std::filesystem::path folder = processScratchRoot() / safeName(name);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

ScratchFolder::ScratchFolder(std::string_view name) {
    static std::atomic<unsigned> counter{0};
    path_ = processScratchRoot() / (safeName(name) + "-" + std::to_string(counter++));
    reset();
}

ScratchFolder::~ScratchFolder() {
    removeTree(path_);
}

void ScratchFolder::reset() const {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
}

}  // namespace kmap::test
