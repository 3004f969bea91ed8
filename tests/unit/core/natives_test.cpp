#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <iterator>
#include <string_view>

#include "core/natives.h"
#include "fake_host.h"

namespace kmap {
namespace {

using test::FakeHost;

uint64_t floatPair(float low, float high) {
    return uint64_t{std::bit_cast<uint32_t>(low)} | (uint64_t{std::bit_cast<uint32_t>(high)} << 32);
}

uint64_t address(const void* p) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

TEST(Natives, EveryCallPushesItsWordsInOrder) {
    FakeHost host;
    const EntityRef ref{0x1111222233334444ULL, 0x5555666677778888ULL};
    const Vec3f vec{1.5f, -2.0f, 45.0f};
    float height = 0.0f;
    OutArea16 area;
    StatKey key;
    int32_t value = 0;
    uint64_t slot = 77;

    struct Case {
        const char* name;
        std::function<void()> call;
        uint64_t hash;
        std::vector<uint64_t> words;
    };
    const uint64_t refLow = ref.low;
    const uint64_t refHigh = ref.high;
    const uint64_t vecLow = floatPair(1.5f, -2.0f);
    const uint64_t vecHigh = floatPair(45.0f, 0.0f);
    const Case cases[] = {
        {"getPlayerCharacter", [] { getPlayerCharacter(); }, 0x6471f11ff69d8a77ULL, {}},
        {"entityExists", [&] { entityExists(ref); }, 0xd1f0e9882bd42914ULL, {refLow, refHigh}},
        {"getEntityPosition",
         [&] { getEntityPosition(ref); },
         0x6c660bb25792a0f9ULL,
         {refLow, refHigh, 0}},
        {"getEntityHeading",
         [&] { getEntityHeading(ref); },
         0x91d0aaf83dcf226aULL,
         {refLow, refHigh}},
        {"getRotationVector", [] { getRotationVector(2); }, 0xa7d6a859fdad2d4aULL, {2}},
        {"getEntityValue", [&] { getEntityValue(ref); }, 0x5acc207e04945aefULL, {refLow, refHigh}},
        {"isInVehicle", [&] { isInVehicle(ref); }, 0x124601077d955a79ULL, {refLow, refHigh}},
        {"querySuppression", [] { querySuppression(); }, 0x20d007b80ab8d37fULL, {}},
        {"getVehicleOf", [&] { getVehicleOf(ref); }, 0xe5d157829f6b52feULL, {refLow, refHigh, 0}},
        {"setEntityFrozen on",
         [&] { setEntityFrozen(ref, true); },
         0x294e68ab82610485ULL,
         {refLow, refHigh, 1}},
        {"setEntityFrozen off",
         [&] { setEntityFrozen(ref, false); },
         0x294e68ab82610485ULL,
         {refLow, refHigh, 0}},
        {"requestAreaLoad",
         [&] { requestAreaLoad(vec); },
         0x9d5fcc36f5c8df0eULL,
         {vecLow, vecHigh}},
        {"setEntityPosition",
         [&] { setEntityPosition(ref, vec); },
         0x53e25c7adc65ccaeULL,
         {refLow, refHigh, vecLow, vecHigh, 0, 0, 0, 0}},
        {"probeGroundHeight",
         [&] { probeGroundHeight(vec, &height, &area); },
         0x9ce61954d5d63565ULL,
         {vecLow, vecHigh, address(&height), address(&area)}},
        {"isAreaReady", [&] { isAreaReady(ref); }, 0xad4630a3414e9ff6ULL, {refLow, refHigh}},
        {"getItemCollected",
         [] { getItemCollected(0xfedcba98u); },
         0xb2c37e9607c2c225ULL,
         {0xfedcba98u}},
        {"getItemCategory", [] { getItemCategory(5); }, 0xe5a161098da2ad0dULL, {5}},
        {"getItemSubcategory", [] { getItemSubcategory(6); }, 0x99a897b09fad4b21ULL, {6}},
        {"getCategoryFound",
         [] { getCategoryFound(0x80000001u, 2); },
         0x2ff01ea5ab9e37deULL,
         {0x80000001u, 2}},
        {"getCategoryTotal", [] { getCategoryTotal(3, 4); }, 0x9d152bcb9d354824ULL, {3, 4}},
        {"getItemTurnedIn", [] { getItemTurnedIn(9); }, 0x2bb9115365fc0dd5ULL, {9}},
        {"isStatValid", [&] { isStatValid(&key); }, 0xe368bc003b701e68ULL, {address(&key)}},
        {"readStatBool",
         [&] { readStatBool(&key, &value); },
         0x518c0b70ee4a192dULL,
         {address(&key), address(&value)}},
        {"readStatInt",
         [&] { readStatInt(&key, &value); },
         0x37fd10c1898043d5ULL,
         {address(&key), address(&value)}},
        {"getCharacterInventory",
         [&] { getCharacterInventory(ref); },
         0x5c09919cec2dcb5dULL,
         {refLow, refHigh}},
        {"getInventoryBySlot", [] { getInventoryBySlot(2); }, 0x1d700ea3d8997483ULL, {2}},
        {"getInventoryCount",
         [] { getInventoryCount(0xffffffffu, 12); },
         0x368842118780fa2ULL,
         {0xffffffffu, 12, 0}},
        {"addBlip",
         [&] { addBlip(0xaabbccddu, vec); },
         0x9692ffdaab262acULL,
         {0xaabbccddu, vecLow, vecHigh}},
        {"blipExists", [] { blipExists(42); }, 0xbf7f4c4e327d05e8ULL, {42}},
        {"removeBlip", [&] { removeBlip(&slot); }, 0xb8555ab50d3c3625ULL, {address(&slot)}},
        {"setBlipSprite",
         [] { setBlipSprite(42, 0x90000000u, 1); },
         0xf812ada38b08b2cdULL,
         {42, 0x90000000u, 1}},
        {"setBlipLabel",
         [] { setBlipLabel(42, 0x33e2e9fdu); },
         0xddbb343e2839e45eULL,
         {42, 0x33e2e9fdu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        c.call();
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].hash, c.hash);
        EXPECT_EQ(host.calls[0].words, c.words);
    }
}

// The catalogue against the game's own hashes, written out here rather than taken from the
// table: a wrong hash, a name paired with another native's hash, or an entry out of place (so
// that a NativeId names the wrong native) fails.
TEST(Natives, TheCatalogueHoldsTheGamesHashesInOrder) {
    const struct {
        NativeId id;
        std::string_view name;
        uint64_t hash;
    } known[] = {
        {NativeId::getPlayerCharacter, "getPlayerCharacter", 0x6471f11ff69d8a77ULL},
        {NativeId::entityExists, "entityExists", 0xd1f0e9882bd42914ULL},
        {NativeId::getEntityPosition, "getEntityPosition", 0x6c660bb25792a0f9ULL},
        {NativeId::getEntityHeading, "getEntityHeading", 0x91d0aaf83dcf226aULL},
        {NativeId::getRotationVector, "getRotationVector", 0xa7d6a859fdad2d4aULL},
        {NativeId::getEntityValue, "getEntityValue", 0x5acc207e04945aefULL},
        {NativeId::isInVehicle, "isInVehicle", 0x124601077d955a79ULL},
        {NativeId::querySuppression, "querySuppression", 0x20d007b80ab8d37fULL},
        {NativeId::getVehicleOf, "getVehicleOf", 0xe5d157829f6b52feULL},
        {NativeId::setEntityFrozen, "setEntityFrozen", 0x294e68ab82610485ULL},
        {NativeId::requestAreaLoad, "requestAreaLoad", 0x9d5fcc36f5c8df0eULL},
        {NativeId::setEntityPosition, "setEntityPosition", 0x53e25c7adc65ccaeULL},
        {NativeId::probeGroundHeight, "probeGroundHeight", 0x9ce61954d5d63565ULL},
        {NativeId::isAreaReady, "isAreaReady", 0xad4630a3414e9ff6ULL},
        {NativeId::getItemCollected, "getItemCollected", 0xb2c37e9607c2c225ULL},
        {NativeId::getItemCategory, "getItemCategory", 0xe5a161098da2ad0dULL},
        {NativeId::getItemSubcategory, "getItemSubcategory", 0x99a897b09fad4b21ULL},
        {NativeId::getCategoryFound, "getCategoryFound", 0x2ff01ea5ab9e37deULL},
        {NativeId::getCategoryTotal, "getCategoryTotal", 0x9d152bcb9d354824ULL},
        {NativeId::getItemTurnedIn, "getItemTurnedIn", 0x2bb9115365fc0dd5ULL},
        {NativeId::isStatValid, "isStatValid", 0xe368bc003b701e68ULL},
        {NativeId::readStatBool, "readStatBool", 0x518c0b70ee4a192dULL},
        {NativeId::readStatInt, "readStatInt", 0x37fd10c1898043d5ULL},
        {NativeId::getCharacterInventory, "getCharacterInventory", 0x5c09919cec2dcb5dULL},
        {NativeId::getInventoryBySlot, "getInventoryBySlot", 0x1d700ea3d8997483ULL},
        {NativeId::getInventoryCount, "getInventoryCount", 0x368842118780fa2ULL},
        {NativeId::addBlip, "addBlip", 0x9692ffdaab262acULL},
        {NativeId::blipExists, "blipExists", 0xbf7f4c4e327d05e8ULL},
        {NativeId::removeBlip, "removeBlip", 0xb8555ab50d3c3625ULL},
        {NativeId::setBlipSprite, "setBlipSprite", 0xf812ada38b08b2cdULL},
        {NativeId::setBlipLabel, "setBlipLabel", 0xddbb343e2839e45eULL},
    };
    ASSERT_EQ(native::all.size(), std::size(known));
    for (size_t i = 0; i < std::size(known); ++i) {
        SCOPED_TRACE(known[i].name);
        EXPECT_EQ(static_cast<size_t>(known[i].id), i);
        EXPECT_EQ(native::all[i].id, known[i].id);
        EXPECT_EQ(native::all[i].name, known[i].name);
        EXPECT_EQ(native::all[i].hash, known[i].hash);
        EXPECT_EQ(&native::entry(known[i].id), &native::all[i]);
    }
}

TEST(Natives, ResultsAreReadByType) {
    FakeHost host;
    host.setResult(EntityRef{0x0102030405060708ULL, 0x1112131415161718ULL});
    const EntityRef ref = getPlayerCharacter();
    EXPECT_EQ(ref.low, 0x0102030405060708ULL);
    EXPECT_EQ(ref.high, 0x1112131415161718ULL);
    EXPECT_FALSE(ref.empty());

    host.setResult(Vec3f{1.0f, 2.0f, 3.0f});
    const Vec3f vec = getEntityPosition(ref);
    EXPECT_EQ(vec.x, 1.0f);
    EXPECT_EQ(vec.y, 2.0f);
    EXPECT_EQ(vec.z, 3.0f);

    host.setResult(-7.25f);
    EXPECT_EQ(getEntityHeading(ref), -7.25f);
    host.setResult(int32_t{-3});
    EXPECT_EQ(getCategoryFound(1, 2), -3);
    host.setResult(uint32_t{0xdeadbeefu});
    EXPECT_EQ(getItemCategory(1), 0xdeadbeefu);
    host.setResult(uint64_t{0x8000000000000001ULL});
    EXPECT_EQ(getInventoryBySlot(0), 0x8000000000000001ULL);
}

TEST(Natives, NullResultGivesZero) {
    FakeHost host;
    host.nullResult = true;
    EXPECT_TRUE(getPlayerCharacter().empty());
    EXPECT_EQ(getEntityHeading({1, 2}), 0.0f);
    EXPECT_EQ(getItemCollected(1), 0);
    EXPECT_EQ(getCharacterInventory({1, 2}), 0u);
    EXPECT_EQ(getEntityPosition({1, 2}).z, 0.0f);
    EXPECT_EQ(host.calls.size(), 5u) << "the calls were made; only their results are missing";
}

TEST(Natives, AnUnboundProtocolEntryMeansZeroResultsAndNoCalls) {
    using Entry = void (*)(HostApi&);
    const struct {
        const char* name;
        Entry unbind;
    } cases[] = {
        {"nativeInit", [](HostApi& api) { api.nativeInit = nullptr; }},
        {"nativePush64", [](HostApi& api) { api.nativePush64 = nullptr; }},
        {"nativeCall", [](HostApi& api) { api.nativeCall = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.setResult(EntityRef{5, 6});
        c.unbind(hostApi());
        EXPECT_TRUE(getPlayerCharacter().empty()) << "no arguments, still not called";
        EXPECT_EQ(querySuppression(), 0);
        EXPECT_EQ(getEntityValue({1, 2}), 0.0f);
        setBlipLabel(1, 2);
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST(Natives, AvailabilityAsksNativeExists) {
    FakeHost host;
    host.exists = [](uint64_t hash) { return hash == 0x1234; };
    EXPECT_TRUE(nativeAvailable(0x1234));
    EXPECT_FALSE(nativeAvailable(0x1235));
    hostApi().nativeExists = nullptr;
    EXPECT_FALSE(nativeAvailable(0x1234));
}

}  // namespace
}  // namespace kmap
