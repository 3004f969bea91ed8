#include "worlddata/world_data.h"

#include "game/text_hash.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace kmap::worlddata {

std::uint32_t nameHash(std::string_view text) {
    return textHash(text);
}

namespace {

constexpr std::string_view kTrackNames[] = {"collect",    "gang",       "kit",
                                            "completion", "meditation", "robbed"};

}  // namespace

std::string_view trackName(ItemTrack track) {
    return kTrackNames[static_cast<int>(track)];
}

std::optional<ItemTrack> trackFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kTrackNames); ++i) {
        if (kTrackNames[i] == name) {
            return static_cast<ItemTrack>(i);
        }
    }
    return std::nullopt;
}

double HeightGrid::heightAt(double x, double y) const {
    if (cols <= 0 || rows <= 0 || step <= 0 || heights.size() != std::size_t(cols) * rows) {
        return 0.0;
    }
    if (std::isnan(x) || std::isnan(y)) {
        return std::numeric_limits<double>::quiet_NaN();  // no place, no ground
    }
    const double gx = std::clamp((x - x0) / step, 0.0, double(cols - 1));
    const double gy = std::clamp((y - y0) / step, 0.0, double(rows - 1));
    const int ix = std::min(int(gx), std::max(cols - 2, 0));
    const int iy = std::min(int(gy), std::max(rows - 2, 0));
    const int ix1 = std::min(ix + 1, cols - 1);
    const int iy1 = std::min(iy + 1, rows - 1);
    const double fx = gx - ix;
    const double fy = gy - iy;
    auto at = [&](int c, int r) { return heights[std::size_t(r) * cols + c]; };
    const double south = at(ix, iy) + (at(ix1, iy) - at(ix, iy)) * fx;
    const double north = at(ix, iy1) + (at(ix1, iy1) - at(ix, iy1)) * fx;
    return south + (north - south) * fy;
}

std::optional<ItemStatKey> itemStatKey(const GameItemData& item) {
    static const std::uint32_t story = nameHash("story000");
    switch (item.track) {
        case ItemTrack::Gang:
            return ItemStatKey{kGangStatHash, 0, item.id, true};
        case ItemTrack::Completion:
            return ItemStatKey{nameHash("completionstate"), item.id, story, false};
        case ItemTrack::Meditation:
            return ItemStatKey{kMeditationStatHash, item.id, story, true};
        case ItemTrack::Robbed:
            return ItemStatKey{nameHash("robbed"), item.id, story, false};
        case ItemTrack::Collect:
        case ItemTrack::Kit:
            break;
    }
    return std::nullopt;
}

namespace {

// One line split into whitespace-separated tokens, remembering where each starts so that a
// trailing free text (a name with spaces) can be taken whole.
struct Line {
    std::string_view text;
    std::vector<std::string_view> tokens;
    std::vector<std::size_t> starts;

    explicit Line(std::string_view t) : text(t) {
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
                ++i;
            }
            if (i >= text.size()) {
                break;
            }
            const std::size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
                ++i;
            }
            tokens.push_back(text.substr(start, i - start));
            starts.push_back(start);
        }
    }
    // Everything from token `n` to the end of the line, trailing blanks cut.
    std::string rest(std::size_t n) const {
        if (n >= tokens.size()) {
            return {};
        }
        std::string_view r = text.substr(starts[n]);
        while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) {
            r.remove_suffix(1);
        }
        return std::string(r);
    }
};

bool parseHex(std::string_view t, std::size_t maxDigits, std::uint64_t& out) {
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
    }
    if (t.empty() || t.size() > maxDigits) {
        return false;
    }
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out, 16);
    return ec == std::errc() && end == t.data() + t.size();
}

