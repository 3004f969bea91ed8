#pragma once
// Progress a player brings from elsewhere: files dropped into KarvonaMap/import/ are read off
// the frame's path by a worker thread and handed to the overlay thread as lists of marker keys,
// which it merges into the current slot.
//
// Three kinds of file are read: the progress file format ({"collected":[...]}), the export CSV
// (its header line names the "key" and "collected" columns; rows marked yes, 1, true or x are
// taken) and a plain list of marker keys, one a line (blank lines and lines starting with # are
// skipped). Anything else, and anything past the bounds below, is refused with a reason: a
// hostile file costs at most one bounded read.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kmap {

inline constexpr size_t kMaxImportFileBytes = 16u << 20;  // a CSV of every marker is about 5 MB
inline constexpr size_t kMaxImportKeys = 100000;          // twice the markers of both sources
inline constexpr size_t kMaxImportFiles = 32;             // files read by one import

// "gs:" or "mg:", an optional minus and 1 to 19 digits: the keys a marker can have.
bool isMarkerKey(std::string_view text);

struct ImportedKeys {
    bool ok = false;
    std::vector<std::string> keys;  // valid marker keys, duplicates possible
    std::string reason;             // why it was refused ("not a progress file ...")
};

// The parser behind the import, for text already in memory: never more than kMaxImportKeys
// keys, and it stops reading once that many are passed.
ImportedKeys parseImportText(std::string_view text);

struct ImportFile {
    std::filesystem::path path;
    std::string name;  // the file name, UTF-8
    ImportedKeys read;
};

// What the importer found: when `scanOnly`, the files waiting (their `read` is left empty),
// else every file read.
struct ImportBatch {
    bool scanOnly = false;
    std::vector<ImportFile> files;
};

// The regular files directly in `folder` (hidden ones, starting with '.', and the file
// manager's Thumbs.db and desktop.ini left out), sorted by name, at most kMaxImportFiles.
std::vector<std::filesystem::path> listImportFiles(const std::filesystem::path& folder);

// One file: refused without reading when larger than kMaxImportFileBytes.
ImportedKeys readImportFile(const std::filesystem::path& path);

// Moves an imported file into doneFolder (made when missing) under its own name, or with "-2",
// "-3" ... before its extension when that name is taken there, so an earlier import is never
// replaced. The new path, or empty when the move failed.
std::filesystem::path moveIntoDone(const std::filesystem::path& file,
                                   const std::filesystem::path& doneFolder);

// One background job at a time. start* are called by the overlay thread and return false
// while a job runs; take is the overlay thread's non-blocking poll. The worker touches only
// the files and its own result, handed over under a mutex. The destructor waits for a
// running job (bounded by the file limits above).
class ProgressImporter {
public:
    ProgressImporter() = default;
    ~ProgressImporter();
    ProgressImporter(const ProgressImporter&) = delete;
    ProgressImporter& operator=(const ProgressImporter&) = delete;

    bool startScan(const std::filesystem::path& folder) { return start(folder, true); }
    bool startRead(const std::filesystem::path& folder) { return start(folder, false); }
    bool busy() const { return thread_.joinable(); }

    // The finished job's batch, once; nothing while it runs or when none was started.
    std::optional<ImportBatch> take();

    // Waits for a running job and drops its batch: for the overlay thread's end, so that no job
    // outlives it (a join at module unload would wait under the loader's lock).
    void finish();

private:
    bool start(const std::filesystem::path& folder, bool scanOnly);

    std::thread thread_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    ImportBatch result_;
};

}  // namespace kmap
