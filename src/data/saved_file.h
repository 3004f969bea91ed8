#pragma once
// The one way the files the user keeps (settings, progress) are written: the folders above the
// file are created and the file is replaced atomically. Any thread may call; callers that may
// race hold their own lock.

#include <filesystem>
#include <string_view>

namespace kmap {

// True when the file now holds `bytes`. A file the user has made read-only is left as it is:
// false, with the log line of refusedAsReadOnly. Other failures log nothing.
[[nodiscard]] bool saveWholeFile(const std::filesystem::path& path, std::string_view bytes);

// True, with the log line "Not saved: <path> is read-only", when the user has made the file
// read-only; for a caller that must know before it touches anything else.
bool refusedAsReadOnly(const std::filesystem::path& path);

// Moves a file the plug-in could not use out of the way, keeping it for the user: renamed to
// "<name>.bad-YYYYMMDD-HHMMSS" (UTC; "-2", "-3" ... appended when that name exists, so an
// earlier one is never replaced). The new path, or empty when the rename failed. Logs nothing.
std::filesystem::path setFileAside(const std::filesystem::path& path);

}  // namespace kmap
