#include "game/minimap_blips.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/log.h"
#include "core/natives.h"
#include "game/line_tokens.h"
#include "game/text_hash.h"

namespace kmap {

namespace {

constexpr int kRulePlacementsLogged = 2;
constexpr size_t kCatalogRing = 12;
constexpr double kCatalogRingMetres = 40.0;

struct Placed {
    uint32_t handle = 0;
    bool exists = false;
};

Placed placeBlip(uint32_t style, double x, double y, double z) {
    Placed placed;
    placed.handle = static_cast<uint32_t>(
        addBlip(style, Vec3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}));
    placed.exists = placed.handle != 0 && blipExists(placed.handle) != 0;
    return placed;
}

void removeHandle(uint32_t handle) {
    uint64_t slot = handle;
    removeBlip(&slot);
}

bool isStyleName(const std::string& name) {
    return name.rfind("blip_style_", 0) == 0;
}

}  // namespace

void MinimapBlips::startUp(bool available, bool spriteAvailable, bool labelAvailable) {
    available_ = available;
    spriteAvailable_ = spriteAvailable;
    labelAvailable_ = labelAvailable;
}

void MinimapBlips::loadCatalog(const std::filesystem::path& catalogFile) {
    catalogNames_ = loadMinimapCatalog(catalogFile);
    logMessage("Minimap catalog: %llu names to show", logCount(catalogNames_.size()));
}

void MinimapBlips::tick(const MinimapTick& now, GameBridge& bridge) {
    catalogStep(now);
    blipStep(now, bridge);
}

void MinimapBlips::removeAll(std::vector<uint32_t>& handles) {
    for (uint32_t handle : handles) {
        if (handle != 0 && blipExists(handle) != 0) {
            removeHandle(handle);
        }
    }
    handles.clear();
}

void MinimapBlips::catalogStep(const MinimapTick& now) {
    if (catalogActive_) {
        if (now.nowMilliseconds >= catalogExpiry_) {
            removeAll(catalogHandles_);
            catalogActive_ = false;
            // The normal blips were removed for the catalog: the next blip step places the
            // current targets again, whether or not a new list was published meanwhile.
            lastGeneration_ = ~uint64_t{0};
            logMessage("Minimap catalog: removed");
        }
        return;
    }
    if (!available_ || catalogNames_.empty() || catalogDone_ || now.validTicks <= 240 ||
        !now.player.valid || now.player.suppressed) {
        return;
    }
    catalogDone_ = true;
    catalogActive_ = true;
    catalogExpiry_ = now.nowMilliseconds + kCatalogMilliseconds;

    std::vector<uint32_t> normal;
    for (const ScriptBlip& blip : blips_) {
        normal.push_back(blip.handle);
    }
    removeAll(normal);
    blips_.clear();

    const size_t count = std::min(catalogNames_.size(), kCatalogMaxBlips);
    for (size_t i = 0; i < count; ++i) {
        const CatalogEntry& entry = catalogNames_[i];
        const int ring = static_cast<int>(i / kCatalogRing) + 1;
        const double radius = kCatalogRingMetres * ring;
        const int hour = static_cast<int>(i % kCatalogRing);
        const double angle = hour * std::numbers::pi / 6.0;
        const double x = now.player.x + std::sin(angle) * radius;
        const double y = now.player.y + std::cos(angle) * radius;
        const bool styleName = isStyleName(entry.name);
        const uint32_t style = styleName ? textHash(entry.name) : now.defaultStyle;
        const Placed placed = placeBlip(style, x, y, now.player.z);
        if (placed.exists) {
            if (!styleName && spriteAvailable_) {
                setBlipSprite(placed.handle, textHash(entry.name), entry.flag ? 1u : 0u);
            }
            if (entry.label != 0 && labelAvailable_) {
                setBlipLabel(placed.handle, entry.label);
            }
            catalogHandles_.push_back(placed.handle);
        }
        logMessage(
            "Minimap catalog: ring %d (%.0f m), %d o'clock: %s flag=%llu label=%08X -> handle=%d "
            "exists=%d",
            ring, radius, hour == 0 ? 12 : hour, entry.name.c_str(),
            static_cast<unsigned long long>(entry.flag ? 1 : 0), static_cast<unsigned>(entry.label),
            static_cast<int>(placed.handle), placed.exists ? 1 : 0);
    }
}

void MinimapBlips::blipStep(const MinimapTick& now, GameBridge& bridge) {
    if (!available_ || stopped_ || catalogActive_ || now.validTicks <= 120 ||
        now.player.suppressed) {
        return;
    }
    std::optional<BlipPublication> publication = bridge.readBlipTargets(lastGeneration_);
    if (!publication) {
        return;
    }
    lastGeneration_ = publication->generation;
    const std::vector<BlipTarget>& targets = publication->targets;
    std::vector<bool> matched(targets.size(), false);
    for (ScriptBlip& blip : blips_) {
        blip.keep = false;
        if (blip.handle != 0 && blipExists(blip.handle) != 0) {
            for (size_t i = 0; i < targets.size(); ++i) {
                if (!matched[i] && targets[i].key == blip.key) {
                    matched[i] = true;
                    blip.keep = true;
                    break;
                }
            }
        }
        if (!blip.keep) {
            removeHandle(blip.handle);
            blip.handle = 0;
        }
    }
    std::erase_if(blips_, [](const ScriptBlip& blip) { return blip.handle == 0; });
    placeTargets(targets, matched, now);
}

void MinimapBlips::placeTargets(const std::vector<BlipTarget>& targets,
                                const std::vector<bool>& matched, const MinimapTick& now) {
    for (size_t i = 0; i < targets.size(); ++i) {
        if (matched[i]) {
            continue;
        }
        const BlipTarget& target = targets[i];
        uint32_t style = target.style != 0 ? target.style : now.defaultStyle;
        Placed placed = placeBlip(style, target.x, target.y, now.player.z);
        if (!placed.exists && style != now.defaultStyle) {
            style = now.defaultStyle;
            placed = placeBlip(style, target.x, target.y, now.player.z);
        }
        uint32_t spriteSet = 0;
        if (placed.exists) {
            if (target.sprite != 0 && spriteAvailable_) {
                setBlipSprite(placed.handle, target.sprite, 1);
                spriteSet = target.sprite;
            }
            if (target.label != 0 && labelAvailable_) {
                setBlipLabel(placed.handle, target.label);
            }
        }
        int& logged = rulePlacements_[target.rule];
        if (logged < kRulePlacementsLogged) {
            ++logged;
            logMessage(
                "Minimap blips: rule %d blip at (%.0f, %.0f, %.0f) -> handle=%d exists=%d "
                "style=%08X sprite=%08X label=%08X",
                target.rule, target.x, target.y, now.player.z, static_cast<int>(placed.handle),
                placed.exists ? 1 : 0, static_cast<unsigned>(style),
                static_cast<unsigned>(spriteSet), static_cast<unsigned>(target.label));
        }
        if (!placed.exists) {
            stopped_ = true;
            logMessage(
                "Minimap blips: the game refused the blip, feature stopped for this session");
            return;
        }
        blips_.push_back(ScriptBlip{placed.handle, target.key, true});
    }
}

}  // namespace kmap
