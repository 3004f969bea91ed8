#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "game/text_hash.h"
#include "world/natives.h"
#include "world/terrain.h"
#include "world/world.h"
#include "worlddata/world_data.h"

using namespace kmap::standin;
using kmap::textHash;

namespace {

std::uint64_t vecWord(float a, float b) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, &a, 4);
    std::memcpy(&hi, &b, 4);
    return lo | (std::uint64_t(hi) << 32);
}

std::uint64_t addr(const void* p) {
    return reinterpret_cast<std::uint64_t>(p);
}

struct Answer {
    bool present = false;
    std::array<std::uint8_t, 32> bytes{};
    std::int32_t i32() const {
        std::int32_t v;
        std::memcpy(&v, bytes.data(), 4);
        return v;
    }
    std::uint64_t u64(int at = 0) const {
        std::uint64_t v;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    }
    float f(int at = 0) const {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
};

Answer call(World& world, std::string_view name, std::initializer_list<std::uint64_t> words) {
    const std::optional<NativeId> id = nativeByName(name);
    EXPECT_TRUE(id) << name;
    Answer a;
    std::vector<std::uint64_t> w(words);
    a.present =
        world.callNative(id ? kmap::native::entry(*id).hash : 0, w.data(), w.size(), a.bytes);
    return a;
}

NativeId named(std::string_view name) {
    const std::optional<NativeId> id = nativeByName(name);
    EXPECT_TRUE(id) << name;
    return id.value_or(NativeId::getPlayerCharacter);
}

struct StatKeyRecord {
    std::uint32_t name;
    std::uint32_t index;
    std::uint64_t owner;
    std::uint64_t zero[2];
};

}  // namespace

TEST(StandinNatives, EveryNativeResolvesByHashAndByName) {
    ASSERT_EQ(kNativeCount, 31u);
    for (const kmap::native::Entry& native : kmap::native::all) {
        EXPECT_EQ(nativeByHash(native.hash), native.id) << native.name;
        EXPECT_EQ(nativeByName(native.name), native.id) << native.name;
        EXPECT_EQ(nativeIndexByName(native.name), static_cast<int>(native.id)) << native.name;
    }
    EXPECT_EQ(nativeByName("0xb2c37e9607c2c225"), NativeId::getItemCollected);
    EXPECT_EQ(nativeByName("0X2FF01EA5AB9E37DE"), NativeId::getCategoryFound);
    EXPECT_EQ(nativeByName("0x12zz"), std::nullopt);
    EXPECT_EQ(nativeByName("0x1234"), std::nullopt) << "a hash the game does not know";
    EXPECT_EQ(nativeByName("getitemcollected"), std::nullopt);
    EXPECT_EQ(nativeByHash(0x1234), std::nullopt);
    EXPECT_EQ(nativeIndexByName("getitemcollected"), -1);
    EXPECT_EQ(textHash("STORY000"), textHash("story000"));
}

TEST(StandinNatives, MissingSwitchHidesEveryNativeAndCallsGetNoResult) {
    for (const kmap::native::Entry& native : kmap::native::all) {
        World world;
        EXPECT_TRUE(world.nativeExists(native.hash)) << native.name;
        world.setNativeMode(native.id, NativeMode::Missing);
        EXPECT_FALSE(world.nativeExists(native.hash)) << native.name;
        std::uint64_t words[8] = {};
        std::array<std::uint8_t, 32> result{};
        EXPECT_FALSE(world.callNative(native.hash, words, 8, result)) << native.name;
        EXPECT_EQ(world.nativeCalls(native.id), 1u) << native.name;
        // The others stay.
        const std::size_t next = (static_cast<std::size_t>(native.id) + 1) % kNativeCount;
        EXPECT_TRUE(world.nativeExists(kmap::native::all[next].hash));
    }
    World world;
    EXPECT_FALSE(world.nativeExists(0x1234));
    // The scenario's numbers: an unknown native switches nothing.
    world.setNativeMode(-1, NativeMode::Missing);
    world.setNativeMode(static_cast<int>(kNativeCount), NativeMode::Missing);
    EXPECT_EQ(world.nativeCalls(-1), 0u);
    world.setNativeMode(nativeIndexByName("addBlip"), NativeMode::Missing);
    EXPECT_EQ(world.nativeMode(NativeId::addBlip), NativeMode::Missing);
    for (const kmap::native::Entry& native : kmap::native::all) {
        EXPECT_EQ(world.nativeExists(native.hash), native.id != NativeId::addBlip) << native.name;
    }
}

