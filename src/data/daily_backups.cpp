#include "data/daily_backups.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/log.h"
#include "data/saved_file.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

namespace {

bool isRealDay(platform::CalendarDate date) {
    const std::chrono::year_month_day day{std::chrono::year(date.year),
                                          std::chrono::month(static_cast<unsigned>(date.month)),
                                          std::chrono::day(static_cast<unsigned>(date.day))};
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.day >= 1 && day.ok();
}

// The decimal number the text spells, or -1 when it holds anything but digits.
int readDigits(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string narrowPath(const std::filesystem::path& path) {
    return toNarrow(path.u16string());
}

}  // namespace

std::string dateText(platform::CalendarDate date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(date.year),
                  static_cast<int>(date.month), static_cast<int>(date.day));
    return buffer;
}

void DailyBackups::keepFor(const std::filesystem::path& newFolder, std::string newStem,
                           std::string newExtension) {
    folder = newFolder;
    stem = std::move(newStem);
    extension = std::move(newExtension);
    handledDay_.reset();
}

std::string DailyBackups::fileName(platform::CalendarDate date) const {
    return stem + "-" + dateText(date) + extension;
}

std::optional<platform::CalendarDate> DailyBackups::dateOf(std::string_view name) const {
    constexpr size_t kDateLength = 10;  // YYYY-MM-DD
    if (name.size() != stem.size() + 1 + kDateLength + extension.size() ||
        name.substr(0, stem.size()) != stem || name[stem.size()] != '-' ||
        name.substr(name.size() - extension.size()) != extension) {
        return std::nullopt;
    }
    const std::string_view date = name.substr(stem.size() + 1, kDateLength);
    if (date[4] != '-' || date[7] != '-') {
        return std::nullopt;
    }
    const platform::CalendarDate day{readDigits(date.substr(0, 4)), readDigits(date.substr(5, 2)),
                                     readDigits(date.substr(8, 2))};
    if (!isRealDay(day)) {
        return std::nullopt;
    }
    return day;
}

std::vector<DailyBackup> DailyBackups::list() const {
    std::vector<DailyBackup> found;
    if (!active()) {
        return found;
    }
    for (const std::filesystem::path& entry : platform::listFolder(folder)) {
        const auto date = dateOf(narrowPath(entry.filename()));
        if (date && platform::isRegularFile(entry)) {
            found.push_back({*date, entry});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const DailyBackup& a, const DailyBackup& b) { return a.date > b.date; });
    return found;
}

void DailyBackups::beforeChange(const std::filesystem::path& file, BackupCheck check) {
    if (!active()) {
        return;
    }
    // Each change is a chance for an owed copy too, for files whose owner runs no timed tries.
    copySave.retryIfDue();
    const platform::CalendarDate day = today();
    if (!isRealDay(day) || handledDay_ == day) {
        return;
    }
    std::vector<DailyBackup> present = list();
    if (!present.empty() && present.front().date >= day) {
        handledDay_ = day;
        if (present.front().date > day) {
            logMessage("Backups paused: %s is dated after today",
                       narrowPath(present.front().file).c_str());
        }
        return;
    }
    handledDay_ = day;
    const std::optional<std::string> bytes = platform::readWholeFile(file);
    if (!bytes || !check(*bytes)) {
        return;
    }
    // A copy of an earlier day still owed is written first; should it fail again, today's
    // copy, the newer one, takes its place.
    if (copySave.owed()) {
        (void)copySave.saveNow();
    }
    owedFile_ = folder / fileName(day);
    owedBytes_ = *bytes;
    copyOwed_ = true;
    copySave.record(writeOwedCopy());
}

platform::WriteResult DailyBackups::writeOwedCopy() {
    if (!copyOwed_) {
        return {};
    }
    platform::WriteResult result = platform::createParentFolders(owedFile_);
    if (result) {
        result = platform::replaceFileAtomically(owedFile_, owedBytes_);
    }
    if (!result) {
        return result;
    }
    copyOwed_ = false;
    owedBytes_.clear();
    const std::vector<DailyBackup> present = list();
    for (size_t i = kKept; i < present.size(); ++i) {
        (void)platform::removeFile(present[i].file);
    }
    return result;
}

std::optional<UsableBackup> DailyBackups::newestUsable(BackupCheck check) const {
    for (const DailyBackup& backup : list()) {
        std::optional<std::string> bytes = platform::readWholeFile(backup.file);
        if (bytes && check(*bytes)) {
            return UsableBackup{backup.date, backup.file, std::move(*bytes)};
        }
    }
    return std::nullopt;
}

bool putBackInPlace(const std::filesystem::path& file, std::string_view bytes, const char* what,
                    const char* reason, platform::CalendarDate day) {
    const std::string dayText = dateText(day);
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    if (existed && platform::isReadOnlyFile(file)) {
        logMessage("%s %s; restored the backup of %s, the file stays as it is", what, reason,
                   dayText.c_str());
        return false;
    }
    std::filesystem::path keptAs;
    if (existed) {
        keptAs = setFileAside(file);
        if (keptAs.empty()) {
            logMessage("%s %s; restored the backup of %s, the file stays as it is", what, reason,
                       dayText.c_str());
            return false;
        }
    }
    (void)saveWholeFile(file, bytes);
    if (existed) {
        logMessage("%s %s; restored the backup of %s and kept the file as %s", what, reason,
                   dayText.c_str(), narrowPath(keptAs).c_str());
    } else {
        logMessage("%s %s; restored the backup of %s", what, reason, dayText.c_str());
    }
    return true;
}

}  // namespace kmap
