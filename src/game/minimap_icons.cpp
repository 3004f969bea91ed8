#include "game/minimap_icons.h"

#include "game/line_tokens.h"
#include "game/text_hash.h"
#include "platform/files.h"
#include "platform/text_lines.h"

namespace kmap {

namespace {

constexpr uint32_t kCollectibleLabel = 0x33e2e9fd;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || isBlank(line.back()))) {
        line.remove_suffix(1);
    }
    return line;
}

// The next blank-separated token from `at`; `at` moves past it.
std::string_view nextToken(std::string_view line, size_t& at) {
    while (at < line.size() && isBlank(line[at])) {
        ++at;
    }
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at])) {
        ++at;
    }
    return line.substr(start, at - start);
}

// strtoul-style: the hexadecimal digits after "0x", as far as they go.
uint32_t prefixedHex(std::string_view token) {
    return game_text::parseHexPrefix(token.substr(2));
}

IconRule makeRule(std::string_view match, std::string_view style, std::string_view sprite) {
    IconRule rule;
    rule.match = std::string(match);
    rule.style = std::string(style);
    rule.sprite = std::string(sprite);
    rule.styleHash = textHash(style);
    rule.spriteHash = sprite.empty() ? 0 : textHash(sprite);
    return rule;
}

}  // namespace

MinimapIconRules::MinimapIconRules() {
    useBuiltIn();
}

void MinimapIconRules::useBuiltIn() {
    rules_.clear();
    rules_.push_back(
        makeRule("Unique Weapon Variant", "blip_style_pickup_weapon", "blip_weapon_pistol"));
    labels_.clear();
    labels_['k'] = 0;
    labels_['*'] = kCollectibleLabel;
}

size_t MinimapIconRules::load(const std::filesystem::path& path) {
    return parse(platform::readWholeFile(path).value_or(std::string()));
}

size_t MinimapIconRules::parse(std::string_view text) {
    rules_.clear();
    labels_.clear();
    labels_['k'] = 0;
    labels_['*'] = kCollectibleLabel;
    forEachTextLine(text, [this](std::string_view line) {
        line = trimEnd(line);
        if (line.empty() || line[0] == '#') {
            return;
        }
        size_t at = 0;
        if (line.substr(0, 6) == "label ") {
            at = 6;
            const std::string_view kind = nextToken(line, at);
            const std::string_view value = nextToken(line, at);
            if (kind.size() != 1) {
                return;
            }
            if (value == "item") {
                labels_[kind[0]] = 0;
            } else if (value.substr(0, 2) == "0x") {
                labels_[kind[0]] = prefixedHex(value);
            }
            return;
        }
        const std::string_view style = nextToken(line, at);
        const std::string_view sprite = nextToken(line, at);
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        const std::string_view match = line.substr(at);
        if (sprite.empty() || match.empty()) {
            return;
        }
        rules_.push_back(makeRule(match, style, sprite == "-" ? std::string_view() : sprite));
    });
    if (rules_.empty()) {
        useBuiltIn();
    }
    return rules_.size();
}

int32_t MinimapIconRules::ruleFor(std::string_view categoryName, std::string_view groupName) const {
    for (size_t i = 0; i < rules_.size(); ++i) {
        if (rules_[i].match == categoryName) {
            return static_cast<int32_t>(i);
        }
    }
    for (size_t i = 0; i < rules_.size(); ++i) {
        if (rules_[i].match == groupName) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t MinimapIconRules::labelFor(char kind, uint32_t gameId) const {
    auto entry = kind != 0 ? labels_.find(kind) : labels_.end();
    if (entry == labels_.end()) {
        entry = labels_.find('*');
    }
    if (entry == labels_.end()) {
        return 0;
    }
    if (entry->second != 0) {
        return entry->second;
    }
    if (gameId != 0) {
        return gameId;
    }
    const auto any = labels_.find('*');
    return any == labels_.end() ? 0 : any->second;
}

std::vector<CatalogEntry> parseMinimapCatalog(std::string_view text) {
    std::vector<CatalogEntry> entries;
    forEachTextLine(text, [&entries](std::string_view line) {
        line = game_text::trimEndCrSpace(line);
        if (line.empty() || line[0] == '#') {
            return;
        }
        std::string_view tokens[3];
        const size_t count = game_text::splitTokens(line, tokens, 3);
        if (count == 0) {
            return;
        }
        CatalogEntry entry;
        entry.name = std::string(tokens[0]);
        entry.flag = count < 2 || tokens[1] != "0";
        if (count > 2 && tokens[2].size() > 1 && tokens[2].substr(0, 2) == "0x") {
            entry.label = prefixedHex(tokens[2]);
        }
        entries.push_back(std::move(entry));
    });
    return entries;
}

std::vector<CatalogEntry> loadMinimapCatalog(const std::filesystem::path& path) {
    return parseMinimapCatalog(platform::readWholeFile(path).value_or(std::string()));
}

uint64_t markerKeyHash(std::string_view key) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : key) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace kmap
