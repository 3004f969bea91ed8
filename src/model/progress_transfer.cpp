#include "model/progress_transfer.h"

#include "core/log.h"
#include "data/progress_export.h"
#include "data/pending_save.h"
#include "data/progress_import.h"
#include "data/saved_file.h"
#include "i18n/format.h"
#include "platform/clock.h"
#include "platform/utf.h"
#include "model/save_notices.h"
#include "model/toast_message.h"

namespace kmap {

namespace {

constexpr double kSlotToastSeconds = 3.0;
constexpr double kTransferToastSeconds = 4.0;
constexpr size_t kToastUnits = 160;

std::filesystem::path importFolder(const OverlayModel& state) {
    return state.dataFolder / "import";
}

// Everything drawn from the collected set that is kept between frames.
void progressChanged(OverlayModel& state) {
    state.clusters.valid = false;
    state.route.planned = false;
    state.searchDirty = true;
}

// The set as it is now, kept before an import changes it.
bool backUpBeforeImport(const OverlayModel& state) {
    const ProgressStore& progress = state.markers.progress;
    const std::filesystem::path copy =
        state.dataFolder / "backups" / (progress.backups.stem + "-before-import.json");
    const platform::WriteResult write = saveWholeFile(copy, progress.serialize());
    if (write) {
        return true;
    }
    logMessage("Import: %s not written (%s); nothing imported", toNarrow(copy.u16string()).c_str(),
               writeErrorText(write.error));
    return false;
}

void mergeBatch(OverlayModel& state, ImportBatch& batch) {
    if (batch.files.empty()) {
        showToast(state, state.strings.translate("ui.import_no_files"), kTransferToastSeconds);
        return;
    }
    // The files were meant for the slot of the click: they stay for the player to import again.
    if (state.importSlot != state.markers.progressSlot) {
        logMessage("Import: the slot changed while the files were read; nothing imported");
        return;
    }
    std::string failedNames;
    int32_t added = 0;
    int32_t imported = 0;
    std::string importedName;
    bool backedUp = false;
    for (ImportFile& file : batch.files) {
        if (!file.read.ok) {
            logMessage("Import: %s not read (%s); left in import/", file.name.c_str(),
                       file.read.reason.c_str());
            failedNames += (failedNames.empty() ? "" : ", ") + file.name;
            continue;
        }
        if (!backedUp && !(backedUp = backUpBeforeImport(state))) {
            return;
        }
        const int32_t fileAdded = state.markers.mergeCollected(file.read.keys);
        logMessage("Import: +%d collected from %s (%llu keys)", fileAdded, file.name.c_str(),
                   static_cast<unsigned long long>(file.read.keys.size()));
        added += fileAdded;
        ++imported;
        importedName = file.name;
    }
    std::u16string text;
    if (imported > 0) {
        // A save that fails stays owed in the store's save policy, which tells the player and
        // tries again; the files stay in import/ until the merge is on disk (importing them
        // again adds nothing twice).
        if (added == 0 || state.markers.saveProgress()) {
            for (const ImportFile& file : batch.files) {
                if (file.read.ok && moveIntoDone(file.path, importFolder(state) / "done").empty()) {
                    logMessage("Import: %s could not be moved into import/done/",
                               file.name.c_str());
                }
            }
        }
        progressChanged(state);
        const StringTable& strings = state.strings;
        text =
            imported == 1
                ? formatWide(kToastUnits, strings.translate("import.toast"), added, importedName)
                : formatWide(kToastUnits, strings.translate("import.toast_files"), added, imported);
    }
    if (!failedNames.empty()) {
        if (!text.empty()) {
            text += u"  ·  ";
        }
        text += formatWide(kToastUnits, state.strings.translate("import.failed"), failedNames);
    }
    if (!text.empty()) {
        showToast(state, text, kTransferToastSeconds);
    }
}

}  // namespace

bool switchProgressSlot(OverlayModel& state, int32_t slot) {
    const int32_t from = state.markers.progressSlot;
    const SlotSwitch result = state.markers.switchProgressSlot(state.dataFolder, slot);
    const StringTable& strings = state.strings;
    if (!result.switched) {
        logMessage("Progress slot %d could not be saved; staying on it", from);
        showToast(state, formatWide(kToastUnits, strings.translate("slot.not_saved"), from),
                  kSlotToastSeconds);
        return false;
    }
    progressChanged(state);
    const int32_t count = static_cast<int32_t>(state.markers.progress.collected.size());
    logMessage("Progress slot %d: %s, %d collected", slot, progressFileName(slot).c_str(), count);
    if (state.markers.progress.restoredFrom) {
        state.restoredProgressDay = dateText(*state.markers.progress.restoredFrom);
    }
    showToast(state,
              result.unreadable
                  ? formatWide(kToastUnits, strings.translate("slot.unreadable"), slot)
                  : formatWide(kToastUnits, strings.translate("slot.toast"), slot, count),
              kSlotToastSeconds);
    return true;
}

void exportCurrentSlot(OverlayModel& state) {
    const ExportResult result =
        exportProgress(state.markers, state.dataFolder / "exports", platform::localDate());
    const StringTable& strings = state.strings;
    showToast(state,
              result.written
                  ? formatWide(kToastUnits, strings.translate("export.toast"), result.stem)
                  : formatWide(kToastUnits, strings.translate("save.not_saved_ls_ls"),
                               result.failedFile.filename().u16string(),
                               strings.translate(saveReasonKey(result.error))),
              kTransferToastSeconds);
}

void requestImport(OverlayModel& state) {
    state.importRequested = true;
    state.importSlot = state.markers.progressSlot;
}

void progressImportStep(OverlayModel& state, double nowSeconds) {
    if (std::optional<ImportBatch> batch = state.importer.take()) {
        if (!batch->scanOnly) {
            mergeBatch(state, *batch);
            state.nextImportScan = 0.0;
        } else {
            state.importWaiting = static_cast<int32_t>(batch->files.size());
        }
    }
    if (state.importer.busy()) {
        return;
    }
    if (state.importRequested) {
        state.importRequested = false;
        (void)state.importer.startRead(importFolder(state));
        return;
    }
    if (state.menuOpen && state.menuTab == MenuTab::Settings &&
        nowSeconds >= state.nextImportScan) {
        state.nextImportScan = nowSeconds + kImportScanSeconds;
        (void)state.importer.startScan(importFolder(state));
    }
}

}  // namespace kmap
