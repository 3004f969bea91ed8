#include "ui/panel_gaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kmap {

namespace {

constexpr size_t kMaximumPanels = 8;

bool sharesRows(const Rect& panel, float top, float bottom, float gap) {
    return panel.right > panel.left && panel.bottom + gap > top && panel.top - gap < bottom;
}

}  // namespace

bool overlapsAnyPanel(const Rect& box, std::span<const Rect> panels, float gap) {
    for (const Rect& panel : panels) {
        if (sharesRows(panel, box.top, box.bottom, gap) && box.right > panel.left - gap &&
            panel.right + gap > box.left) {
            return true;
        }
    }
    return false;
}

bool nearestFreeLeft(std::span<const Rect> panels, float top, float bottom, float width, float low,
                     float high, float gap, float wantedLeft, float& left) {
    std::array<std::pair<float, float>, kMaximumPanels> covered{};
    size_t count = 0;
    for (const Rect& panel : panels) {
        if (count < covered.size() && sharesRows(panel, top, bottom, gap)) {
            covered[count++] = {panel.left - gap, panel.right + gap};
        }
    }
    // A handful of panels: an insertion sort by left edge.
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = i; j > 0 && covered[j].first < covered[j - 1].first; --j) {
            std::swap(covered[j], covered[j - 1]);
        }
    }
    bool found = false;
    float bestDistance = 0.0f;
    float from = low;
    for (size_t i = 0; i <= count; ++i) {
        const float to = i < count ? std::min(covered[i].first, high) : high;
        if (to - from >= width) {
            const float candidate = std::clamp(wantedLeft, from, to - width);
            const float distance = std::fabs(candidate - wantedLeft);
            if (!found || distance < bestDistance) {
                found = true;
                bestDistance = distance;
                left = candidate;
            }
        }
        if (i < count) {
            from = std::max(from, covered[i].second);
        }
    }
    return found;
}

}  // namespace kmap