TEST(StandinNatives, FailingSwitchAnswersZeroAndChangesNothing) {
    World world;
    const Answer player = call(world, "getPlayerCharacter", {});
    ASSERT_NE(player.u64(0), 0u);
    world.pickup(0);  // no such item: nothing
    world.addItem({.id = 0xAA000001, .state = 1});

    struct Case {
        std::string_view name;
        std::initializer_list<std::uint64_t> words;
    };
    const Case cases[] = {
        {"getPlayerCharacter", {}},
        {"entityExists", {player.u64(0), player.u64(8)}},
        {"getEntityPosition", {player.u64(0), player.u64(8), 0}},
        {"getItemCollected", {0xAA000001}},
        {"addBlip", {0x1111, vecWord(1, 2), vecWord(3, 0)}},
        {"getInventoryBySlot", {1}},
    };
    for (const Case& c : cases) {
        world.setNativeMode(named(c.name), NativeMode::Failing);
        const Answer a = call(world, c.name, c.words);
        EXPECT_TRUE(a.present) << c.name;
        EXPECT_EQ(a.u64(0), 0u) << c.name;
        EXPECT_EQ(a.u64(8), 0u) << c.name;
        EXPECT_TRUE(world.nativeExists(kmap::native::entry(named(c.name)).hash));
    }
    EXPECT_TRUE(world.blips().empty());

    // A failing mover moves nothing.
    const PlayerSnapshot before = world.player();
    world.setNativeMode(NativeId::setEntityPosition, NativeMode::Failing);
    call(world, "setEntityPosition",
         {player.u64(0), player.u64(8), vecWord(500, 600), vecWord(45, 0), 0, 0, 0, 0});
    EXPECT_EQ(world.player().x, before.x);
    EXPECT_EQ(world.setEntityPositionCount(), 0);
}

TEST(StandinNatives, SlowSwitchDelaysTheAnswerButKeepsIt) {
    World world;
    world.addItem({.id = 0xAA000002, .state = 1});
    world.setNativeMode(NativeId::getItemCollected, NativeMode::Slow, 60);
    const auto start = std::chrono::steady_clock::now();
    const Answer a = call(world, "getItemCollected", {0xAA000002});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(60));
    EXPECT_EQ(a.i32(), 1);
    world.setNativeMode(NativeId::getItemCollected, NativeMode::Normal);
    EXPECT_EQ(call(world, "getItemCollected", {0xAA000002}).i32(), 1);
    EXPECT_EQ(world.nativeCalls(NativeId::getItemCollected), 2u);
}

TEST(StandinNatives, TooFewWordsGiveTheZeroResult) {
    World world;
    const Answer player = call(world, "getPlayerCharacter", {});
    EXPECT_EQ(call(world, "entityExists", {player.u64(0)}).i32(), 0);
    EXPECT_EQ(call(world, "entityExists", {player.u64(0), player.u64(8)}).i32(), 1);
}

TEST(StandinNatives, PlayerRefPositionAndLoadingScreen) {
    World world;
    world.placePlayer(1000, -250);
    const Answer ref = call(world, "getPlayerCharacter", {});
    const Answer pos = call(world, "getEntityPosition", {ref.u64(0), ref.u64(8), 0});
    EXPECT_FLOAT_EQ(pos.f(0), 1000.0f);
    EXPECT_FLOAT_EQ(pos.f(4), -250.0f);
    EXPECT_NEAR(pos.f(8), groundHeight(1000, -250), 0.01);
    EXPECT_EQ(pos.f(12), 0.0f);

    world.setPlayerPresent(false);
    const Answer none = call(world, "getPlayerCharacter", {});
    EXPECT_EQ(none.u64(0) | none.u64(8), 0u);
    EXPECT_EQ(call(world, "entityExists", {ref.u64(0), ref.u64(8)}).i32(), 0);
    world.setPlayerPresent(true);
    // A new character: the old reference is stale, the new one works.
    EXPECT_EQ(call(world, "entityExists", {ref.u64(0), ref.u64(8)}).i32(), 0);
    const Answer fresh = call(world, "getPlayerCharacter", {});
    EXPECT_EQ(call(world, "entityExists", {fresh.u64(0), fresh.u64(8)}).i32(), 1);
}

