#include "game/scenario.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "world/natives.h"
#include "game/scenario_commands.h"

namespace kmap::standin {

namespace {

constexpr double kMaxLimitSeconds = 600;

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line at blanks; "..." is one token with \" \\ \n \t and \r escapes. A '#' outside a
// string starts a comment.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') {
            break;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    continue;
                }
                token.text += d;
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"') {
                    error = "a quote inside a word";
                    return false;
                }
                token.text += line[i++];
            }
        }
        out.push_back(std::move(token));
    }
    return true;
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    // strtod also takes hex floats, "inf" and "nan" forms: keep to plain decimals here.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            return std::nullopt;
        }
    }
    return v;
}

std::optional<double> parseInteger(const std::string& text) {
    std::uint64_t v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = false;
    int base = 10;
    if (first != last && *first == '-') {
        negative = true;
        ++first;
    }
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        base = 16;
    }
    if (first == last) {
        return std::nullopt;
    }
    auto [end, ec] = std::from_chars(first, last, v, base);
    if (ec != std::errc() || end != last) {
        return std::nullopt;
    }
    const double d = static_cast<double>(v);
    return negative ? -d : d;
}

std::string describeKind(char kind) {
    switch (kind) {
        case 'n':
            return "a number";
        case 'i':
            return "an integer";
        case 'w':
            return "a word";
        case 's':
            return "a quoted string";
        case 'b':
            return "on or off";
        default:
            return "an argument";
    }
}

// Pattern items: single letters are argument kinds, "=word" a literal; '?' after a kind makes
// it optional (only at the end).
std::vector<std::string_view> patternItems(std::string_view pattern) {
    std::vector<std::string_view> items;
    std::size_t i = 0;
    while (i < pattern.size()) {
        while (i < pattern.size() && pattern[i] == ' ') {
            ++i;
        }
        std::size_t j = i;
        while (j < pattern.size() && pattern[j] != ' ') {
            ++j;
        }
        if (j > i) {
            items.push_back(pattern.substr(i, j - i));
        }
        i = j;
    }
    return items;
}

// Matches the argument tokens against one command form. Returns an empty text on success.
std::string matchForm(const ScenarioCommand& form, const std::vector<Token>& tokens,
                      std::size_t first, std::size_t last, std::vector<ScenarioArg>& args) {
    args.clear();
    const auto items = patternItems(form.pattern);
    std::size_t t = first;
    for (std::string_view item : items) {
        const bool optional = item.size() == 2 && item[1] == '?';
        if (t >= last) {
            if (optional) {
                break;
            }
            return "missing " + (item[0] == '=' ? "'" + std::string(item.substr(1)) + "'"
                                                : describeKind(item[0]));
        }
        const Token& token = tokens[t];
        if (item[0] == '=') {
            if (token.quoted || token.text != item.substr(1)) {
                return "expected '" + std::string(item.substr(1)) + "', found '" + token.text + "'";
            }
            ++t;
            continue;
        }
        ScenarioArg arg;
        arg.text = token.text;
        const char kind = item[0];
        if (kind == 's' && !token.quoted) {
            return "expected a quoted string, found '" + token.text + "'";
        }
        if (kind != 's' && token.quoted) {
            return "expected " + describeKind(kind) + ", found a string";
        }
        if (kind == 'n') {
            auto v = parseNumber(token.text);
            if (!v) {
                return "expected a number, found '" + token.text + "'";
            }
            arg.number = *v;
        } else if (kind == 'i') {
            auto v = parseInteger(token.text);
            if (!v) {
                return "expected an integer, found '" + token.text + "'";
            }
            arg.number = *v;
        } else if (kind == 'b') {
            if (token.text != "on" && token.text != "off") {
                return "expected on or off, found '" + token.text + "'";
            }
            arg.number = token.text == "on" ? 1 : 0;
        }
        args.push_back(std::move(arg));
        ++t;
    }
    if (t < last) {
        return "unexpected '" + tokens[t].text + "'";
    }
    return {};
}

