#pragma once
// What drawing a frame writes: the draw list, the areas input hits next (buttons, pins, cluster
// discs, the panels' rectangles) and the scratch the layers reuse. The drawing layers take the
// model const (model/overlay_model.h) and this mutable, so a layer cannot change a setting, a
// marker or a decision. Overlay thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/marker_database.h"
#include "model/command_ids.h"
#include "ui/draw_list.h"
#include "ui/layer_scratch.h"

namespace kmap {

// A clickable button of the frame on screen (only while the menu is open).
struct ButtonHit {
    CommandId id = CommandId::None;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// A pin drawn in the frame on screen, in drawing order.
struct PinHit {
    uint32_t source = 0;
    int32_t index = -1;  // marker index in that source's database
    float x = 0.0f;      // screen centre, DIPs
    float y = 0.0f;
    bool collected = false;
};

// A cluster disc drawn in the frame on screen.
struct ClusterHit {
    int32_t cluster = -1;
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    int32_t count = 0;  // markers drawn inside it (the pinned and hovered ones are not)
};

// A pin of the fanned-out cluster and where it is drawn this frame.
struct FanPin {
    MarkerRef marker;
    float x = 0.0f;
    float y = 0.0f;
};

// Room kept in pinHits so that a frame with many pins does not allocate.
inline constexpr size_t kPinHitReserve = 512;

struct FrameOutput {
    std::vector<ButtonHit> buttonHits;
    std::vector<PinHit> pinHits;
    std::vector<ClusterHit> clusterHits;  // this frame's cluster discs, in drawing order
    std::vector<FanPin> clusterFan;       // the fanned-out cluster's pins
    // Markers of the frame drawn inside cluster discs (0 while cluster_pins is off).
    size_t clusteredPins = 0;
    Rect menuRect;
    Rect menuListRect;
    Rect cardRect;
    Rect trackerRect;
    Rect nearbyHudRect;  // zero when the nearby HUD was not drawn this frame
    Rect bannerRect;     // zero when the status banner was not drawn this frame
    // The menu list's scroll as drawn (the model's, held within the list; the frame then hands
    // it back to the model) and its largest value; menuDrawn while the menu was drawn.
    float drawnMenuScroll = 0.0f;
    float menuScrollMax = 0.0f;
    bool menuDrawn = false;
    // The frame being composed; its storage is kept between frames.
    DrawList drawList;
    // What the layers reuse from frame to frame.
    LayerScratch layerScratch;
};

}  // namespace kmap
