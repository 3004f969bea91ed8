#include "world/natives.h"

#include <charconv>

namespace kmap::standin {

int argumentWords(NativeId id) {
    // What the game reads: a reference is two words, a vector two, every other value one.
    switch (id) {
        case NativeId::getPlayerCharacter:
        case NativeId::querySuppression:
            return 0;
        case NativeId::getRotationVector:
        case NativeId::getItemCollected:
        case NativeId::getItemCategory:
        case NativeId::getItemSubcategory:
        case NativeId::getItemTurnedIn:
        case NativeId::isStatValid:
        case NativeId::getInventoryBySlot:
        case NativeId::blipExists:
        case NativeId::removeBlip:
            return 1;
        case NativeId::entityExists:
        case NativeId::getEntityHeading:
        case NativeId::getEntityValue:
        case NativeId::isInVehicle:
        case NativeId::requestAreaLoad:
        case NativeId::isAreaReady:
        case NativeId::getCategoryFound:
        case NativeId::getCategoryTotal:
        case NativeId::readStatBool:
        case NativeId::readStatInt:
        case NativeId::getCharacterInventory:
        case NativeId::setBlipLabel:
            return 2;
        case NativeId::getEntityPosition:
        case NativeId::getVehicleOf:
        case NativeId::setEntityFrozen:
        case NativeId::getInventoryCount:
        case NativeId::addBlip:
        case NativeId::setBlipSprite:
            return 3;
        case NativeId::probeGroundHeight:
            return 4;
        case NativeId::setEntityPosition:
            return 8;
    }
    return 0;
}

std::optional<NativeId> nativeByHash(std::uint64_t hash) {
    for (const kmap::native::Entry& entry : kmap::native::all) {
        if (entry.hash == hash) {
            return entry.id;
        }
    }
    return std::nullopt;
}

std::optional<NativeId> nativeByName(std::string_view nameOrHash) {
    if (nameOrHash.size() > 2 && nameOrHash[0] == '0' &&
        (nameOrHash[1] == 'x' || nameOrHash[1] == 'X')) {
        std::uint64_t hash = 0;
        const char* first = nameOrHash.data() + 2;
        const char* last = nameOrHash.data() + nameOrHash.size();
        auto [end, ec] = std::from_chars(first, last, hash, 16);
        if (ec != std::errc() || end != last) {
            return std::nullopt;
        }
        return nativeByHash(hash);
    }
    for (const kmap::native::Entry& entry : kmap::native::all) {
        if (entry.name == nameOrHash) {
            return entry.id;
        }
    }
    return std::nullopt;
}

int nativeIndexByName(std::string_view nameOrHash) {
    const std::optional<NativeId> id = nativeByName(nameOrHash);
    return id ? static_cast<int>(*id) : -1;
}

std::optional<NativeMode> parseNativeMode(std::string_view text) {
    if (text == "normal") {
        return NativeMode::Normal;
    }
    if (text == "missing") {
        return NativeMode::Missing;
    }
    if (text == "failing") {
        return NativeMode::Failing;
    }
    if (text == "slow") {
        return NativeMode::Slow;
    }
    return std::nullopt;
}

std::string_view nativeModeName(NativeMode mode) {
    switch (mode) {
        case NativeMode::Normal:
            return "normal";
        case NativeMode::Missing:
            return "missing";
        case NativeMode::Failing:
            return "failing";
        case NativeMode::Slow:
            return "slow";
    }
    return "normal";
}

}  // namespace kmap::standin
