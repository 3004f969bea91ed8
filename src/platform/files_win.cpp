#include <windows.h>

#include <atomic>

#include "platform/files.h"

namespace kmap::platform {

namespace {

bool writeAll(HANDLE file, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            CloseHandle(file);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, got);
    }
    CloseHandle(file);
    return content;
}

bool isReadOnlyFile(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

namespace {

// Renames `from` over `to`. Another program that has `to` open without sharing deletion (an
// editor or a virus scanner reading it, a tool watching the file) makes the rename fail for as
// long as it holds the file: that is tried again for about a third of a second before the
// save counts as failed. The Win32 error of the last try, 0 when the rename succeeded.
DWORD moveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    DWORD pause = 10;
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return 0;
        }
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                          error == ERROR_LOCK_VIOLATION;
        if (!held || attempt == 5) {
            return error;
        }
        Sleep(pause);
        pause *= 2;
    }
}

}  // namespace

WriteResult replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // Not every system refuses a rename over a read-only file, so it is refused here.
    if (isReadOnlyFile(path)) {
        return {WriteError::ReadOnly};
    }
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(counter++);
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {writeErrorOfWin32(GetLastError())};
    }
    DWORD error = 0;
    if (!writeAll(file, bytes) || !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    CloseHandle(file);
    if (error == 0) {
        error = moveOver(temp, path);
        // The file is not read-only (checked above), so a refusal of the rename that outlasted
        // the retries is another program holding the file.
        if (error == ERROR_ACCESS_DENIED) {
            error = ERROR_SHARING_VIOLATION;
        }
    }
    if (error != 0) {
        DeleteFileW(temp.c_str());
        return {writeErrorOfWin32(error)};
    }
    return {};
}

WriteResult appendToFile(const std::filesystem::path& path, std::string_view bytes) {
    if (isReadOnlyFile(path)) {
        return {WriteError::ReadOnly};
    }
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {writeErrorOfWin32(GetLastError())};
    }
    const bool ok = writeAll(file, bytes);
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(file);
    return {writeErrorOfWin32(ok ? 0 : (error != 0 ? error : ERROR_WRITE_FAULT))};
}

uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace kmap::platform
