#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace kmap::platform {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

bool isReadOnlyFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The mode bits as well as access(): the superuser passes access() for any file, yet a file
    // without write bits was still made read-only on purpose.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

WriteResult replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // The rename needs only the folder's permission, so a read-only file is refused here.
    if (isReadOnlyFile(path)) {
        return {WriteError::ReadOnly};
    }
    struct stat old {};
    const bool hadFile = ::stat(path.c_str(), &old) == 0;
    // A unique sibling name per call, so two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {writeErrorOfErrno(errno)};
    }
    int error = 0;
    const auto step = [&error](bool ok) {
        if (!ok && error == 0) {
            error = errno != 0 ? errno : EIO;
        }
        return ok;
    };
    (void)(step(!hadFile || ::fchmod(fd, old.st_mode & 07777) == 0) && step(writeAll(fd, bytes)) &&
           step(::fsync(fd) == 0));
    (void)step(::close(fd) == 0);
    (void)(error == 0 && step(::rename(temp.c_str(), path.c_str()) == 0));
    if (error != 0) {
        ::unlink(temp.c_str());
        return {writeErrorOfErrno(error)};
    }
    // Make the rename itself durable.
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
    const int dirFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

WriteResult appendToFile(const std::filesystem::path& path, std::string_view bytes) {
    if (isReadOnlyFile(path)) {
        return {WriteError::ReadOnly};
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {writeErrorOfErrno(errno)};
    }
    const bool ok = writeAll(fd, bytes);
    const int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        return {writeErrorOfErrno(errno)};
    }
    return {ok ? WriteError::None : writeErrorOfErrno(error != 0 ? error : EIO)};
}

uint32_t currentProcessId() {
    return static_cast<uint32_t>(::getpid());
}

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace kmap::platform