// The ground probe answers only once the area around the target has streamed in, as the
// teleport's ground search expects.
TEST(StandinNatives, GroundProbeWaitsForTheAreaToLoad) {
    World world;
    world.setAreaLoadSeconds(0.2);
    const Answer ref = call(world, "getPlayerCharacter", {});
    const float tx = 2500, ty = 2400;
    auto probe = [&](float h, float& height) {
        height = 0;
        std::uint8_t normal[16] = {};
        return call(world, "probeGroundHeight",
                    {vecWord(tx, ty), vecWord(h, 0), addr(&height), addr(normal)})
            .i32();
    };
    float height = 0;
    EXPECT_EQ(probe(600, height), 0);
    call(world, "setEntityFrozen", {ref.u64(0), ref.u64(8), 1});
    call(world, "requestAreaLoad", {vecWord(tx, ty), vecWord(45, 0)});
    call(world, "setEntityPosition",
         {ref.u64(0), ref.u64(8), vecWord(tx, ty), vecWord(45, 0), 0, 0, 0, 0});
    EXPECT_EQ(call(world, "isAreaReady", {ref.u64(0), ref.u64(8)}).i32(), 0);
    world.step(0.1);
    EXPECT_EQ(probe(600, height), 0);
    world.step(0.15);
    EXPECT_EQ(probe(600, height), 1);
    EXPECT_NEAR(height, groundHeight(tx, ty), 0.01);
    EXPECT_GT(height, 45.0f);  // the mountain: probing from 45 m finds nothing
    EXPECT_EQ(probe(45, height), 0);
    EXPECT_EQ(call(world, "isAreaReady", {ref.u64(0), ref.u64(8)}).i32(), 1);
    // Frozen in the air, the player stays; unfrozen, it comes down onto the ground.
    world.step(0.5);
    EXPECT_FLOAT_EQ(world.player().z, 45.0f);
    call(world, "setEntityFrozen", {ref.u64(0), ref.u64(8), 0});
    world.step(1.0);
    EXPECT_NEAR(world.player().z, groundHeight(tx, ty), 0.01);
}

TEST(StandinNatives, VehicleIsMovedWithItsDriverAndMayVanish) {
    World world;
    world.enterVehicle();
    const Answer ref = call(world, "getPlayerCharacter", {});
    EXPECT_EQ(call(world, "isInVehicle", {ref.u64(0), ref.u64(8)}).i32(), 1);
    const Answer car = call(world, "getVehicleOf", {ref.u64(0), ref.u64(8), 0});
    ASSERT_NE(car.u64(0), 0u);
    EXPECT_EQ(call(world, "entityExists", {car.u64(0), car.u64(8)}).i32(), 1);
    call(world, "setEntityPosition",
         {car.u64(0), car.u64(8), vecWord(-900, 800), vecWord(30, 0), 0, 0, 0, 0});
    EXPECT_FLOAT_EQ(world.player().x, -900.0f);
    EXPECT_TRUE(world.player().inVehicle);
    world.setVehicleExists(false);
    EXPECT_EQ(call(world, "entityExists", {car.u64(0), car.u64(8)}).i32(), 0);
}

