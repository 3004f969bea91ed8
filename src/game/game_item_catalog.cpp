#include "game/game_item_catalog.h"

#include "game/line_tokens.h"
#include "platform/files.h"
#include "platform/text_lines.h"

namespace kmap {

namespace {

template <typename Map>
auto& entryFor(Map& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) {
        it = map.emplace(std::string(name), typename Map::mapped_type{}).first;
    }
    return it->second;
}

}  // namespace

void GameItemCatalog::clear() {
    items_.clear();
    index_.clear();
    countPools_.clear();
    positionPools_.clear();
    poolItemCounts_.clear();
}

bool GameItemCatalog::load(const std::filesystem::path& path) {
    auto text = platform::readWholeFile(path);
    if (!text) {
        clear();
        return false;
    }
    return parse(*text);
}

bool GameItemCatalog::parse(std::string_view text) {
    clear();
    forEachTextLine(text, [this](std::string_view line) {
        std::string_view tokens[3];
        if (game_text::splitTokens(line, tokens, 3) < 3) {
            return;
        }
        if (tokens[0] == "=") {
            entryFor(countPools_, tokens[1]).markers.emplace_back(tokens[2]);
            return;
        }
        if (tokens[0] == "@") {
            entryFor(positionPools_, tokens[1]).emplace_back(tokens[2]);
            return;
        }
        if (tokens[0].size() != 8 || tokens[1].size() != 1) {
            return;
        }
        auto id = game_text::parseHexDigits(tokens[0]);
        if (!id || index_.count(*id) != 0) {
            return;
        }
        index_.emplace(*id, items_.size());
        char kind = tokens[1][0];
        if (kind == 's') {
            ++entryFor(countPools_, tokens[2]).count;
        } else if (kind == 'j' || kind == 'm' || kind == 'p' || kind == 'q') {
            ++entryFor(poolItemCounts_, tokens[2]);
        }
        items_.push_back(GameItem{*id, kind, std::string(tokens[2])});
    });
    return !items_.empty();
}

const GameItem* GameItemCatalog::find(uint32_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &items_[it->second];
}

const std::vector<std::string>* GameItemCatalog::positionPool(std::string_view name) const {
    auto it = positionPools_.find(name);
    return it == positionPools_.end() ? nullptr : &it->second;
}

const CountPool* GameItemCatalog::countPool(std::string_view name) const {
    auto it = countPools_.find(name);
    return it == countPools_.end() ? nullptr : &it->second;
}

uint64_t GameItemCatalog::poolItemCount(std::string_view name) const {
    auto it = poolItemCounts_.find(name);
    return it == poolItemCounts_.end() ? 0 : it->second;
}

}  // namespace kmap
