#include "game/probe_files.h"

#include <cstdio>

#include "game/line_tokens.h"
#include "game/text_hash.h"
#include "platform/text_lines.h"

namespace kmap {

namespace {

// "0x" followed by at least one hexadecimal digit, all of the token consumed.
bool readPrefixedHex(std::string_view token, uint32_t& value) {
    if (token.size() < 3 || token.substr(0, 2) != "0x") {
        return false;
    }
    auto parsed = game_text::parseHexDigits(token.substr(2));
    if (!parsed) {
        return false;
    }
    value = *parsed;
    return true;
}

// Reads "valid=%d ok=%d value=%d" right after `marker` in `line`; false when the marker is absent
// or the numbers do not follow.
bool readOwnerPart(const std::string& line, std::string_view marker, int& ok, int& value) {
    size_t at = line.find(marker);
    if (at == std::string::npos) {
        return false;
    }
    int valid = 0;
    return std::sscanf(line.c_str() + at + marker.size(), "valid=%d ok=%d value=%d", &valid, &ok,
                       &value) == 3;
}

}  // namespace

std::vector<std::string> parseProbeNames(std::string_view text) {
    std::vector<std::string> names;
    forEachTextLine(text, [&names](std::string_view line) {
        line = game_text::trimEndCrSpace(line);
        if (line.empty() || line[0] == '#') {
            return;
        }
        names.emplace_back(line);
    });
    return names;
}

uint32_t probeNameHash(std::string_view name) {
    if (name.size() >= 2 && name.substr(0, 2) == "0x") {
        return game_text::parseHexPrefix(name.substr(2));
    }
    return textHash(name);
}

std::vector<StatProbeEntry> parseStatProbe(std::string_view text) {
    std::vector<StatProbeEntry> entries;
    forEachTextLine(text, [&entries](std::string_view line) {
        std::string_view tokens[4];
        if (game_text::splitTokens(line, tokens, 4) < 4 || tokens[0][0] == '#') {
            return;
        }
        if (tokens[1] != "int" && tokens[1] != "bool") {
            return;
        }
        StatProbeEntry entry;
        if (!readPrefixedHex(tokens[2], entry.hash) || !readPrefixedHex(tokens[3], entry.index)) {
            return;
        }
        entry.name = std::string(tokens[0]);
        entry.isBool = tokens[1] == "bool";
        entries.push_back(std::move(entry));
    });
    return entries;
}

std::string_view statProbeGroupKey(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return name;
    }
    std::string_view last = name.substr(dot + 1);
    if (last.size() == 8 && game_text::parseHexDigits(last)) {
        return name.substr(0, dot);
    }
    return name;
}

std::vector<StatProbeGroup> summarizeStatProbe(const std::vector<std::string_view>& names,
                                               const std::vector<std::string>& results) {
    std::vector<StatProbeGroup> groups;
    for (size_t i = 0; i < names.size() && i < results.size(); ++i) {
        std::string_view key = statProbeGroupKey(names[i]);
        StatProbeGroup* group = nullptr;
        for (auto& existing : groups) {
            if (existing.key == key) {
                group = &existing;
                break;
            }
        }
        if (group == nullptr) {
            groups.push_back(StatProbeGroup{std::string(key)});
            group = &groups.back();
        }
        ++group->lines;
        int ok = 0;
        int value = 0;
        if (readOwnerPart(results[i], "owner 0: ", ok, value)) {
            group->ownerZeroAnswered += ok;
            group->ownerZeroNonZero += (ok != 0 && value != 0) ? 1 : 0;
        }
        ok = 0;
        value = 0;
        if (readOwnerPart(results[i], "owner story000: ", ok, value)) {
            group->ownerStoryAnswered += ok;
            group->ownerStoryNonZero += (ok != 0 && value != 0) ? 1 : 0;
        }
    }
    return groups;
}

}  // namespace kmap
