#pragma once
// File and folder services. Paths are std::filesystem::path (wide on Windows); contents are
// bytes. Nothing here throws; failures are an empty optional or false. Any thread may call.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmap::platform {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// True when `path` is an existing file that the user has made read-only: on Windows one with
// the read-only attribute; elsewhere one without any write permission bit, or one this process
// may not write. False for a missing file.
bool isReadOnlyFile(const std::filesystem::path& path);

// Replaces the file with exactly `bytes`: a sibling temporary file is written, flushed to disk
// and renamed over the old one, so readers see either the old or the new complete content. The
// new file keeps the old one's permissions where the system has them. Returns false (and leaves
// the old file untouched) on any failure, and for a read-only file (isReadOnlyFile), which the
// rename alone would otherwise replace.
[[nodiscard]] bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Appends `bytes` to the file, creating it when missing. False for a read-only file.
[[nodiscard]] bool appendToFile(const std::filesystem::path& path, std::string_view bytes);

// Renames (moves) a file, replacing the target if it exists.
[[nodiscard]] bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

bool isRegularFile(const std::filesystem::path& path);

// Deletes a file. False when it could not be deleted (a missing file included).
[[nodiscard]] bool removeFile(const std::filesystem::path& path);

// Entries (files and folders) directly inside `folder`, sorted by name; empty on failure.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder);

// Creates every missing folder above `path` (not `path` itself).
[[nodiscard]] bool createParentFolders(const std::filesystem::path& path);

}  // namespace kmap::platform
