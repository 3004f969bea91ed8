#include "data/progress_export.h"

#include <string_view>

#include "core/log.h"
#include "data/daily_backups.h"
#include "data/pending_save.h"
#include "data/saved_file.h"
#include "platform/utf.h"

namespace kmap {

namespace {

void appendField(std::string& out, std::string_view text) {
    const bool formula =
        !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    if (formula) {
        out += '\'';
    }
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    if (quoted) {
        out += '"';
    }
}

void appendRow(std::string& out, std::string_view key, std::string_view source,
               std::string_view category, std::string_view title, bool collected) {
    appendField(out, key);
    out += ',';
    out += source;
    out += ',';
    appendField(out, category);
    out += ',';
    appendField(out, title);
    out += collected ? ",yes\r\n" : ",no\r\n";
}

const char* sourceName(int32_t source) {
    return source == kSourceMapGenie ? "mapgenie" : "gamersky";
}

}  // namespace

std::string exportFileStem(int32_t slot, platform::CalendarDate date) {
    return "progress-slot" + std::to_string(slot) + "-" + dateText(date);
}

std::string exportCsv(const MarkerStore& store) {
    std::string out = "\xEF\xBB\xBF";
    out += kExportCsvHeader;
    out += "\r\n";
    KeySet written;
    for (const MarkerDatabase& db : store.databases) {
        for (const Marker& marker : db.markers) {
            const Category* category =
                marker.categoryIndex >= 0 &&
                        static_cast<size_t>(marker.categoryIndex) < db.categories.size()
                    ? &db.categories[static_cast<size_t>(marker.categoryIndex)]
                    : nullptr;
            const bool collected = store.progress.isCollected(marker.key);
            appendRow(out, marker.key, sourceName(db.source),
                      category != nullptr ? std::string_view(category->name) : std::string_view(),
                      marker.title, collected);
            if (collected) {
                written.insert(marker.key);
            }
        }
    }
    for (const std::string& key : store.progress.collected) {
        if (written.count(key) == 0) {
            appendRow(out, key, key.rfind("mg:", 0) == 0 ? "mapgenie" : "gamersky", "", "", true);
        }
    }
    return out;
}

ExportResult exportProgress(const MarkerStore& store, const std::filesystem::path& exportsFolder,
                            platform::CalendarDate date) {
    ExportResult result;
    result.stem = exportFileStem(store.progressSlot, date);
    const std::filesystem::path json = exportsFolder / (result.stem + ".json");
    const std::filesystem::path csv = exportsFolder / (result.stem + ".csv");
    for (const auto& [path, bytes] :
         {std::pair{json, store.progress.serialize()}, std::pair{csv, exportCsv(store)}}) {
        const platform::WriteResult write = saveWholeFile(path, bytes);
        if (!write) {
            logMessage("Export failed: %s (%s)", toNarrow(path.u16string()).c_str(),
                       writeErrorText(write.error));
            result.failedFile = path;
            result.error = write.error;
            return result;
        }
    }
    logMessage("Exported slot %d to %s and .csv", store.progressSlot,
               toNarrow(json.u16string()).c_str());
    result.written = true;
    return result;
}

}  // namespace kmap