TEST(StandinNatives, PickupsAnswerThroughTheNativesOfTheirKind) {
    World world;
    const std::uint64_t story = textHash("story000");
    world.addCategory({.id = 0x500, .subcategory = 0, .total = 5});
    world.addItem({.id = 0x10000001, .category = 0x500, .kind = 'c'});
    world.addItem({.id = 0x10000002, .category = 0x500, .kind = 'p'});
    world.addItem({.id = 0x10000003, .category = 0x500});  // not in the plug-in's list
    world.addItem({.id = 0x20000001, .track = ItemTrack::Gang});
    world.addItem({.id = 0x30000001, .track = ItemTrack::Meditation});
    world.addItem({.id = 0x40000001, .track = ItemTrack::Robbed});
    world.addItem({.id = 0x50000001, .track = ItemTrack::Completion});
    world.addItem({.id = 0x60000001, .track = ItemTrack::Kit});

    EXPECT_EQ(call(world, "getCategoryFound", {0x500, 0}).i32(), 0);
    EXPECT_EQ(call(world, "getCategoryTotal", {0x500, 0}).i32(), 5);
    EXPECT_EQ(call(world, "getItemCategory", {0x10000002}).i32(), 0x500);
    for (std::uint32_t id : {0x10000001u, 0x10000002u, 0x20000001u, 0x30000001u, 0x40000001u,
                             0x50000001u, 0x60000001u}) {
        EXPECT_TRUE(world.pickup(id));
    }
    EXPECT_TRUE(world.pickup(0x10000003));
    EXPECT_FALSE(world.pickup(0x7777));
    EXPECT_EQ(call(world, "getItemCollected", {0x10000001}).i32(), 1);
    EXPECT_EQ(call(world, "getItemCollected", {0x7777}).i32(), 0);
    EXPECT_EQ(call(world, "getCategoryFound", {0x500, 0}).i32(), 3);
    EXPECT_EQ(call(world, "getCategoryFound", {0x500, 1}).i32(), 0);

    struct StatCase {
        std::string_view native;
        StatKeyRecord key;
        std::int32_t valid, value;
    };
    const StatCase stats[] = {
        {"readStatBool", {0x7b9f9321u, 0, 0x20000001, {}}, 1, 1},
        {"readStatBool", {0xa74bee3du, 0x30000001, story, {}}, 1, 1},
        {"readStatInt", {textHash("robbed"), 0x40000001, story, {}}, 1, 1},
        {"readStatInt", {textHash("completionstate"), 0x50000001, story, {}}, 1, 1},
        {"readStatInt", {textHash("completionstate"), 0x50000001, 0, {}}, 0, 0},
        {"readStatBool", {0x7b9f9321u, 0, 0x20000002, {}}, 0, 0},
    };
    for (const StatCase& s : stats) {
        std::int32_t out = 0;
        EXPECT_EQ(call(world, "isStatValid", {addr(&s.key)}).i32(), s.valid);
        EXPECT_EQ(call(world, s.native, {addr(&s.key), addr(&out)}).i32(), s.valid);
        EXPECT_EQ(out, s.value);
    }

    const auto inventories = world.inventoryIds();
    const std::uint32_t inv0 = static_cast<std::uint32_t>(inventories[0]);
    const std::uint32_t inv1 = static_cast<std::uint32_t>(inventories[1]);
    EXPECT_EQ(call(world, "getInventoryCount", {inv0, 0x60000001, 0}).i32(), 1);
    EXPECT_EQ(call(world, "getInventoryCount", {inv1, 0x60000001, 0}).i32(), 0);
    const Answer ref = call(world, "getPlayerCharacter", {});
    const Answer own = call(world, "getCharacterInventory", {ref.u64(0), ref.u64(8)});
    EXPECT_EQ(own.u64(0), inventories[0]);
    EXPECT_NE(own.u64(0) >> 32, 0u);  // the raw value is wider than the id
    EXPECT_EQ(call(world, "getInventoryBySlot", {2}).u64(0), inventories[2]);
}

TEST(StandinNatives, BlipsLiveUntilRemovedAndCanBeRefused) {
    World world;
    const std::int32_t handle =
        call(world, "addBlip", {0xABCD, vecWord(10, 20), vecWord(5, 0)}).i32();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(call(world, "blipExists", {std::uint32_t(handle)}).i32(), 1);
    call(world, "setBlipSprite", {std::uint32_t(handle), 0x77, 1});
    call(world, "setBlipLabel", {std::uint32_t(handle), 0x33e2e9fd});
    ASSERT_EQ(world.blips().size(), 1u);
    EXPECT_EQ(world.blips()[0].sprite, 0x77u);
    EXPECT_EQ(world.blips()[0].label, 0x33e2e9fdu);
    EXPECT_FLOAT_EQ(world.blips()[0].y, 20.0f);
    std::uint64_t slot = std::uint32_t(handle);
    call(world, "removeBlip", {addr(&slot)});
    EXPECT_EQ(call(world, "blipExists", {std::uint32_t(handle)}).i32(), 0);
    world.setRefuseBlips(true);
    EXPECT_EQ(call(world, "addBlip", {0xABCD, vecWord(10, 20), vecWord(5, 0)}).i32(), 0);
}

