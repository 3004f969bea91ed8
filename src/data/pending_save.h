#pragma once
// What happens when a file the player's changes go to cannot be written (settings, progress, a
// backup): the change stays in memory, the save is owed and tried again with a growing pause
// (1 s, 2 s, 4 s ... at most 30 s) until it succeeds or the game ends, and the player is told
// once for each run of failures, with the reason, and once more when the file saved again.
//
// One instance per file, owned next to what it saves. The overlay thread makes every call;
// the write itself takes whatever lock its file needs.

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/files.h"

namespace kmap {

// What the player is to be told about one file.
struct SaveNotice {
    std::filesystem::path file;
    platform::WriteError error = platform::WriteError::None;  // None: the file saved again
};

class PendingSave {
public:
    using Write = std::function<platform::WriteResult()>;

    static constexpr double kFirstPauseSeconds = 1.0;
    static constexpr double kLongestPauseSeconds = 30.0;

    // `file` names the file in log lines and notices; it is read at each use, so the owner may
    // set its path later. `write` writes the current state of the whole file.
    PendingSave(const std::filesystem::path& file, Write write);
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;

    // Seconds on a steady clock; tests set their own.
    std::function<double()> clock;

    // Writes now, for a change just made. A failure leaves the save owed; the first failure of
    // a run logs "Not saved: <path> (<reason>); the change is kept and saved again when the file
    // can be written" and leaves a notice. The result of the write.
    platform::WriteResult saveNow();

    // The owed save is written again once its pause is over; nothing happens otherwise. When it
    // succeeds after failures, "Saved again: <path>" is logged and a notice left.
    void retryIfDue();

    // The same for a write the owner made itself (one that was part of another step).
    void record(const platform::WriteResult& result);

    bool owed() const { return owed_; }
    platform::WriteError lastError() const { return lastError_; }
    const std::filesystem::path& file() const { return file_; }

    // The notice left for the player, once; nothing when there is none.
    std::optional<SaveNotice> takeNotice();

private:
    const std::filesystem::path& file_;
    Write write_;
    bool owed_ = false;
    platform::WriteError lastError_ = platform::WriteError::None;
    double pause_ = kFirstPauseSeconds;
    double nextTry_ = 0.0;
    std::optional<SaveNotice> notice_;
};

// The reason as a log line says it: "read-only", "disk full", "held by another program", "no
// permission", "could not be written"; "saved" for None.
const char* writeErrorText(platform::WriteError error);

}  // namespace kmap