bool parseHex32(std::string_view t, std::uint32_t& out) {
    std::uint64_t v = 0;
    if (!parseHex(t, 8, v)) {
        return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool parseInt(std::string_view t, int& out) {
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

bool parseReal(std::string_view t, double& out) {
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(out);
}

class Parser {
public:
    WorldParseResult run(std::string_view text);

private:
    bool fail(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return false;
    }
    bool need(const Line& l, std::size_t n) {
        if (l.tokens.size() < n) {
            return fail("'" + std::string(l.tokens[0]) + "' needs " + std::to_string(n - 1) +
                        " fields");
        }
        return true;
    }
    bool exact(const Line& l, std::size_t n) {
        if (l.tokens.size() != n) {
            return fail("'" + std::string(l.tokens[0]) + "' takes " + std::to_string(n - 1) +
                        " fields");
        }
        return true;
    }
    bool reals(const Line& l, std::size_t from, std::initializer_list<double*> outs) {
        std::size_t i = from;
        for (double* o : outs) {
            if (!parseReal(l.tokens[i], *o)) {
                return fail("bad number '" + std::string(l.tokens[i]) + "'");
            }
            ++i;
        }
        return true;
    }
    bool hex32(std::string_view t, std::uint32_t& out) {
        return parseHex32(t, out) || fail("bad hexadecimal value '" + std::string(t) + "'");
    }
    bool hex64(std::string_view t, std::uint64_t& out) {
        return parseHex(t, 16, out) || fail("bad hexadecimal value '" + std::string(t) + "'");
    }
    bool integer(std::string_view t, int& out) {
        return parseInt(t, out) || fail("bad integer '" + std::string(t) + "'");
    }

    bool record(const Line& l);
    bool heightRow(const Line& l);
    bool item(const Line& l);
    bool checkWhole();

    // Line numbers of the records that the whole-file checks point at.
    struct RecordLines {
        std::vector<int> categories, items, stats, inventories, owned;
    };
    bool failAt(int line, std::string message) {
        line_ = line;
        return fail(std::move(message));
    }

    WorldData w_;
    RecordLines lines_;
    int line_ = 0;
    std::string error_;
    bool sawHeader_ = false;
    bool sawHeights_ = false;
    int nextRow_ = 0;
};

bool Parser::heightRow(const Line& l) {
    int row = 0;
    if (!sawHeights_) {
        return fail("'hrow' before 'heights'");
    }
    if (!need(l, 2) || !integer(l.tokens[1], row)) {
        return false;
    }
    if (row != nextRow_ || row >= w_.heights.rows) {
        return fail("height row " + std::to_string(row) + " out of order");
    }
    if (l.tokens.size() != std::size_t(w_.heights.cols) + 2) {
        return fail("height row " + std::to_string(row) + " needs " +
                    std::to_string(w_.heights.cols) + " values");
    }
    for (int c = 0; c < w_.heights.cols; ++c) {
        double v = 0;
        if (!reals(l, 2 + c, {&v})) {
            return false;
        }
        w_.heights.heights.push_back(v);
    }
    ++nextRow_;
    return true;
}

bool Parser::item(const Line& l) {
    GameItemData it;
    if (!exact(l, 11) || !hex32(l.tokens[1], it.id)) {
        return false;
    }
    const auto track = trackFromName(l.tokens[2]);
    if (!track) {
        return fail("unknown item track '" + std::string(l.tokens[2]) + "'");
    }
    it.track = *track;
    if (!hex32(l.tokens[3], it.category) || !hex32(l.tokens[4], it.subcategory) ||
        !reals(l, 5, {&it.x, &it.y, &it.z}) || !integer(l.tokens[8], it.state)) {
        return false;
    }
    if (it.state < 0) {
        return fail("negative item state");
    }
    if (l.tokens[9].size() != 1) {
        return fail("item kind must be one letter or '-'");
    }
    it.kind = l.tokens[9][0];
    it.name = std::string(l.tokens[10]);
    w_.items.push_back(std::move(it));
    lines_.items.push_back(line_);
    return true;
}

bool Parser::record(const Line& l) {
    const std::string_view kw = l.tokens[0];
    if (!sawHeader_) {
        if (kw != "karvona-world" || l.tokens.size() != 2 || l.tokens[1] != "1") {
            return fail("the file must start with 'karvona-world 1'");
        }
        sawHeader_ = true;
        return true;
    }
    if (kw == "build") {
        return exact(l, 2) && hex32(l.tokens[1], w_.build);
    }
    if (kw == "bounds") {
        if (!exact(l, 5) || !reals(l, 1, {&w_.minX, &w_.minY, &w_.maxX, &w_.maxY})) {
            return false;
        }
        return (w_.minX < w_.maxX && w_.minY < w_.maxY) || fail("empty bounds");
    }
    if (kw == "player") {
        PlayerStart& p = w_.player;
        if (!exact(l, 7) || !reals(l, 1, {&p.x, &p.y, &p.z, &p.heading, &p.value}) ||
            !integer(l.tokens[6], p.characterSlot)) {
            return false;
        }
        return (p.characterSlot >= 0 && p.characterSlot <= 2) || fail("character slot not 0..2");
    }
    if (kw == "vehicle") {
        VehicleStart v;
        if (!exact(l, 5) || !reals(l, 1, {&v.x, &v.y, &v.z, &v.heading})) {
            return false;
        }
        w_.vehicles.push_back(v);
        return true;
    }
    if (kw == "heights") {
        HeightGrid& g = w_.heights;
        if (sawHeights_) {
            return fail("a second 'heights'");
        }
        if (!exact(l, 6) || !integer(l.tokens[1], g.cols) || !integer(l.tokens[2], g.rows) ||
            !reals(l, 3, {&g.x0, &g.y0, &g.step})) {
            return false;
        }
        if (g.cols < 2 || g.rows < 2 || g.cols > 4096 || g.rows > 4096 || g.step <= 0) {
            return fail("height grid needs 2..4096 columns and rows and a positive step");
        }
        sawHeights_ = true;
        return true;
    }
    if (kw == "hrow") {
        return heightRow(l);
    }
    if (kw == "place") {
        MapLabel m;
        if (!need(l, 4) || !reals(l, 1, {&m.x, &m.y})) {
            return false;
        }
        m.name = l.rest(3);
        w_.labels.push_back(std::move(m));
        return true;
    }
    if (kw == "category") {
        ItemCategory c;
        if (!need(l, 5) || !hex32(l.tokens[1], c.id) || !hex32(l.tokens[2], c.subcategory) ||
            !integer(l.tokens[3], c.total)) {
            return false;
        }
        if (c.id == 0 || c.total < 0) {
            return fail("category id 0 or negative total");
        }
        c.name = l.rest(4);
        w_.categories.push_back(std::move(c));
        lines_.categories.push_back(line_);
        return true;
    }
    if (kw == "item") {
        return item(l);
    }
    if (kw == "stat") {
        StatData s;
        if (!need(l, 6) || !hex32(l.tokens[1], s.nameHash) || !hex32(l.tokens[2], s.index) ||
            !hex64(l.tokens[3], s.owner)) {
            return false;
        }
        if (l.tokens[4] != "bool" && l.tokens[4] != "int") {
            return fail("statistic type must be 'bool' or 'int'");
        }
        s.isBool = l.tokens[4] == "bool";
        if (!integer(l.tokens[5], s.value)) {
            return false;
        }
        s.name = l.rest(6);
        w_.stats.push_back(std::move(s));
        lines_.stats.push_back(line_);
        return true;
    }
    if (kw == "inventory") {
        InventoryData inv;
        if (!exact(l, 3) || !integer(l.tokens[1], inv.slot) || !hex64(l.tokens[2], inv.id)) {
            return false;
        }
        if (inv.slot < 0 || inv.slot > 2) {
            return fail("inventory slot not 0..2");
        }
        w_.inventories.push_back(inv);
        lines_.inventories.push_back(line_);
        return true;
    }
    if (kw == "owned") {
        OwnedItem o;
        if (!exact(l, 4) || !hex64(l.tokens[1], o.inventory) || !hex32(l.tokens[2], o.item) ||
            !integer(l.tokens[3], o.count)) {
            return false;
        }
        w_.owned.push_back(o);
        lines_.owned.push_back(line_);
        return true;
    }
    if (kw == "style" || kw == "sprite" || kw == "label") {
        NamedHash n;
        if (!need(l, 3) || !hex32(l.tokens[1], n.hash)) {
            return false;
        }
        n.name = l.rest(2);
        auto& list = kw == "style"    ? w_.blipStyles
                     : kw == "sprite" ? w_.blipSprites
                                      : w_.blipLabels;
        list.push_back(std::move(n));
        return true;
    }
    return fail("unknown record '" + std::string(kw) + "'");
}

}  // namespace

namespace {

bool Parser::checkWhole() {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> categoryAt;
    for (std::size_t i = 0; i < w_.categories.size(); ++i) {
        const auto key = std::make_pair(w_.categories[i].id, w_.categories[i].subcategory);
        if (!categoryAt.emplace(key, int(i)).second) {
            return failAt(lines_.categories[i], "repeated category");
        }
    }
    std::set<std::uint64_t> inventoryIds;
    std::set<int> slots;
    for (std::size_t i = 0; i < w_.inventories.size(); ++i) {
        if (!slots.insert(w_.inventories[i].slot).second ||
            !inventoryIds.insert(w_.inventories[i].id).second) {
            return failAt(lines_.inventories[i], "repeated inventory slot or id");
        }
    }
    std::map<std::uint32_t, int> ownedCount;
    for (std::size_t i = 0; i < w_.owned.size(); ++i) {
        if (!inventoryIds.contains(w_.owned[i].inventory)) {
            return failAt(lines_.owned[i], "owned by an inventory that is not listed");
        }
        if (w_.owned[i].count > 0) {
            ownedCount[w_.owned[i].item] += w_.owned[i].count;
        }
    }
    using StatId = std::tuple<std::uint32_t, std::uint32_t, std::uint64_t>;
    std::set<StatId> statKeys;
    std::set<std::uint32_t> itemIds;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> members;
    for (std::size_t i = 0; i < w_.items.size(); ++i) {
        const GameItemData& it = w_.items[i];
        const int line = lines_.items[i];
        if (!itemIds.insert(it.id).second) {
            return failAt(line, "repeated item id");
        }
        if (it.category != 0) {
            const auto key = std::make_pair(it.category, it.subcategory);
            if (!categoryAt.contains(key)) {
                return failAt(line, "item of a category that is not listed");
            }
            if (++members[key] > w_.categories[categoryAt[key]].total) {
                return failAt(line, "category holds more items than its total");
            }
        }
        if (it.track == ItemTrack::Kit && (it.state > 0) != ownedCount.contains(it.id)) {
            return failAt(line, "kit state disagrees with the inventories");
        }
        if (const auto k = itemStatKey(it)) {
            statKeys.insert({k->nameHash, k->index, k->owner});
        }
    }
    for (std::size_t i = 0; i < w_.stats.size(); ++i) {
        const StatData& s = w_.stats[i];
        if (!statKeys.insert({s.nameHash, s.index, s.owner}).second) {
            return failAt(lines_.stats[i], "repeated statistic key");
        }
    }
    return true;
}

WorldParseResult Parser::run(std::string_view text) {
    WorldParseResult result;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::size_t pos = 0;
    bool ok = true;
    while (ok && pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_;
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        const Line l(raw);
        if (l.tokens.empty() || l.tokens[0][0] == '#') {
            continue;
        }
        ok = record(l);
    }
    if (ok && !sawHeader_) {
        ok = failAt(std::max(line_, 1), "the file must start with 'karvona-world 1'");
    }
    if (ok && sawHeights_ && nextRow_ != w_.heights.rows) {
        ok = failAt(line_, "height rows missing");
    }
    ok = ok && checkWhole();
    if (!ok) {
        result.errorLine = line_;
        result.error = error_;
        return result;
    }
    result.world = std::move(w_);
    return result;
}

// Shortest text that reads back as the same double.
void appendReal(std::string& out, double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc() ? end : buf);
}

void appendHex(std::string& out, std::uint64_t v, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*llX", width, static_cast<unsigned long long>(v));
    out += buf;
}

struct Writer {
    std::string out;
    Writer& word(std::string_view s) {
        if (!out.empty() && out.back() != '\n') {
            out += ' ';
        }
        out += s;
        return *this;
    }
    Writer& real(double v) {
        word("");
        appendReal(out, v);
        return *this;
    }
    Writer& hex32(std::uint32_t v) {
        word("");
        appendHex(out, v, 8);
        return *this;
    }
    Writer& hex64(std::uint64_t v) {
        word("");
        appendHex(out, v, 16);
        return *this;
    }
    Writer& integer(long long v) { return word(std::to_string(v)); }
    Writer& text(const std::string& s) { return s.empty() ? *this : word(s); }
    void end() { out += '\n'; }
};

}  // namespace

WorldParseResult parseWorldData(std::string_view text) {
    return Parser().run(text);
}

std::string formatWorldData(const WorldData& w) {
    Writer o;
    o.word("karvona-world 1").end();
    o.word("build").hex32(w.build).end();
    o.word("bounds").real(w.minX).real(w.minY).real(w.maxX).real(w.maxY).end();
    const PlayerStart& p = w.player;
    o.word("player").real(p.x).real(p.y).real(p.z).real(p.heading).real(p.value);
    o.integer(p.characterSlot).end();
    for (const VehicleStart& v : w.vehicles) {
        o.word("vehicle").real(v.x).real(v.y).real(v.z).real(v.heading).end();
    }
    const HeightGrid& g = w.heights;
    if (g.cols > 0 && g.rows > 0 && g.heights.size() == std::size_t(g.cols) * g.rows) {
        o.word("heights").integer(g.cols).integer(g.rows).real(g.x0).real(g.y0).real(g.step);
        o.end();
        for (int r = 0; r < g.rows; ++r) {
            o.word("hrow").integer(r);
            for (int c = 0; c < g.cols; ++c) {
                o.real(g.heights[std::size_t(r) * g.cols + c]);
            }
            o.end();
        }
    }
    for (const MapLabel& m : w.labels) {
        o.word("place").real(m.x).real(m.y).text(m.name).end();
    }
    for (const ItemCategory& c : w.categories) {
        o.word("category").hex32(c.id).hex32(c.subcategory).integer(c.total).text(c.name).end();
    }
    for (const GameItemData& it : w.items) {
        o.word("item").hex32(it.id).word(trackName(it.track)).hex32(it.category);
        o.hex32(it.subcategory).real(it.x).real(it.y).real(it.z).integer(it.state);
        o.word(std::string(1, it.kind)).word(it.name.empty() ? "-" : it.name).end();
    }
    for (const StatData& s : w.stats) {
        o.word("stat").hex32(s.nameHash).hex32(s.index).hex64(s.owner);
        o.word(s.isBool ? "bool" : "int").integer(s.value).text(s.name).end();
    }
    for (const InventoryData& inv : w.inventories) {
        o.word("inventory").integer(inv.slot).hex64(inv.id).end();
    }
    for (const OwnedItem& own : w.owned) {
        o.word("owned").hex64(own.inventory).hex32(own.item).integer(own.count).end();
    }
    const std::pair<const char*, const std::vector<NamedHash>*> hashes[] = {
        {"style", &w.blipStyles}, {"sprite", &w.blipSprites}, {"label", &w.blipLabels}};
    for (const auto& [keyword, list] : hashes) {
        for (const NamedHash& n : *list) {
            o.word(keyword).hex32(n.hash).text(n.name).end();
        }
    }
    return std::move(o.out);
}

}  // namespace kmap::worlddata
