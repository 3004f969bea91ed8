#include "overlay/minimap_targets.h"

#include "core/log.h"
#include "data/settings.h"
#include "game/line_tokens.h"

namespace kmap {

namespace {

constexpr double kSelectionSeconds = 1.0;

bool sameTargets(const std::vector<BlipTarget>& a, const std::vector<BlipTarget>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].x != b[i].x || a[i].y != b[i].y ||
            a[i].style != b[i].style || a[i].sprite != b[i].sprite || a[i].rule != b[i].rule ||
            a[i].label != b[i].label) {
            return false;
        }
    }
    return true;
}

}  // namespace

void MinimapTargets::start(const std::filesystem::path& dataFolder, const Settings& settings,
                           const GameItemCatalog& catalog) {
    const size_t rules = rules_.load(dataFolder / "minimap_icons.txt");
    logMessage("Minimap blips: %llu icon rule(s)", logCount(rules));
    if (settings.minimap_blips > 0) {
        logMessage("Minimap blips: up to %d within %d m, style %s", settings.minimap_blips,
                   settings.minimap_blip_range, settings.minimap_blip_style.c_str());
    }
    itemOfKey_.clear();
    for (const GameItem& item : catalog.items()) {
        if (item.kind == 'c' || item.kind == 'g' || item.kind == 'k') {
            itemOfKey_.emplace(item.name, ItemOfKey{item.kind, item.id});
        }
    }
}

void MinimapTargets::choose(const MarkerStore& store, const Settings& settings,
                            const PlayerState& player, std::vector<BlipTarget>& out) {
    out.clear();
    store.nearbyUncollected(settings.source, player.x, player.y, settings.minimap_blip_range,
                            settings.minimap_blips, nearby_);
    for (const NearbyMarker& row : nearby_) {
        BlipTarget target;
        target.key = markerKeyHash(row.key);
        target.x = row.wx;
        target.y = row.wy;
        target.rule = rules_.ruleFor(row.category != nullptr ? row.category->name : std::string(),
                                     row.group != nullptr ? row.group->name : std::string());
        if (target.rule >= 0) {
            const IconRule& rule = rules_.rules()[static_cast<size_t>(target.rule)];
            target.style = rule.styleHash;
            target.sprite = rule.spriteHash;
        }
        const auto item = itemOfKey_.find(row.key);
        target.label = item != itemOfKey_.end()
                           ? rules_.labelFor(item->second.kind, item->second.id)
                           : rules_.labelFor(0, 0);
        out.push_back(target);
    }
}

void MinimapTargets::frame(double nowSeconds, const MarkerStore& store, const Settings& settings,
                           bool mapOpen, const PlayerState& player, GameBridge& bridge) {
    if (nowSeconds < nextRun_) {
        return;
    }
    nextRun_ = nowSeconds + kSelectionSeconds;
    if (settings.minimap_blips > 0 && settings.overlay_enabled && player.valid && !mapOpen) {
        choose(store, settings, player, wanted_);
    } else if (player.valid) {
        wanted_.clear();
    } else {
        return;
    }
    if (sameTargets(wanted_, published_)) {
        return;
    }
    published_ = wanted_;
    bridge.publishBlipTargets(wanted_);
}

}  // namespace kmap