std::optional<std::string> applySetting(ScenarioSettings& s, const std::vector<Token>& tokens) {
    const std::string& key = tokens[1].text;
    const std::size_t n = tokens.size() - 2;
    auto number = [&](std::size_t i) { return parseNumber(tokens[2 + i].text); };
    auto needs = [&](std::size_t count) -> std::optional<std::string> {
        if (n != count) {
            return "set " + key + " takes " + std::to_string(count) + " value(s)";
        }
        return std::nullopt;
    };
    if (key == "limit" || key == "presentation_lag_ms" || key == "area_load_ms") {
        if (auto e = needs(1)) {
            return e;
        }
        auto v = number(0);
        if (!v || *v < 0) {
            return "set " + key + " needs a number of at least 0";
        }
        if (key == "limit") {
            if (*v <= 0 || *v > kMaxLimitSeconds) {
                return "set limit needs 0 < seconds <= 600";
            }
            s.limitSeconds = *v;
        } else if (key == "presentation_lag_ms") {
            s.presentationLagMs = *v;
        } else {
            s.areaLoadMs = *v;
        }
        return std::nullopt;
    }
    if (key == "game_build") {
        if (auto e = needs(1)) {
            return e;
        }
        auto v = parseInteger(tokens[2].text);
        if (!v || *v < 0 || *v > 4294967295.0) {
            return "set game_build needs a 32-bit integer";
        }
        s.gameBuild = static_cast<unsigned>(*v);
        return std::nullopt;
    }
    if (key == "resolution") {
        if (auto e = needs(2)) {
            return e;
        }
        auto w = number(0);
        auto h = number(1);
        if (!w || !h || *w < 64 || *h < 64 || *w > 16384 || *h > 16384) {
            return "set resolution needs a width and a height within 64..16384";
        }
        s.resolutionWidth = static_cast<int>(*w);
        s.resolutionHeight = static_cast<int>(*h);
        return std::nullopt;
    }
    if (key == "auto_quit" || key == "composition") {
        if (auto e = needs(1)) {
            return e;
        }
        if (tokens[2].text != "on" && tokens[2].text != "off") {
            return "set " + key + " needs on or off";
        }
        (key == "auto_quit" ? s.autoQuit : s.composition) = tokens[2].text == "on";
        return std::nullopt;
    }
    if (key == "ini") {
        if (n != 2) {
            return "set ini takes a key and a value";
        }
        s.ini.emplace_back(tokens[2].text, tokens[3].text);
        return std::nullopt;
    }
    if (key == "native") {
        if (n != 2 && n != 3) {
            return "set native takes a native, a mode and for slow a delay in ms";
        }
        if (nativeIndexByName(tokens[2].text) < 0) {
            return "unknown native '" + tokens[2].text + "'";
        }
        if (!parseNativeMode(tokens[3].text)) {
            return "unknown native mode '" + tokens[3].text + "'";
        }
        ScenarioSettings::NativeSwitch sw{tokens[2].text, tokens[3].text, 50};
        if (n == 3) {
            auto v = number(2);
            if (!v || *v < 0 || *v > 10000) {
                return "set native: the delay must be 0..10000 ms";
            }
            sw.slowMs = static_cast<int>(*v);
        }
        s.natives.push_back(std::move(sw));
        return std::nullopt;
    }
    if (key == "host_missing") {
        if (auto e = needs(1)) {
            return e;
        }
        s.hostMissing.push_back(tokens[2].text);
        return std::nullopt;
    }
    return "unknown setting '" + key + "'";
}

}  // namespace

ScenarioParse parseScenario(std::string_view text) {
    ScenarioParse result;
    Scenario scenario;
    int lineNumber = 0;
    std::size_t pos = 0;
    auto fail = [&](std::string message) {
        result.error = {lineNumber, std::move(message)};
        return result;
    };
    double lastAt = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        std::vector<Token> tokens;
        std::string error;
        if (!tokenize(line, tokens, error)) {
            return fail(error);
        }
        if (tokens.empty()) {
            if (end == text.size()) {
                break;
            }
            continue;
        }
        if (tokens[0].quoted) {
            return fail("a line must start with a command");
        }
        if (tokens[0].text == "set") {
            if (!scenario.steps.empty() || !scenario.setup.empty()) {
                return fail("'set' lines must come before the first step");
            }
            if (tokens.size() < 3) {
                return fail("'set' needs a name and a value");
            }
            if (auto e = applySetting(scenario.settings, tokens)) {
                return fail(*e);
            }
            continue;
        }
        ScenarioStep step;
        step.line = lineNumber;
        std::size_t first = 0;
        if (tokens[0].text == "at") {
            if (tokens.size() < 3) {
                return fail("'at' needs a time and a command");
            }
            auto t = parseNumber(tokens[1].text);
            if (!t || *t < 0) {
                return fail("'at' needs a time in seconds, found '" + tokens[1].text + "'");
            }
            if (*t < lastAt) {
                return fail("time " + tokens[1].text + " lies before an earlier 'at'");
            }
            if (*t >= scenario.settings.limitSeconds) {
                return fail("time " + tokens[1].text + " lies beyond the time limit");
            }
            lastAt = *t;
            step.at = *t;
            first = 2;
        }
        step.command = tokens[first].text;
        const ScenarioCommand* form = findScenarioCommand(step.command);
        if (!form) {
            return fail("unknown command '" + step.command + "'");
        }
        std::size_t last = tokens.size();
        // Trailing "over S" / "within S".
        if (last - first >= 3 && !tokens[last - 2].quoted &&
            (tokens[last - 2].text == "over" || tokens[last - 2].text == "within")) {
            const std::string& keyword = tokens[last - 2].text;
            if ((keyword == "over" && !form->takesOver) ||
                (keyword == "within" && !form->takesWithin)) {
                return fail("'" + step.command + "' does not take '" + keyword + "'");
            }
            auto v = parseNumber(tokens[last - 1].text);
            if (!v || *v < 0 || *v > kMaxLimitSeconds) {
                return fail("'" + keyword + "' needs seconds within 0..600");
            }
            (keyword == "over" ? step.over : step.within) = *v;
            last -= 2;
        }
        std::string mismatch = matchForm(*form, tokens, first + 1, last, step.args);
        if (!mismatch.empty()) {
            return fail(mismatch + " (usage: " + std::string(form->usage) + ")");
        }
        if (form->check) {
            if (std::string e = form->check(step); !e.empty()) {
                return fail(e);
            }
        }
        // Expectations and screenshots wait: "within" bounds how long.
        if (form->takesWithin && step.within == 0) {
            step.within = 10;
        }
        const bool setup = form->beforePlugin && !step.at && scenario.steps.empty();
        (setup ? scenario.setup : scenario.steps).push_back(std::move(step));
        if (end == text.size()) {
            break;
        }
    }
    if (scenario.steps.empty()) {
        lineNumber = 1;
        return fail("the scenario has no steps");
    }
    result.scenario = std::move(scenario);
    return result;
}

}  // namespace kmap::standin
