// The map screen and the minimap blips.
#include "world/world.h"

#include <algorithm>
#include <cmath>

namespace kmap::standin {

namespace {

double smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

void World::openMap() {
    std::lock_guard lock(mutex_);
    if (map_.open) {
        return;
    }
    map_.open = true;
    map_.centerX = player_.x;
    map_.centerY = player_.y;
    pan_.active = false;
    zooming_ = false;
    cursorFollowsCenter_ = true;
    map_.cursorX = map_.centerX;
    map_.cursorY = map_.centerY;
}

void World::closeMap() {
    std::lock_guard lock(mutex_);
    map_.open = false;
    pan_.active = false;
    zooming_ = false;
}

void World::panMap(double dx, double dy, double seconds) {
    std::lock_guard lock(mutex_);
    pan_ = {true, map_.centerX,          map_.centerY, map_.centerX + dx, map_.centerY + dy,
            now_, std::max(seconds, 0.0)};
    if (seconds <= 0) {
        pan_.active = false;
        map_.centerX += dx;
        map_.centerY += dy;
    }
}

void World::zoomMap(double zoom, double seconds) {
    std::lock_guard lock(mutex_);
    zoom = std::clamp(zoom, 0.05, 64.0);
    if (seconds <= 0) {
        zooming_ = false;
        map_.zoom = zoom;
        return;
    }
    zooming_ = true;
    zoomFrom_ = map_.zoom;
    zoomTo_ = zoom;
    zoomStart_ = now_;
    zoomDuration_ = seconds;
}

void World::centerMap(double x, double y) {
    std::lock_guard lock(mutex_);
    pan_.active = false;
    map_.centerX = x;
    map_.centerY = y;
}

void World::setMapCursor(double x, double y) {
    std::lock_guard lock(mutex_);
    cursorFollowsCenter_ = false;
    map_.cursorX = x;
    map_.cursorY = y;
}

MapScreen World::map() const {
    std::lock_guard lock(mutex_);
    return map_;
}

// --- blips ---------------------------------------------------------------------------------------

std::vector<WorldBlip> World::blips() const {
    std::lock_guard lock(mutex_);
    return blips_;
}

void World::setRefuseBlips(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseBlips_ = refuse;
}

void World::setBlipHashes(std::vector<std::uint32_t> styles, std::vector<std::uint32_t> sprites,
                          std::vector<std::uint32_t> labels) {
    std::lock_guard lock(mutex_);
    styles_ = std::move(styles);
    sprites_ = std::move(sprites);
    blipLabels_ = std::move(labels);
}

void World::advanceMap() {
    if (pan_.active) {
        const double t = pan_.duration > 0 ? (now_ - pan_.start) / pan_.duration : 1.0;
        const double k = smooth(t);
        map_.centerX = pan_.fromX + (pan_.toX - pan_.fromX) * k;
        map_.centerY = pan_.fromY + (pan_.toY - pan_.fromY) * k;
        if (t >= 1.0) {
            pan_.active = false;
        }
    }
    if (zooming_) {
        const double t = (now_ - zoomStart_) / zoomDuration_;
        // Zoom steps feel even on a logarithmic scale.
        map_.zoom = zoomFrom_ * std::pow(zoomTo_ / zoomFrom_, smooth(t));
        if (t >= 1.0) {
            map_.zoom = zoomTo_;
            zooming_ = false;
        }
    }
    if (cursorFollowsCenter_) {
        map_.cursorX = map_.centerX;
        map_.cursorY = map_.centerY;
    }
}

}  // namespace kmap::standin
