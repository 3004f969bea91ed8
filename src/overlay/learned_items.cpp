#include "overlay/learned_items.h"

#include <cstdio>
#include <system_error>

#include "game/line_tokens.h"
#include "platform/files.h"
#include "platform/text_lines.h"

namespace kmap {

namespace {

constexpr std::string_view kHeader =
    "# Learnt by KarvonaNativeMap: game id of a collectible matched by position -> its map "
    "marker.\n"
    "# A wrong line can be deleted; the pair is learnt again at the next pickup of that item.\n";

// Any bytes that can be read are a learnt-pairs file (lines that fit nothing are skipped).
bool readsAsPairs(std::string_view) {
    return true;
}

}  // namespace

void LearnedItems::load(const std::filesystem::path& path) {
    path_ = path;
    backups_.folder = path.parent_path() / "backups";
    backups_.stem = "learned_items";
    backups_.extension = ".txt";
    pairs_.clear();
    restoredFrom_.reset();
    if (auto text = platform::readWholeFile(path)) {
        parse(*text);
        return;
    }
    restore();
}

void LearnedItems::restore() {
    const std::optional<UsableBackup> backup = backups_.newestUsable(&readsAsPairs);
    if (!backup) {
        return;
    }
    parse(backup->bytes);
    restoredFrom_ = backup->date;
    std::error_code ec;
    const bool existed = std::filesystem::exists(path_, ec);
    (void)putBackInPlace(path_, backup->bytes, "Learnt pairs file",
                         existed ? "could not be read" : "was missing", backup->date);
}

void LearnedItems::parse(std::string_view text) {
    pairs_.clear();
    forEachTextLine(text, [this](std::string_view line) {
        if (line.empty() || line[0] == '#') {
            return;
        }
        std::string_view tokens[2];
        if (game_text::splitTokens(line, tokens, 2) < 2 || tokens[0].size() != 8) {
            return;
        }
        if (auto id = game_text::parseHexDigits(tokens[0])) {
            pairs_.emplace(*id, std::string(tokens[1]));
        }
    });
}

const std::string* LearnedItems::find(uint32_t id) const {
    auto it = pairs_.find(id);
    return it == pairs_.end() ? nullptr : &it->second;
}

bool LearnedItems::learn(uint32_t id, std::string_view markerKey) {
    if (markerKey.empty() || pairs_.count(id) != 0) {
        return false;
    }
    pairs_.emplace(id, std::string(markerKey));
    if (path_.empty()) {
        return true;
    }
    backups_.beforeChange(path_, &readsAsPairs);
    std::string bytes;
    if (!platform::isRegularFile(path_)) {
        bytes = kHeader;
    } else if (auto existing = platform::readWholeFile(path_); existing && !existing->empty() &&
                                                               existing->back() != '\n' &&
                                                               existing->back() != '\r') {
        // A hand-edited file may end without a line end; the new pair must not join its last line.
        bytes = "\n";
    }
    char idText[16];
    std::snprintf(idText, sizeof(idText), "%08X ", static_cast<unsigned>(id));
    bytes += idText;
    bytes += markerKey;
    bytes += '\n';
    // A pair that cannot be written is still used for this run.
    (void)platform::appendToFile(path_, bytes);
    return true;
}

}  // namespace kmap
