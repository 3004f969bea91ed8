#pragma once
// Exports of one progress slot for the player to take elsewhere: the progress file's own bytes
// (another copy of the plug-in reads them as they are) and a CSV table a spreadsheet opens.
// Plain functions over the store; overlay thread (they read the store).

#include <filesystem>
#include <string>

#include "data/marker_store.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace kmap {

// The CSV's first line, also what an import recognises the table by.
inline constexpr const char* kExportCsvHeader = "key,source,category,title,collected";

// The name both export files share: "progress-slotN-YYYY-MM-DD".
std::string exportFileStem(int32_t slot, platform::CalendarDate date);

// The table: a UTF-8 byte-order mark (so a spreadsheet takes the Chinese titles as UTF-8), the
// header, then one CRLF line per loaded marker (Gamersky first, in list order) with "yes" or
// "no", then one line for each collected key that no loaded marker has (its source from the
// prefix, no category or title). Fields are quoted where they hold a comma, quote or line
// break; a text field beginning with = + - or @ gets a leading apostrophe so a spreadsheet
// shows it instead of running it as a formula.
std::string exportCsv(const MarkerStore& store);

struct ExportResult {
    bool written = false;
    std::string stem;                  // the files' common name
    std::filesystem::path failedFile;  // when not written: the file that could not be
    platform::WriteError error = platform::WriteError::None;  // and why
};

// Writes exportsFolder/<stem>.json and <stem>.csv (each replaced atomically, the folder made
// when missing); a second export the same day replaces the first. Logs "Exported slot N to
// <folder>/<stem>.json and .csv", or "Export failed: <path> (<reason>)". A one-off write the
// player repeats with a click: it is not retried.
ExportResult exportProgress(const MarkerStore& store, const std::filesystem::path& exportsFolder,
                            platform::CalendarDate date);

}  // namespace kmap