TEST(StandinWorld, WalkingMapPanAndZoomFollowTheClock) {
    World world;
    world.placePlayer(0, 0);
    world.walkTo(400, 0, 4.0);
    for (int i = 0; i < 120; ++i) {
        world.step(1.0 / 60);
    }
    EXPECT_NEAR(world.player().x, 200.0, 1.0);
    EXPECT_NEAR(world.player().heading, 90.0f, 0.01);
    world.openMap();
    ASSERT_NEAR(world.map().centerX, 200.0, 1.0);
    world.centerMap(200, 0);
    world.panMap(600, 0, 1.0);
    world.zoomMap(4.0, 1.0);
    for (int i = 0; i < 70; ++i) {
        world.step(1.0 / 60);
    }
    EXPECT_NEAR(world.map().centerX, 800.0, 1e-6);
    EXPECT_DOUBLE_EQ(world.map().zoom, 4.0);
    EXPECT_DOUBLE_EQ(world.map().cursorX, world.map().centerX);
    for (double x = -4000; x <= 4000; x += 250) {
        for (double y = -4000; y <= 4000; y += 250) {
            const double h = groundHeight(x, y);
            ASSERT_GT(h, -20.0);
            ASSERT_LT(h, 1200.0);
        }
    }
}

TEST(StandinWorld, WorldFileDecidesItemsInventoriesGroundAndAcceptedBlips) {
    const auto parsed = kmap::worlddata::parseWorldData(
        "karvona-world 1\n"
        "build 12345678\n"
        "bounds -4000 -4000 4000 4000\n"
        "player -1520 -1880 6.5 90 150 0\n"
        "heights 3 2 -4000 -4000 4000\n"
        "hrow 0 -30 2 5\n"
        "hrow 1 40 120 300\n"
        "category 5A1F0001 00000000 2 Murals\n"
        "item 8C21D0A4 collect 5A1F0001 00000000 -1744.2 -2087.9 4.8 0 c gs:230114\n"
        "item 8C21D0A5 collect 5A1F0001 00000000 -1301.7 -1920 6.1 1 - -\n"
        "item 41C0FFEE kit 00000000 00000000 -900 -1500 7 1 k gs:231002\n"
        "inventory 0 000000015C0A1001\n"
        "owned 000000015C0A1001 41C0FFEE 1\n"
        "style 8B8A5A7E blip_style_pickup_object\n");
    ASSERT_TRUE(parsed.world) << parsed.errorLine << ": " << parsed.error;
    World world;
    world.load(*parsed.world);
    EXPECT_EQ(world.gameBuild(), 0x12345678u);
    EXPECT_EQ(world.player().value, 150.0f);
    EXPECT_NEAR(world.groundAt(0, 0), parsed.world->heights.heightAt(0, 0), 1e-9);
    EXPECT_NEAR(world.player().z, parsed.world->heights.heightAt(-1520, -1880), 1e-9);
    EXPECT_EQ(call(world, "getCategoryTotal", {0x5A1F0001, 0}).i32(), 2);
    EXPECT_EQ(call(world, "getCategoryFound", {0x5A1F0001, 0}).i32(), 1);
    EXPECT_EQ(call(world, "getItemCollected", {0x8C21D0A4}).i32(), 0);
    world.pickup(0x8C21D0A4);
    EXPECT_EQ(call(world, "getItemCollected", {0x8C21D0A4}).i32(), 1);
    EXPECT_EQ(call(world, "getCategoryFound", {0x5A1F0001, 0}).i32(), 2);
    EXPECT_EQ(call(world, "getInventoryBySlot", {0}).u64(0), 0x000000015C0A1001ull);
    EXPECT_EQ(call(world, "getInventoryCount", {0x5C0A1001, 0x41C0FFEE, 0}).i32(), 1);
    EXPECT_EQ(call(world, "addBlip", {0x12345, vecWord(1, 2), vecWord(3, 0)}).i32(), 0);
    EXPECT_GT(call(world, "addBlip", {0x8B8A5A7E, vecWord(1, 2), vecWord(3, 0)}).i32(), 0);
}
