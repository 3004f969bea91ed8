#include "model/save_notices.h"

#include "core/log.h"
#include "i18n/format.h"
#include "platform/utf.h"
#include "model/toast_message.h"

namespace kmap {

namespace {

constexpr size_t kNoticeUnits = 320;

}  // namespace

const char* saveReasonKey(platform::WriteError error) {
    switch (error) {
        case platform::WriteError::ReadOnly:
            return "save.reason.read_only";
        case platform::WriteError::DiskFull:
            return "save.reason.disk_full";
        case platform::WriteError::Held:
            return "save.reason.held";
        case platform::WriteError::Denied:
            return "save.reason.denied";
        case platform::WriteError::None:
        case platform::WriteError::Other:
            break;
    }
    return "save.reason.other";
}

namespace {

void tell(OverlayModel& state, const SaveNotice& notice) {
    const std::u16string name = notice.file.filename().u16string();
    std::u16string toast;
    std::u16string note;
    if (notice.error == platform::WriteError::None) {
        toast = formatWide(kNoticeUnits, state.strings.translate("save.saved_again_ls"), name);
        note = toast;
    } else {
        const std::u16string reason = state.strings.translate(saveReasonKey(notice.error));
        toast =
            formatWide(kNoticeUnits, state.strings.translate("save.not_saved_ls_ls"), name, reason);
        note = formatWide(kNoticeUnits, state.strings.translate("save.kept_ls_ls"), name, reason);
    }
    showToast(state, toast, kSaveToastSeconds);
    notify(toNarrow(note).c_str());
}

}  // namespace

std::array<PendingSave*, 5> playerSaves(OverlayModel& state) {
    return {&state.settingsSave, &state.markers.progressSave,
            &state.markers.progress.backups.copySave, &state.markers.notesSave,
            &state.markers.notes.backups.copySave};
}

void tellAndRetrySaves(OverlayModel& state) {
    for (PendingSave* save : playerSaves(state)) {
        save->retryIfDue();
        if (const std::optional<SaveNotice> notice = save->takeNotice()) {
            tell(state, *notice);
        }
    }
}

void lastTryOfOwedSaves(OverlayModel& state) {
    for (PendingSave* save : playerSaves(state)) {
        if (save->owed()) {
            (void)save->saveNow();
        }
    }
}

}  // namespace kmap
