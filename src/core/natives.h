#pragma once
// The native call layer: the only way the plug-in calls the game's script functions.
//
// A native is named by a 64-bit hash. Every argument is one or more 64-bit words pushed through
// the host, then the host's call returns a pointer to the result storage (possibly null):
// - 32-bit values (integers, booleans, 32-bit hashes) are pushed zero-extended;
// - addresses (out-parameters and by-reference arguments) are pushed as the 64-bit address of
//   the caller's storage, which the caller zero-fills first;
// - 16-byte values (EntityRef, Vec3f) are pushed as two words, bytes 0-7 first.
// When nativeInit, nativePush64 or nativeCall is not bound, or the result pointer is null, every
// call returns its zero result (0, 0.0f, an empty EntityRef, a zero Vec3f) and, when unbound,
// calls nothing at all.
//
// Threads: natives are called from the host's script thread only. One call is a sequence of
// host calls that must not interleave with another call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kmap {

// An opaque 16-byte reference to a character or vehicle; empty when both halves are 0.
struct EntityRef {
    uint64_t low = 0;   // bytes 0-7
    uint64_t high = 0;  // bytes 8-15
    bool empty() const { return low == 0 && high == 0; }
};

// x, y, z as 32-bit floats at offsets 0, 4, 8; bytes 12-15 are zero.
struct Vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t zero = 0;
};

// A statistics key, passed by address to the statistics natives.
struct StatKey {
    uint32_t nameHash = 0;
    uint32_t index = 0;
    uint64_t owner = 0;
    uint64_t reserved[2] = {0, 0};
};

// A 16-byte out area that a native fills and the caller does not interpret.
struct OutArea16 {
    uint64_t words[2] = {0, 0};
};

static_assert(sizeof(EntityRef) == 16);
static_assert(sizeof(Vec3f) == 16);
static_assert(sizeof(StatKey) == 32);
static_assert(sizeof(OutArea16) == 16);

// Every native the plug-in uses, as X(name, hash), in one list: the hash constants, NativeId and
// the catalogue below are all made from it, so a native is named and hashed in one place.
#define KMAP_NATIVES(X)                             \
    X(getPlayerCharacter, 0x6471f11ff69d8a77ULL)    \
    X(entityExists, 0xd1f0e9882bd42914ULL)          \
    X(getEntityPosition, 0x6c660bb25792a0f9ULL)     \
    X(getEntityHeading, 0x91d0aaf83dcf226aULL)      \
    X(getRotationVector, 0xa7d6a859fdad2d4aULL)     \
    X(getEntityValue, 0x5acc207e04945aefULL)        \
    X(isInVehicle, 0x124601077d955a79ULL)           \
    X(querySuppression, 0x20d007b80ab8d37fULL)      \
    X(getVehicleOf, 0xe5d157829f6b52feULL)          \
    X(setEntityFrozen, 0x294e68ab82610485ULL)       \
    X(requestAreaLoad, 0x9d5fcc36f5c8df0eULL)       \
    X(setEntityPosition, 0x53e25c7adc65ccaeULL)     \
    X(probeGroundHeight, 0x9ce61954d5d63565ULL)     \
    X(isAreaReady, 0xad4630a3414e9ff6ULL)           \
    X(getItemCollected, 0xb2c37e9607c2c225ULL)      \
    X(getItemCategory, 0xe5a161098da2ad0dULL)       \
    X(getItemSubcategory, 0x99a897b09fad4b21ULL)    \
    X(getCategoryFound, 0x2ff01ea5ab9e37deULL)      \
    X(getCategoryTotal, 0x9d152bcb9d354824ULL)      \
    X(getItemTurnedIn, 0x2bb9115365fc0dd5ULL)       \
    X(isStatValid, 0xe368bc003b701e68ULL)           \
    X(readStatBool, 0x518c0b70ee4a192dULL)          \
    X(readStatInt, 0x37fd10c1898043d5ULL)           \
    X(getCharacterInventory, 0x5c09919cec2dcb5dULL) \
    X(getInventoryBySlot, 0x1d700ea3d8997483ULL)    \
    X(getInventoryCount, 0x368842118780fa2ULL)      \
    X(addBlip, 0x9692ffdaab262acULL)                \
    X(blipExists, 0xbf7f4c4e327d05e8ULL)            \
    X(removeBlip, 0xb8555ab50d3c3625ULL)            \
    X(setBlipSprite, 0xf812ada38b08b2cdULL)         \
    X(setBlipLabel, 0xddbb343e2839e45eULL)

// A native by name, for code that keeps something per native (the stand-in game's switches).
// Its value is the native's position in native::all.
enum class NativeId : uint8_t {
#define KMAP_NATIVE_ID(name, hash) name,
    KMAP_NATIVES(KMAP_NATIVE_ID)
#undef KMAP_NATIVE_ID
};

namespace native {

// The hash of each native: native::getPlayerCharacter, native::addBlip, ...
#define KMAP_NATIVE_HASH(name, hash) inline constexpr uint64_t name = hash;
KMAP_NATIVES(KMAP_NATIVE_HASH)
#undef KMAP_NATIVE_HASH

struct Entry {
    NativeId id;
    const char* name;
    uint64_t hash;
};

// Every native with its name and hash, in NativeId order.
inline constexpr auto all = std::to_array<Entry>({
#define KMAP_NATIVE_ENTRY(name, hash) {NativeId::name, #name, hash},
    KMAP_NATIVES(KMAP_NATIVE_ENTRY)
#undef KMAP_NATIVE_ENTRY
});

constexpr const Entry& entry(NativeId id) {
    return all[static_cast<size_t>(id)];
}

}  // namespace native

