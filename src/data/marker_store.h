#pragma once
// Both sources' markers side by side with the collection progress and an index from marker key
// to marker. The sources are never merged: with the data source Both every walk takes the
// Gamersky database first, then the MapGenie one. Owned by the overlay state; every call is
// made on the overlay thread (only the progress file write takes ProgressStore::saveMutex).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/category_rules.h"
#include "data/marker_database.h"
#include "data/pending_save.h"
#include "data/progress_store.h"
#include "data/settings.h"

namespace kmap {

// One row of MarkerStore::nearbyUncollected. The pointers stay valid while the store is not
// loaded again.
struct NearbyMarker {
    std::string key;
    double wx = 0.0;
    double wy = 0.0;
    double distance = 0.0;  // metres
    const Category* category = nullptr;
    const Group* group = nullptr;  // nullptr when the category's groupIndex is out of range
};

struct ProgressCounts {
    int32_t collected = 0;
    int32_t total = 0;
};

inline constexpr int32_t kProgressSlots = 4;

// The progress file of a slot: "progress.json" for slot 1 (the file of every earlier version),
// "progress-N.json" for slots 2..4. A slot out of range is taken as 1.
std::string progressFileName(int32_t slot);

// What switching the progress slot did.
struct SlotSwitch {
    bool switched = false;    // false: the current slot's changes could not be saved, no switch
    bool unreadable = false;  // the new slot's file exists but gave nothing (kept, set aside
                              // before its first save); the slot starts empty
};

struct MarkerStore {
    std::array<MarkerDatabase, 2> databases;  // index 0 Gamersky, 1 MapGenie
    ProgressStore progress;
    // The save policy of progress.json: each change saves at once, a failed save is owed and
    // tried again (the overlay's frame calls retryIfDue), and the player is told.
    PendingSave progressSave;
    std::unordered_map<std::string, MarkerRef> keyIndex;  // empty until first needed
    int32_t progressSlot = 1;                             // the slot progress.path belongs to

    MarkerStore();

    // Sets the progress path to folder/progressFileName(progressSlot) and its backups to
    // folder/"backups" (progress.backups.enabled is left as the caller set it) and reads it,
    // restoring the newest usable backup when the file gives no list
    // (ProgressStore::loadOrRestore); then loads folder/"data"/"gamersky.json" and
    // folder/"data"/"mapgenie.json". True when at least one data file loaded.
    bool loadAll(const std::filesystem::path& folder);

    // Points the progress store at the slot's file and its own daily backups
    // ("backups/progress-N-YYYY-MM-DD.json" for slots 2..4), without reading anything.
    void bindProgressSlot(const std::filesystem::path& folder, int32_t slot);

    // Writes the current slot's owed save first (progressSave; when it fails again nothing else
    // happens, so no change of a slot is ever dropped or written into another slot's file), then
    // reads the slot's file as loadAll does (an unreadable one is never overwritten: ProgressStore
    // sets it aside before the first save) and recounts every category. Overlay thread.
    SlotSwitch switchProgressSlot(const std::filesystem::path& folder, int32_t slot);

    // Sets every category's collected count from the set (after the set was replaced).
    void recountCollected();

    // Adds every key to the set (union: nothing is removed), known to the loaded data or not,
    // keeping the category counts; does not save (the caller saves through saveProgress). The
    // number of keys newly added.
    int32_t mergeCollected(const std::vector<std::string>& keys);

    // Clears every MapGenie local text, then applies dataFolder/("markers." + code + ".json").
    // False, without a message, when the code is empty, is not a plain language code (letters,
    // digits, '-' and '_' only) or names no file; logs "Failed to parse JSON: markers.%s.json"
    // when the file is not a JSON object. True when a text file was applied.
    bool applyMarkerTexts(const std::filesystem::path& dataFolder, std::string_view code);
    // The parser behind it, for text already in memory (local texts are not cleared first).
    bool applyMarkerTextsFrom(std::string_view text);
    void clearMarkerTexts();

    // nullptr when the index is negative or past the end.
    const Marker* marker(MarkerRef ref) const;
    // nullptr when the marker or its categoryIndex is out of range.
    const Category* categoryOf(MarkerRef ref) const;

    MarkerDatabase& databaseOf(int32_t source) { return databases[source == kSourceMapGenie]; }
    const MarkerDatabase& databaseOf(int32_t source) const {
        return databases[source == kSourceMapGenie];
    }

    // Fills keyIndex when it is empty (Gamersky first; the first marker of a key wins).
    void buildKeyIndex();

    // Flips the marker's collected state, keeps its category's count, and saves at once (a
    // failed save is kept owed by progressSave). The new state; false also when the reference
    // names no marker (then nothing changes).
    bool toggleCollected(MarkerRef ref);

    // Marks the known, not yet collected keys collected; saves once when any was added and
    // `save` is set. The number of keys added. Keys of no loaded marker are ignored.
    int32_t markCollected(const std::vector<std::string>& keys, bool save);

    // The key of the nearest uncollected candidate within maxDistance (inclusive; on equal
    // distance the later candidate wins), or an empty text. *distance is written only when a
    // key is found.
    std::string nearestUncollected(const std::vector<std::string>& candidates, double x, double y,
                                   double maxDistance, double* distance = nullptr);

    // The same over several positions: the candidate nearest to any of them (later positions
    // win ties).
    std::string nearestUncollectedToAny(const std::vector<std::string>& candidates,
                                        const std::vector<std::pair<double, double>>& positions,
                                        double maxDistance, double* distance = nullptr);

    // Uncollected markers of visible categories within `radius` of (x, y) in the sources that
    // `source` takes, nearest first (equal distances by key), at most maxCount rows.
    void nearbyUncollected(DataSource source, double x, double y, double radius, int32_t maxCount,
                           std::vector<NearbyMarker>& out) const;

    // Sums of the categories' counts over the sources that `source` takes; markers without a
    // category count in neither number.
    ProgressCounts progressCounts(DataSource source) const;

    // Writes the progress file now, under its save mutex, through progressSave (a failure is
    // owed and retried): for a caller that marked a batch without saving. Success when the file
    // holds the set, else why it does not.
    platform::WriteResult saveProgress();

    MarkerStore(const MarkerStore&) = delete;
    MarkerStore& operator=(const MarkerStore&) = delete;

private:
    Category* categoryOfMarker(const Marker& marker);
    // One more collected marker in the category of `ref`'s marker.
    void countCollected(MarkerRef ref);
};

}  // namespace kmap
