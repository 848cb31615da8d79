// Build-time generator: reads locales/<language>/*.json and writes a C++ source holding the
// packed tables i18n::tables::en and i18n::tables::ru.
//
//   pack_locales <locales dir> <output .cpp>
//
// Fails (exit 1, a message naming the file and key) on invalid JSON, a value that is not a
// text, a key given twice, a key present in one language only, or placeholders that differ
// between the languages.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "i18n_pack.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string value;
    std::string file;
};
using Table = std::map<std::string, Entry>;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "pack_locales: " << message << "\n";
    std::exit(1);
}

// Flattens nested objects into dotted keys and refuses repeated keys, which nlohmann would
// otherwise resolve silently.
class Flattener : public nlohmann::json_sax<nlohmann::json> {
public:
    Flattener(Table& table, std::string file) : table_(table), file_(std::move(file)) {}

    bool null() override { return wrong("null"); }
    bool boolean(bool) override { return wrong("a boolean"); }
    bool number_integer(number_integer_t) override { return wrong("a number"); }
    bool number_unsigned(number_unsigned_t) override { return wrong("a number"); }
    bool number_float(number_float_t, const string_t&) override { return wrong("a number"); }
    bool binary(binary_t&) override { return wrong("binary"); }
    bool start_array(std::size_t) override { return wrong("an array"); }
    bool end_array() override { return false; }
    bool string(string_t& value) override {
        if (path_.empty()) fail(file_ + ": the top level must be an object");
        const std::string key = joined();
        const auto [it, inserted] = table_.emplace(key, Entry{value, file_});
        if (!inserted) fail(file_ + ": key \"" + key + "\" is also given in " + it->second.file);
        pending_key_ = false;
        return true;
    }
    bool start_object(std::size_t) override {
        if (!path_.empty() && !pending_key_) return wrong("an object");
        seen_.emplace_back();
        depth_.push_back(path_.size());
        pending_key_ = false;
        return true;
    }
    bool key(string_t& key) override {
        if (!seen_.back().insert(key).second) fail(file_ + ": key \"" + key + "\" is given twice");
        path_.resize(depth_.back());
        path_.push_back(key);
        pending_key_ = true;
        return true;
    }
    bool end_object() override {
        seen_.pop_back();
        path_.resize(depth_.back());
        depth_.pop_back();
        if (!path_.empty()) path_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        fail(file_ + ": invalid JSON at byte " + std::to_string(position) + ": " + error.what());
    }

private:
    bool wrong(const char* what) {
        fail(file_ + ": \"" + joined() + "\" is " + what + "; every value must be a text or an object");
    }
    std::string joined() const {
        std::string key;
        for (const auto& part : path_) {
            if (!key.empty()) key += '.';
            key += part;
        }
        return key;
    }
    Table& table_;
    std::string file_;
    std::vector<std::string> path_;
    std::vector<std::size_t> depth_;
    std::vector<std::set<std::string>> seen_;
    bool pending_key_ = false;
};

Table read_language(const fs::path& dir) {
    Table table;
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(dir)) {
        if (item.is_regular_file() && item.path().extension() == ".json") files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        Flattener flattener(table, file.string());
        nlohmann::json::sax_parse(text, &flattener);
    }
    return table;
}

std::set<std::string> placeholders(const std::string& text) {
    std::set<std::string> names;
    std::size_t pos = 0;
    while ((pos = text.find("%{", pos)) != std::string::npos) {
        const std::size_t close = text.find('}', pos + 2);
        if (close == std::string::npos) break;
        names.insert(text.substr(pos + 2, close - pos - 2));
        pos = close + 1;
    }
    return names;
}

// The bytes as a C++ string literal split over lines; octal escapes never run into the next
// character (at most three digits).
std::string literal(const std::string& bytes) {
    std::string out = "    \"";
    std::size_t line = 0;
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", unsigned(c));
            out += escape;
            line += 4;
        } else {
            out += char(c);
            line += 1;
        }
        if (line >= 96) {
            out += "\"\n    \"";
            line = 0;
        }
    }
    out += "\"";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: pack_locales <locales dir> <output .cpp>");
    const fs::path root = argv[1];
    const std::vector<std::string> languages = {"en", "ru"};
    std::map<std::string, Table> tables;
    for (const auto& language : languages) tables[language] = read_language(root / language);

    const Table& en = tables["en"];
    const Table& ru = tables["ru"];
    for (const auto& [key, entry] : en) {
        const auto other = ru.find(key);
        if (other == ru.end()) fail("\"" + key + "\" (" + entry.file + ") has no Russian text");
        if (placeholders(entry.value) != placeholders(other->second.value)) {
            fail("\"" + key + "\" uses different placeholders in " + entry.file + " and " + other->second.file);
        }
    }
    for (const auto& [key, entry] : ru) {
        if (!en.contains(key)) fail("\"" + key + "\" (" + entry.file + ") has no English text");
    }

    std::ostringstream out;
    out << "// Generated by locales/tool/pack_locales.cpp from locales/. Do not edit.\n"
           "#include <string_view>\n\nnamespace i18n::tables {\n";
    for (const auto& language : languages) {
        std::map<std::string, std::string> plain;
        for (const auto& [key, entry] : tables[language]) plain[key] = entry.value;
        const std::string packed = i18n::pack_table(plain);
        out << "static const char " << language << "_bytes[] =\n" << literal(packed) << ";\n";
        out << "extern const std::string_view " << language << "(" << language << "_bytes, "
            << packed.size() << ");\n";
    }
    out << "}  // namespace i18n::tables\n";

    const fs::path output = argv[2];
    // Rewrite only on change, so an unchanged table does not rebuild the program.
    std::ifstream old(output, std::ios::binary);
    std::stringstream old_bytes;
    old_bytes << old.rdbuf();
    if (old && old_bytes.str() == out.str()) return 0;
    old.close();
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << out.str();
    return file ? 0 : 1;
}
