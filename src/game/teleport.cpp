#include "game/teleport.h"

#include <cmath>

#include "core/host_api.h"
#include "core/log.h"
#include "core/natives.h"
#include "i18n/format.h"
#include "platform/clock.h"
#include "platform/utf.h"

namespace kmap {

namespace {

constexpr float kProbeHeights[] = {600.0f, 350.0f, 180.0f, 90.0f, 45.0f, 20.0f, 5.0f};
constexpr float kParkingHeight = 45.0f;
constexpr float kLowestGround = -20.0f;
constexpr float kHighestGround = 1200.0f;
constexpr float kClearance = 1.2f;
constexpr int kMaxAttempts = 95;
constexpr uint32_t kSearchMilliseconds = 2200;
constexpr int kAttemptsBeforeGivingUpOnArea = 18;
constexpr size_t kDoneTextBudget = 512;  // UTF-16 units of the done message

bool acceptedGround(float height) {
    return std::isfinite(height) && height > kLowestGround && height < kHighestGround;
}

Vec3f at(float x, float y, float z) {
    Vec3f v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

void waitOneFrame() {
    if (auto wait = hostApi().scriptWait) {
        wait(0);
    }
}

}  // namespace

std::string formatTeleportDone(std::string_view doneText, const std::string& title, double x,
                               double y, double z) {
    // The text comes from a language file: it goes through the typed formatter, which never
    // reads an argument its conversion does not match.
    std::string message = toNarrow(formatWide(kDoneTextBudget, toWide(doneText), title, x, y, z));
    return message.empty() ? title : message;
}

void teleport(const TeleportRequest& request, GameBridge& bridge) {
    EntityRef player = getPlayerCharacter();
    if (player.empty() || entityExists(player) == 0) {
        notify(request.notReadyText.c_str());
        return;
    }
    EntityRef entity = player;
    if (isInVehicle(player) != 0) {
        EntityRef vehicle = getVehicleOf(player);
        if (!vehicle.empty() && entityExists(vehicle) != 0) {
            entity = vehicle;
        }
    }
    auto x = static_cast<float>(request.x);
    auto y = static_cast<float>(request.y);

    setEntityFrozen(entity, true);
    requestAreaLoad(at(x, y, kParkingHeight));
    setEntityPosition(entity, at(x, y, kParkingHeight));

    uint32_t start = platform::tickCount32();
    bool found = false;
    float ground = 0.0f;
    for (int attempt = 0;;) {
        if (bridge.quit.load(std::memory_order_relaxed)) {
            break;
        }
        waitOneFrame();
        requestAreaLoad(at(x, y, kParkingHeight));
        for (float probe : kProbeHeights) {
            float height = 0.0f;
            OutArea16 area;
            if (probeGroundHeight(at(x, y, probe), &height, &area) != 0 && acceptedGround(height)) {
                ground = height;
                found = true;
                break;
            }
        }
        if (found && (isAreaReady(entity) != 0 || attempt >= kAttemptsBeforeGivingUpOnArea)) {
            break;
        }
        if (static_cast<uint32_t>(platform::tickCount32() - start) > kSearchMilliseconds) {
            break;
        }
        if (++attempt >= kMaxAttempts) {
            break;
        }
    }

    float height = found ? ground + kClearance : kParkingHeight;
    setEntityPosition(entity, at(x, y, height));
    setEntityFrozen(entity, false);

    std::string message = formatTeleportDone(request.doneText, request.title, x, y, height);
    notify(message.c_str());
}

}  // namespace kmap
