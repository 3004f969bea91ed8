#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/utf.h"

namespace kmap::platform {

WriteError writeErrorOfErrno(int code) {
    switch (code) {
        case 0:
            return WriteError::None;
        case EROFS:
            return WriteError::ReadOnly;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
        case EFBIG:
            return WriteError::DiskFull;
        case EBUSY:
        case ETXTBSY:
            return WriteError::Held;
        case EACCES:
        case EPERM:
            return WriteError::Denied;
        default:
            return WriteError::Other;
    }
}

WriteError writeErrorOfWin32(uint32_t code) {
    // The codes of winerror.h, which portable code cannot include.
    constexpr uint32_t kAccessDenied = 5;
    constexpr uint32_t kWriteProtect = 19;
    constexpr uint32_t kSharingViolation = 32;
    constexpr uint32_t kLockViolation = 33;
    constexpr uint32_t kHandleDiskFull = 39;
    constexpr uint32_t kDiskFull = 112;
    constexpr uint32_t kUserMappedFile = 1224;
    constexpr uint32_t kDiskQuotaExceeded = 1295;
    switch (code) {
        case 0:
            return WriteError::None;
        case kWriteProtect:
            return WriteError::ReadOnly;
        case kHandleDiskFull:
        case kDiskFull:
        case kDiskQuotaExceeded:
            return WriteError::DiskFull;
        case kSharingViolation:
        case kLockViolation:
        case kUserMappedFile:
            return WriteError::Held;
        case kAccessDenied:
            return WriteError::Denied;
        default:
            return WriteError::Other;
    }
}

WriteError writeErrorOf(const std::error_code& code) {
    if (!code) {
        return WriteError::None;
    }
    const std::error_condition condition = code.default_error_condition();
    if (condition == std::errc::read_only_file_system) {
        return WriteError::ReadOnly;
    }
    if (condition == std::errc::no_space_on_device || condition == std::errc::file_too_large) {
        return WriteError::DiskFull;
    }
    if (condition == std::errc::device_or_resource_busy || condition == std::errc::text_file_busy) {
        return WriteError::Held;
    }
    if (condition == std::errc::permission_denied ||
        condition == std::errc::operation_not_permitted) {
        return WriteError::Denied;
    }
    return WriteError::Other;
}

std::optional<uint32_t> temporaryFileProcess(std::string_view fileName) {
    // "<name>.tmp<pid>.<n>": read from the end, so a name holding ".tmp" itself still parses.
    const size_t lastDot = fileName.rfind('.');
    if (lastDot == std::string_view::npos || lastDot + 1 == fileName.size()) {
        return std::nullopt;
    }
    const auto allDigits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!allDigits(fileName.substr(lastDot + 1))) {
        return std::nullopt;
    }
    const std::string_view head = fileName.substr(0, lastDot);
    const size_t tmp = head.rfind(".tmp");
    if (tmp == std::string_view::npos || tmp == 0) {
        return std::nullopt;
    }
    const std::string_view pid = head.substr(tmp + 4);
    if (!allDigits(pid) || pid.size() > 10) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : pid) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

size_t removeStaleTemporaries(const std::filesystem::path& folder) {
    const uint32_t self = currentProcessId();
    size_t removed = 0;
    for (const std::filesystem::path& entry : listFolder(folder)) {
        const std::optional<uint32_t> owner =
            temporaryFileProcess(toNarrow(entry.filename().u16string()));
        if (owner && *owner != self && isRegularFile(entry) && removeFile(entry)) {
            ++removed;
        }
    }
    return removed;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool removeFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::remove(path, ec) && !ec;
}

std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        return entries;
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            break;
        }
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

WriteResult createParentFolders(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) {
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        return {writeErrorOf(ec)};
    }
    if (!std::filesystem::is_directory(parent, ec)) {
        return {WriteError::Other};
    }
    return {};
}

}  // namespace kmap::platform