// Whether the running game offers the native: false when the host has no nativeExists.
// Features ask once, at start-up.
bool nativeAvailable(uint64_t hash);

// The argument words of one call (at most 8).
struct NativeWords {
    static constexpr size_t capacity = 8;
    uint64_t word[capacity] = {};
    size_t count = 0;
    void add(uint64_t value) { word[count++] = value; }
};

// The invocation protocol: init, push every word, call. Returns the host's result pointer, or
// null when an entry is unbound (then nothing is called) or the host returned none.
const void* invokeNative(uint64_t hash, const NativeWords& words);

// Argument words by type. Other integer types are deliberately not accepted: say uint32_t or
// uint64_t.
inline void appendArgument(NativeWords& words, uint32_t value) {
    words.add(value);
}
inline void appendArgument(NativeWords& words, uint64_t value) {
    words.add(value);
}
inline void appendArgument(NativeWords& words, const EntityRef& ref) {
    words.add(ref.low);
    words.add(ref.high);
}
inline void appendArgument(NativeWords& words, const Vec3f& vec) {
    uint64_t halves[2];
    std::memcpy(halves, &vec, sizeof halves);
    words.add(halves[0]);
    words.add(halves[1]);
}
template <typename T>
void appendArgument(NativeWords& words, T* address) {
    words.add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)));
}

template <typename T>
inline constexpr size_t kArgumentWords =
    std::is_same_v<T, EntityRef> || std::is_same_v<T, Vec3f> ? 2 : 1;

// Reads a result of type int32_t, uint32_t, float, uint64_t, EntityRef or Vec3f; the zero value
// when `result` is null.
template <typename Result>
Result readNativeResult(const void* result) {
    static_assert(std::is_same_v<Result, int32_t> || std::is_same_v<Result, uint32_t> ||
                      std::is_same_v<Result, float> || std::is_same_v<Result, uint64_t> ||
                      std::is_same_v<Result, EntityRef> || std::is_same_v<Result, Vec3f>,
                  "native results are 32-bit integers or floats, 64-bit integers or 16 bytes");
    Result value{};
    if (result != nullptr) {
        std::memcpy(&value, result, sizeof value);
    }
    return value;
}

// The typed wrapper for every argument and result shape: callNative<int32_t>(hash, ref, 0u),
// callNative<void>(hash, ref, vec, 0u, 0u, 0u, 0u), ...
template <typename Result, typename... Args>
Result callNative(uint64_t hash, const Args&... args) {
    static_assert((kArgumentWords<Args> + ... + 0) <= NativeWords::capacity,
                  "a native takes at most 8 argument words");
    NativeWords words;
    (appendArgument(words, args), ...);
    const void* result = invokeNative(hash, words);
    if constexpr (!std::is_void_v<Result>) {
        return readNativeResult<Result>(result);
    }
}

// The natives by name. Integer results are the game's answer as is: callers test for non-zero
// (or greater than 0 where a count is meant).
EntityRef getPlayerCharacter();
int32_t entityExists(const EntityRef& ref);
Vec3f getEntityPosition(const EntityRef& ref);
float getEntityHeading(const EntityRef& ref);
Vec3f getRotationVector(uint32_t order);  // the plug-in asks with order 2
float getEntityValue(const EntityRef& ref);
int32_t isInVehicle(const EntityRef& ref);
int32_t querySuppression();
EntityRef getVehicleOf(const EntityRef& ref);
void setEntityFrozen(const EntityRef& ref, bool frozen);
void requestAreaLoad(const Vec3f& position);
void setEntityPosition(const EntityRef& ref, const Vec3f& position);
// Non-zero when *groundHeight holds a ground height below `probe`.
int32_t probeGroundHeight(const Vec3f& probe, float* groundHeight, OutArea16* area);
int32_t isAreaReady(const EntityRef& ref);
int32_t getItemCollected(uint32_t gameId);
uint32_t getItemCategory(uint32_t gameId);
uint32_t getItemSubcategory(uint32_t gameId);
int32_t getCategoryFound(uint32_t category, uint32_t subcategory);
int32_t getCategoryTotal(uint32_t category, uint32_t subcategory);
int32_t getItemTurnedIn(uint32_t gameId);
int32_t isStatValid(const StatKey* key);
int32_t readStatBool(const StatKey* key, int32_t* value);
int32_t readStatInt(const StatKey* key, int32_t* value);
uint64_t getCharacterInventory(const EntityRef& ref);
uint64_t getInventoryBySlot(uint32_t slot);
int32_t getInventoryCount(uint32_t inventory, uint32_t itemId);
int32_t addBlip(uint32_t styleHash, const Vec3f& position);  // the handle; 0: refused
int32_t blipExists(uint32_t handle);
void removeBlip(uint64_t* handleSlot);
void setBlipSprite(uint32_t handle, uint32_t spriteHash, uint32_t flag);
void setBlipLabel(uint32_t handle, uint32_t labelHash);

}  // namespace kmap
