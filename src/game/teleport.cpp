#include "game/teleport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/host_api.h"
#include "core/log.h"
#include "core/natives.h"
#include "platform/clock.h"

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

bool acceptedGround(float height) {
    return std::isfinite(height) && height > kLowestGround && height < kHighestGround;
}

// True when every conversion of `format` fits the argument list (const char*, double, double,
// double) in order, so that the translated text can never make printf read a wrong argument.
bool doneFormatFits(std::string_view format) {
    int conversion = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            continue;
        }
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) {
            ++i;
        }
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            ++i;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                ++i;
            }
        }
        if (i < format.size() && format[i] == 'l' && conversion > 0) {
            ++i;  // "%lf" is the same conversion as "%f"
        }
        if (i >= format.size()) {
            return false;
        }
        char type = format[i];
        bool fits = conversion == 0 ? type == 's'
                                    : conversion < 4 && std::strchr("fFeEgGaA", type) != nullptr;
        if (!fits) {
            return false;
        }
        ++conversion;
    }
    return true;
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
    if (!doneFormatFits(doneText)) {
        return title;
    }
    std::string format(doneText);
    int length = std::snprintf(nullptr, 0, format.c_str(), title.c_str(), x, y, z);
    if (length <= 0) {
        return title;
    }
    std::string message(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(message.data(), message.size(), format.c_str(), title.c_str(), x, y, z);
    message.resize(static_cast<size_t>(length));
    return message;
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
