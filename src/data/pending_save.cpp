#include "data/pending_save.h"

#include <algorithm>
#include <string>

#include "core/log.h"
#include "platform/clock.h"
#include "platform/utf.h"

namespace kmap {

namespace {

std::string narrowPath(const std::filesystem::path& path) {
    return toNarrow(path.u16string());
}

}  // namespace

const char* writeErrorText(platform::WriteError error) {
    switch (error) {
        case platform::WriteError::None:
            return "saved";
        case platform::WriteError::ReadOnly:
            return "read-only";
        case platform::WriteError::DiskFull:
            return "disk full";
        case platform::WriteError::Held:
            return "held by another program";
        case platform::WriteError::Denied:
            return "no permission";
        case platform::WriteError::Other:
            break;
    }
    return "could not be written";
}

PendingSave::PendingSave(const std::filesystem::path& file, Write write)
    : clock(platform::steadySeconds), file_(file), write_(std::move(write)) {}

platform::WriteResult PendingSave::saveNow() {
    const platform::WriteResult result = write_();
    record(result);
    return result;
}

void PendingSave::retryIfDue() {
    if (owed_ && clock() >= nextTry_) {
        (void)saveNow();
    }
}

void PendingSave::record(const platform::WriteResult& result) {
    if (result) {
        if (owed_) {
            logMessage("Saved again: %s", narrowPath(file_).c_str());
            notice_ = SaveNotice{file_, platform::WriteError::None};
        }
        owed_ = false;
        lastError_ = platform::WriteError::None;
        pause_ = kFirstPauseSeconds;
        return;
    }
    if (!owed_) {
        logMessage(
            "Not saved: %s (%s); the change is kept and saved again when the file can be written",
            narrowPath(file_).c_str(), writeErrorText(result.error));
        notice_ = SaveNotice{file_, result.error};
        pause_ = kFirstPauseSeconds;
    } else {
        pause_ = std::min(pause_ * 2.0, kLongestPauseSeconds);
    }
    owed_ = true;
    lastError_ = result.error;
    nextTry_ = clock() + pause_;
}

std::optional<SaveNotice> PendingSave::takeNotice() {
    std::optional<SaveNotice> notice = std::move(notice_);
    notice_.reset();
    return notice;
}

}  // namespace kmap
