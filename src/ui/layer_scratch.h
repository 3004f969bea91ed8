#pragma once
// What the drawn layers keep from one frame to the next so that a warm frame allocates nothing:
// the tracker's group list, the nearby HUD's candidates, text buffers and the hotkey names in
// UTF-16. Part of the frame output (FrameOutput); overlay thread only. Nothing here is state a
// layer depends on: every frame rebuilds the contents.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/utf.h"

namespace kmap {

// One category group of a shown source with something to track.
struct TrackerGroup {
    int32_t source = 0;
    int32_t groupIndex = -1;
    int32_t iconCategory = -1;  // the group's first visible category with markers
    int32_t done = 0;
    int32_t total = 0;
    bool place = false;     // a place row (tracker_by=place): groupIndex is the place
    double distance = 0.0;  // a place row: metres from the tracker's origin
};

// The tracker's groups in drawing order and their sums.
struct TrackerGroups {
    std::vector<TrackerGroup> groups;
    int32_t done = 0;
    int32_t total = 0;
    std::vector<TrackerGroup> sorting;  // the ordering's second buffer
};

// An uncollected marker near the player.
struct NearbyCandidate {
    uint32_t source = 0;
    int32_t index = -1;
    double distance = 0.0;  // metres from the player to the offset-corrected position
};

// A settings text converted to UTF-16 again only when it changes (drawn texts are never
// converted per frame).
class WideText {
public:
    const std::u16string& of(const std::string& narrow) {
        if (!converted_ || narrow != narrow_) {
            narrow_ = narrow;
            wide_ = toWide(narrow);
            converted_ = true;
        }
        return wide_;
    }

private:
    std::string narrow_;
    std::u16string wide_;
    bool converted_ = false;
};

// The label of the hovered pin or cluster, drawn after the detail card so that it can keep
// clear of it.
struct HoverLabel {
    bool queued = false;
    std::u16string text;
    float x = 0.0f;  // the pin's centre and radius
    float y = 0.0f;
    float pinRadius = 0.0f;
    uint8_t textOptions = 0;
};

// The disc under the pointer this frame (the hovered pin or cluster, or the pinned pin while it
// is hovered), which the detail card keeps clear of.
struct PointerDisc {
    bool shown = false;
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

struct LayerScratch {
    TrackerGroups tracker;
    std::vector<NearbyCandidate> nearby;
    std::u16string line;          // the text being formatted
    std::u16string detail;        // a part of it (a distance, a state)
    std::u16string menuText;      // one text of the menu panel at a time
    std::u16string settingLabel;  // a settings row's label composed from a count
    std::u16string note;          // the detail card's note line
    WideText menuKey;
    WideText toggleKey;
    WideText collectKey;
    WideText teleportKey;
    HoverLabel hoverLabel;
    PointerDisc pointerDisc;
};

}  // namespace kmap
