#pragma once
// The one way the files the user keeps (settings, progress) are written: the folders above the
// file are created and the file is replaced atomically. Any thread may call; callers that may
// race hold their own lock.

#include <filesystem>
#include <string_view>

#include "platform/files.h"

namespace kmap {

// Success when the file now holds `bytes`; otherwise why it does not (a file the user has made
// read-only is left as it is: ReadOnly). Logs nothing: the caller's save policy (PendingSave)
// tells the player.
platform::WriteResult saveWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Moves a file the plug-in could not use out of the way, keeping it for the user: renamed to
// "<name>.bad-YYYYMMDD-HHMMSS" (UTC; "-2", "-3" ... appended when that name exists, so an
// earlier one is never replaced). The new path, or empty when the rename failed. Logs nothing.
std::filesystem::path setFileAside(const std::filesystem::path& path);

}  // namespace kmap
