#pragma once
// What a minimap blip looks like: the icon rules of data/minimap_icons.txt (which blip style,
// sprite and label a marker's blip gets) and the name list of data/minimap_catalog.txt (the
// styles and sprites the catalog mode lays out around the player).
//
// minimap_icons.txt, line by line (trailing '\r', spaces and tabs cut; empty lines and lines
// starting with "#" skipped):
//   label KIND item       blips of items of this kind letter carry the item's own game id
//   label KIND 0xHHHH     blips of this kind carry that label hash ('*': every other kind)
//   STYLE SPRITE MATCH    a rule: blip style and sprite names ("-": no sprite), then the
//                         category or group name it matches exactly (may hold spaces)
// A file that yields no rule gives one built-in rule and the built-in labels alone.
//
// minimap_catalog.txt: "name [flag [label]]" per line; the flag is off only when it is "0",
// the label is read when it starts with "0x".
//
// Pure text work on the caller's text; the loaders read the file whole. Each thread keeps its
// own instance.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kmap {

struct IconRule {
    std::string match;  // the category or group name, compared exactly
    std::string style;
    std::string sprite;  // empty: none
    uint32_t styleHash = 0;
    uint32_t spriteHash = 0;  // 0 when there is no sprite
};

class MinimapIconRules {
public:
    MinimapIconRules();

    // Reads the file; a missing file or one without a rule gives the built-in rule. The number
    // of rules (at least 1).
    size_t load(const std::filesystem::path& path);
    size_t parse(std::string_view text);

    const std::vector<IconRule>& rules() const { return rules_; }

    // The index of the first rule matching the category name, else of the first matching the
    // group name, else -1.
    int32_t ruleFor(std::string_view categoryName, std::string_view groupName) const;

    // The label hash of a blip for an item of this kind and game id: the kind's label (or that
    // of '*' when the kind is 0 or has none), the game id itself where that label is 0, and the
    // label of '*' where the game id is 0 too. 0 when there is nothing to go by.
    uint32_t labelFor(char kind, uint32_t gameId) const;

private:
    void useBuiltIn();

    std::vector<IconRule> rules_;
    std::map<char, uint32_t> labels_;
};

struct CatalogEntry {
    std::string name;
    bool flag = true;
    uint32_t label = 0;
};

std::vector<CatalogEntry> parseMinimapCatalog(std::string_view text);
std::vector<CatalogEntry> loadMinimapCatalog(const std::filesystem::path& path);

// FNV-1a over the bytes, 64 bits: a marker's identity across blip target lists.
uint64_t markerKeyHash(std::string_view key);

}  // namespace kmap
