// Settings reader: any bytes give values within their ranges, and what save writes reads back
// to the same file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kmap::Settings settings;
    settings.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool inRange =
        settings.minimap_blips >= 0 && settings.minimap_blips <= 40 &&
        settings.minimap_blip_range >= 20 && settings.minimap_blip_range <= 5000 &&
        settings.cursor_probe >= 0 && settings.cursor_probe <= 2 && settings.sync_delay_ms >= -50 &&
        settings.sync_delay_ms <= 150 && settings.icon_scale >= 0.5f &&
        settings.icon_scale <= 2.0f && settings.overlay_opacity >= 0.3f &&
        settings.overlay_opacity <= 1.0f && settings.menu_opacity >= 0.4f &&
        settings.menu_opacity <= 1.0f && settings.tracker_x >= -1.0f &&
        settings.tracker_x <= 16384.0f && settings.tracker_y >= -1.0f &&
        settings.tracker_y <= 16384.0f && std::fabs(settings.offset_wx) <= 500.0 &&
        std::fabs(settings.offset_wy) <= 500.0 && settings.tracker_corner >= 0 &&
        settings.tracker_corner <= 3 && static_cast<int32_t>(settings.source) >= 0 &&
        static_cast<int32_t>(settings.source) <= 2;
    if (!inRange) {
        std::abort();
    }
    // Writing is a fixed point after one round: values that the text form rounds (floats to
    // six digits, offsets to two decimals) settle after the first save.
    const std::string first = settings.serialize();
    kmap::Settings again;
    again.parse(first);
    const std::string second = again.serialize();
    kmap::Settings third;
    third.parse(second);
    if (third.serialize() != second) {
        std::abort();
    }
    return 0;
}
