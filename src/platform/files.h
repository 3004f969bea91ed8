#pragma once
// File and folder services. Paths are std::filesystem::path (wide on Windows); contents are
// bytes. Nothing here throws; failures are an empty optional or false. Any thread may call.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kmap::platform {

// Why a write failed, in the terms a player can act on.
enum class WriteError : uint8_t {
    None = 0,
    ReadOnly,  // the file (or the drive) is read-only
    DiskFull,  // no room left on the drive, or the user's quota is used up
    Held,      // another program holds the file open (an editor, a virus scanner, a sync tool)
    Denied,    // no permission for the file or its folder
    Other,     // anything else (a missing drive, an input/output error)
};

// The outcome of a write: converts to true when it succeeded.
struct [[nodiscard]] WriteResult {
    WriteError error = WriteError::None;
    explicit operator bool() const { return error == WriteError::None; }
};

// The reason behind a POSIX errno value, a Win32 error code (GetLastError) and a
// std::error_code (by its portable condition). Codes with no closer reason give Other.
WriteError writeErrorOfErrno(int code);
WriteError writeErrorOfWin32(uint32_t code);
WriteError writeErrorOf(const std::error_code& code);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// True when `path` is an existing file that the user has made read-only: on Windows one with
// the read-only attribute; elsewhere one without any write permission bit, or one this process
// may not write. False for a missing file.
bool isReadOnlyFile(const std::filesystem::path& path);

// Replaces the file with exactly `bytes`: a sibling temporary file is written, flushed to disk
// and renamed over the old one, so readers see either the old or the new complete content. The
// new file keeps the old one's permissions where the system has them. On any failure the old
// file is left untouched and the result says why; a read-only file (isReadOnlyFile), which the
// rename alone would otherwise replace, is refused with ReadOnly. On Windows a rename that
// another program's open handle blocks is tried again for about a third of a second before it
// counts as Held. The temporary file is named "<name>.tmp<process id>.<n>";
// removeStaleTemporaries clears the ones an interrupted write left.
WriteResult replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Appends `bytes` to the file, creating it when missing. ReadOnly for a read-only file.
WriteResult appendToFile(const std::filesystem::path& path, std::string_view bytes);

// The id of this process, as the temporary files of replaceFileAtomically carry it.
uint32_t currentProcessId();

// Whether a file name is the temporary file of an atomic replace: "<name>.tmp<digits>.<digits>"
// with a name that is not empty. The process id the name carries, when it is one.
std::optional<uint32_t> temporaryFileProcess(std::string_view fileName);

// Removes the temporary files that writes of other processes left in `folder` (a crash or a
// power cut between writing and renaming them): only files directly in the folder whose names
// are temporaryFileProcess names; those of this process (a write of it may be under way) are
// kept. The number removed.
size_t removeStaleTemporaries(const std::filesystem::path& folder);

// Renames (moves) a file, replacing the target if it exists.
[[nodiscard]] bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

bool isRegularFile(const std::filesystem::path& path);

// Deletes a file. False when it could not be deleted (a missing file included).
[[nodiscard]] bool removeFile(const std::filesystem::path& path);

// Entries (files and folders) directly inside `folder`, sorted by name; empty on failure.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder);

// Creates every missing folder above `path` (not `path` itself).
WriteResult createParentFolders(const std::filesystem::path& path);

}  // namespace kmap::platform
