// The player, the vehicle and the streaming of the area around them.
#include "world/world.h"

#include <algorithm>
#include <cmath>

namespace kmap::standin {

namespace {

constexpr double kAreaRadius = 250.0;    // metres around the streamed-in centre
constexpr double kAreaRecentre = 100.0;  // the player streams a new centre beyond this
constexpr double kFallSpeed = 30.0;      // metres per second for an unfrozen entity in the air
constexpr double kPi = 3.14159265358979323846;

}  // namespace

PlayerSnapshot World::player() const {
    std::lock_guard lock(mutex_);
    return player_;
}

void World::setPlayerPresent(bool present) {
    std::lock_guard lock(mutex_);
    if (present && !player_.present) {
        ++generation_;  // a new character after a loading screen: old references are stale
    }
    player_.present = present;
}

void World::placePlayer(double x, double y) {
    std::lock_guard lock(mutex_);
    walk_.active = false;
    player_.x = x;
    player_.y = y;
    player_.z = ground(x, y);
    if (player_.inVehicle) {
        vehicleX_ = x;
        vehicleY_ = y;
        vehicleZ_ = player_.z;
    }
}

void World::walkTo(double x, double y, double seconds) {
    std::lock_guard lock(mutex_);
    walk_ = {true, player_.x, player_.y, x, y, now_, std::max(seconds, 0.0)};
    walkInVehicle_ = player_.inVehicle;
}

void World::driveTo(double x, double y, double seconds) {
    enterVehicle();
    walkTo(x, y, seconds);
}

void World::enterVehicle() {
    std::lock_guard lock(mutex_);
    if (!vehicleExists_) {
        return;
    }
    player_.inVehicle = true;
    vehicleX_ = player_.x;
    vehicleY_ = player_.y;
    vehicleZ_ = player_.z;
    vehicleHeading_ = player_.heading;
}

void World::exitVehicle() {
    std::lock_guard lock(mutex_);
    player_.inVehicle = false;
    player_.x = vehicleX_ + 2.0;
    player_.y = vehicleY_;
    player_.z = ground(player_.x, player_.y);
}

void World::setVehicleExists(bool exists) {
    std::lock_guard lock(mutex_);
    vehicleExists_ = exists;
}

void World::setSuppressed(bool suppressed) {
    std::lock_guard lock(mutex_);
    suppressed_ = suppressed;
}

bool World::suppressed() const {
    std::lock_guard lock(mutex_);
    return suppressed_;
}

void World::setCharacter(int slot) {
    std::lock_guard lock(mutex_);
    player_.character = std::clamp(slot, 0, 2);
}

int World::setEntityPositionCount() const {
    std::lock_guard lock(mutex_);
    return setPositionCount_;
}

bool World::isPlayer(EntityWords ref) const {
    return player_.present && ref.low == kPlayerHandle && ref.high == generation_;
}

bool World::isVehicle(EntityWords ref) const {
    return vehicleExists_ && ref.low == kVehicleHandle && ref.high == 1;
}

bool World::areaLoadedAt(double x, double y) const {
    if (loadPending_) {
        return false;
    }
    return std::hypot(x - loadedX_, y - loadedY_) <= kAreaRadius;
}

void World::moveEntity(EntityWords ref, double x, double y, double z) {
    ++setPositionCount_;
    walk_.active = false;
    if (isVehicle(ref)) {
        vehicleX_ = x;
        vehicleY_ = y;
        vehicleZ_ = z;
        if (player_.inVehicle) {
            player_.x = x;
            player_.y = y;
            player_.z = z;
        }
        return;
    }
    if (isPlayer(ref)) {
        // Moving the character out of a seat leaves the vehicle behind.
        player_.inVehicle = false;
        player_.x = x;
        player_.y = y;
        player_.z = z;
    }
}

void World::settle(double dt) {
    if (!player_.frozen && !player_.inVehicle) {
        const double floor = ground(player_.x, player_.y);
        player_.z = player_.z > floor ? std::max(floor, player_.z - kFallSpeed * dt) : floor;
    }
    if (!player_.frozen || !player_.inVehicle) {
        const double floor = ground(vehicleX_, vehicleY_);
        vehicleZ_ = vehicleZ_ > floor ? std::max(floor, vehicleZ_ - kFallSpeed * dt) : floor;
        if (player_.inVehicle) {
            player_.z = vehicleZ_;
        }
    }
}

void World::requestArea(double x, double y) {
    const bool alreadyPending = loadPending_ && std::hypot(x - pendingX_, y - pendingY_) < 1;
    if (!alreadyPending &&
        (loadPending_ || std::hypot(x - loadedX_, y - loadedY_) > kAreaRecentre)) {
        loadPending_ = true;
        pendingX_ = x;
        pendingY_ = y;
        pendingDone_ = now_ + areaLoadSeconds_;
    }
}

void World::advancePlayer(double dt) {
    if (walk_.active && !player_.frozen) {
        const double t = walk_.duration > 0 ? (now_ - walk_.start) / walk_.duration : 1.0;
        const double k = std::clamp(t, 0.0, 1.0);
        const double x = walk_.fromX + (walk_.toX - walk_.fromX) * k;
        const double y = walk_.fromY + (walk_.toY - walk_.fromY) * k;
        const double dx = walk_.toX - walk_.fromX;
        const double dy = walk_.toY - walk_.fromY;
        if (dx != 0 || dy != 0) {
            float heading = static_cast<float>(std::atan2(dx, dy) * 180.0 / kPi);
            if (heading < 0) {
                heading += 360.0f;
            }
            player_.heading = player_.viewHeading = heading;
        }
        player_.x = x;
        player_.y = y;
        player_.z = ground(x, y);
        if (player_.inVehicle && walkInVehicle_) {
            vehicleX_ = x;
            vehicleY_ = y;
            vehicleZ_ = player_.z;
            vehicleHeading_ = player_.heading;
        }
        if (t >= 1.0) {
            walk_.active = false;
        }
    }
    settle(dt);

    if (loadPending_ && now_ >= pendingDone_) {
        loadPending_ = false;
        loadedX_ = pendingX_;
        loadedY_ = pendingY_;
    }
    if (!loadPending_ && std::hypot(player_.x - loadedX_, player_.y - loadedY_) > kAreaRecentre) {
        // The game streams around the player as it moves.
        loadPending_ = true;
        pendingX_ = player_.x;
        pendingY_ = player_.y;
        pendingDone_ = now_ + areaLoadSeconds_;
    }
}

}  // namespace kmap::standin
