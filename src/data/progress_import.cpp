#include "data/progress_import.h"

#include <algorithm>
#include <system_error>

#include "data/progress_store.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

ImportedKeys refused(std::string reason) {
    ImportedKeys result;
    result.reason = std::move(reason);
    return result;
}

ImportedKeys tooMany() {
    return refused("more than " + std::to_string(kMaxImportKeys) + " marker keys");
}

ImportedKeys parseProgressJson(std::string_view text) {
    // A progress file has one comma between keys: far more commas than the bound would only
    // make the reader build a huge document first.
    if (static_cast<size_t>(std::count(text.begin(), text.end(), ',')) >= kMaxImportKeys) {
        return tooMany();
    }
    ProgressStore probe;
    if (!ProgressStore::holdsList(text) || !probe.parse(text)) {
        return refused("JSON without a \"collected\" list of marker keys");
    }
    ImportedKeys result;
    result.ok = true;
    for (const std::string& key : probe.collected) {
        if (isMarkerKey(key)) {
            result.keys.push_back(key);
        }
    }
    return result;
}

// One CSV record's fields (RFC 4180 quoting; a quoted field may hold line breaks). `at` moves
// past the record's line end.
void readCsvRecord(std::string_view text, size_t& at, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    while (at < text.size()) {
        const char c = text[at++];
        if (quoted) {
            if (c == '"' && at < text.size() && text[at] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(std::move(field));
}

// A-Z lowered, nothing else.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

bool markedCollected(std::string_view value) {
    const std::string lower = asciiLower(trimmed(value));
    return lower == "yes" || lower == "1" || lower == "true" || lower == "x";
}

ImportedKeys parseCsv(std::string_view text) {
    size_t at = 0;
    std::vector<std::string> fields;
    readCsvRecord(text, at, fields);
    size_t keyColumn = fields.size();
    size_t collectedColumn = fields.size();
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string_view name = trimmed(fields[i]);
        if (name == "key") {
            keyColumn = i;
        } else if (name == "collected") {
            collectedColumn = i;
        }
    }
    if (keyColumn == fields.size() || collectedColumn == fields.size()) {
        return refused("a table without \"key\" and \"collected\" columns");
    }
    ImportedKeys result;
    result.ok = true;
    while (at < text.size()) {
        readCsvRecord(text, at, fields);
        if (fields.size() <= std::max(keyColumn, collectedColumn) ||
            !markedCollected(fields[collectedColumn])) {
            continue;
        }
        const std::string_view key = trimmed(fields[keyColumn]);
        if (!isMarkerKey(key)) {
            continue;
        }
        if (result.keys.size() == kMaxImportKeys) {
            return tooMany();
        }
        result.keys.emplace_back(key);
    }
    return result;
}

ImportedKeys parseKeyLines(std::string_view text) {
    ImportedKeys result;
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!isMarkerKey(line)) {
            return refused("line " + std::to_string(lineNumber) + " is not a marker key");
        }
        if (result.keys.size() == kMaxImportKeys) {
            return tooMany();
        }
        result.keys.emplace_back(line);
    }
    result.ok = true;
    return result;
}

}  // namespace

bool isMarkerKey(std::string_view text) {
    if (text.size() < 4 || (text.substr(0, 3) != "gs:" && text.substr(0, 3) != "mg:")) {
        return false;
    }
    std::string_view digits = text.substr(3);
    if (digits[0] == '-') {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 19) {
        return false;
    }
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ImportedKeys parseImportText(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    if (text.find('\0') != std::string_view::npos) {
        return refused("a binary file");
    }
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return refused("an empty file");
    }
    if (text[first] == '{') {
        return parseProgressJson(text);
    }
    const std::string_view firstLine = trimmed(text.substr(first, text.find('\n', first) - first));
    if (firstLine.find(',') != std::string_view::npos) {
        return parseCsv(text.substr(first));
    }
    return parseKeyLines(text);
}

namespace {

// Files the system itself leaves in a folder the player opened in the file manager.
bool isSystemFile(std::string_view name) {
    const std::string lower = asciiLower(name);
    return lower == "thumbs.db" || lower == "desktop.ini";
}

}  // namespace

std::vector<std::filesystem::path> listImportFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& entry : platform::listFolder(folder)) {
        const std::string name = toNarrow(entry.filename().u16string());
        if (files.size() == kMaxImportFiles) {
            break;
        }
        if (!name.empty() && name[0] != '.' && !isSystemFile(name) &&
            platform::isRegularFile(entry)) {
            files.push_back(entry);
        }
    }
    return files;
}

ImportedKeys readImportFile(const std::filesystem::path& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return refused("it could not be read");
    }
    if (size > kMaxImportFileBytes) {
        return refused("larger than " + std::to_string(kMaxImportFileBytes >> 20) + " MB");
    }
    const std::optional<std::string> text = platform::readWholeFile(path);
    if (!text) {
        return refused("it could not be read");
    }
    // The file may have grown between the size and the read.
    if (text->size() > kMaxImportFileBytes) {
        return refused("larger than " + std::to_string(kMaxImportFileBytes >> 20) + " MB");
    }
    return parseImportText(*text);
}

std::filesystem::path moveIntoDone(const std::filesystem::path& file,
                                   const std::filesystem::path& doneFolder) {
    const std::filesystem::path name = file.filename();
    std::filesystem::path target = doneFolder / name;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n) {
        std::filesystem::path numbered = name.stem();
        numbered += "-" + std::to_string(n);
        numbered += name.extension();
        target = doneFolder / numbered;
    }
    if (std::filesystem::exists(target, ec) || !platform::createParentFolders(target) ||
        !platform::renameFile(file, target)) {
        return {};
    }
    return target;
}

ProgressImporter::~ProgressImporter() {
    finish();
}

void ProgressImporter::finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    result_ = ImportBatch{};
}

bool ProgressImporter::start(const std::filesystem::path& folder, bool scanOnly) {
    if (thread_.joinable()) {
        return false;
    }
    done_.store(false);
    try {
        thread_ = std::thread([this, folder, scanOnly] {
            ImportBatch batch;
            batch.scanOnly = scanOnly;
            for (const std::filesystem::path& path : listImportFiles(folder)) {
                ImportFile& file = batch.files.emplace_back();
                file.path = path;
                file.name = toNarrow(path.filename().u16string());
                if (!scanOnly) {
                    file.read = readImportFile(path);
                }
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                result_ = std::move(batch);
            }
            done_.store(true);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::optional<ImportBatch> ProgressImporter::take() {
    if (!thread_.joinable() || !done_.load()) {
        return std::nullopt;
    }
    thread_.join();
    const std::lock_guard<std::mutex> lock(mutex_);
    ImportBatch batch = std::move(result_);
    result_ = ImportBatch{};
    return batch;
}

}  // namespace kmap
