#include "core/natives.h"

#include "core/host_api.h"

namespace kmap {

bool nativeAvailable(uint64_t hash) {
    const HostApi& host = hostApi();
    if (host.nativeExists == nullptr) {
        return false;
    }
    return host.nativeExists(hash) != 0;
}

const void* invokeNative(uint64_t hash, const NativeWords& words) {
    const HostApi& host = hostApi();
    // nativePush64 is optional for binding but needed here, even for calls without arguments:
    // a host that cannot take arguments is not asked anything.
    if (host.nativeInit == nullptr || host.nativePush64 == nullptr || host.nativeCall == nullptr) {
        return nullptr;
    }
    host.nativeInit(hash);
    for (size_t i = 0; i < words.count; ++i) {
        host.nativePush64(words.word[i]);
    }
    return host.nativeCall();
}

EntityRef getPlayerCharacter() {
    return callNative<EntityRef>(native::getPlayerCharacter);
}

int32_t entityExists(const EntityRef& ref) {
    return callNative<int32_t>(native::entityExists, ref);
}

Vec3f getEntityPosition(const EntityRef& ref) {
    return callNative<Vec3f>(native::getEntityPosition, ref, 0u);
}

float getEntityHeading(const EntityRef& ref) {
    return callNative<float>(native::getEntityHeading, ref);
}

Vec3f getRotationVector(uint32_t order) {
    return callNative<Vec3f>(native::getRotationVector, order);
}

float getEntityValue(const EntityRef& ref) {
    return callNative<float>(native::getEntityValue, ref);
}

int32_t isInVehicle(const EntityRef& ref) {
    return callNative<int32_t>(native::isInVehicle, ref);
}

int32_t querySuppression() {
    return callNative<int32_t>(native::querySuppression);
}

EntityRef getVehicleOf(const EntityRef& ref) {
    return callNative<EntityRef>(native::getVehicleOf, ref, 0u);
}

void setEntityFrozen(const EntityRef& ref, bool frozen) {
    callNative<void>(native::setEntityFrozen, ref, frozen ? 1u : 0u);
}

void requestAreaLoad(const Vec3f& position) {
    callNative<void>(native::requestAreaLoad, position);
}

void setEntityPosition(const EntityRef& ref, const Vec3f& position) {
    callNative<void>(native::setEntityPosition, ref, position, 0u, 0u, 0u, 0u);
}

int32_t probeGroundHeight(const Vec3f& probe, float* groundHeight, OutArea16* area) {
    return callNative<int32_t>(native::probeGroundHeight, probe, groundHeight, area);
}

int32_t isAreaReady(const EntityRef& ref) {
    return callNative<int32_t>(native::isAreaReady, ref);
}

int32_t getItemCollected(uint32_t gameId) {
    return callNative<int32_t>(native::getItemCollected, gameId);
}

uint32_t getItemCategory(uint32_t gameId) {
    return callNative<uint32_t>(native::getItemCategory, gameId);
}

uint32_t getItemSubcategory(uint32_t gameId) {
    return callNative<uint32_t>(native::getItemSubcategory, gameId);
}

int32_t getCategoryFound(uint32_t category, uint32_t subcategory) {
    return callNative<int32_t>(native::getCategoryFound, category, subcategory);
}

int32_t getCategoryTotal(uint32_t category, uint32_t subcategory) {
    return callNative<int32_t>(native::getCategoryTotal, category, subcategory);
}

int32_t getItemTurnedIn(uint32_t gameId) {
    return callNative<int32_t>(native::getItemTurnedIn, gameId);
}

int32_t isStatValid(const StatKey* key) {
    return callNative<int32_t>(native::isStatValid, key);
}

int32_t readStatBool(const StatKey* key, int32_t* value) {
    return callNative<int32_t>(native::readStatBool, key, value);
}

int32_t readStatInt(const StatKey* key, int32_t* value) {
    return callNative<int32_t>(native::readStatInt, key, value);
}

uint64_t getCharacterInventory(const EntityRef& ref) {
    return callNative<uint64_t>(native::getCharacterInventory, ref);
}

uint64_t getInventoryBySlot(uint32_t slot) {
    return callNative<uint64_t>(native::getInventoryBySlot, slot);
}

int32_t getInventoryCount(uint32_t inventory, uint32_t itemId) {
    return callNative<int32_t>(native::getInventoryCount, inventory, itemId, 0u);
}

int32_t addBlip(uint32_t styleHash, const Vec3f& position) {
    return callNative<int32_t>(native::addBlip, styleHash, position);
}

int32_t blipExists(uint32_t handle) {
    return callNative<int32_t>(native::blipExists, handle);
}

void removeBlip(uint64_t* handleSlot) {
    callNative<void>(native::removeBlip, handleSlot);
}

void setBlipSprite(uint32_t handle, uint32_t spriteHash, uint32_t flag) {
    callNative<void>(native::setBlipSprite, handle, spriteHash, flag);
}

void setBlipLabel(uint32_t handle, uint32_t labelHash) {
    callNative<void>(native::setBlipLabel, handle, labelHash);
}

}  // namespace kmap
