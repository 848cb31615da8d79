#include "sdk/json_document.h"

#include <charconv>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <simdjson.h>

namespace sdk {

struct JsonDocument::Tree {
    simdjson::dom::document document;
    simdjson::dom::element root;
};

namespace {

simdjson::dom::parser& thread_parser() {
    // The parser's scratch buffers are reused for every body read on this thread; each
    // document owns its own tree.
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser p;
        auto error = p.allocate(64 * 1024, JsonDocument::max_depth);
        (void)error;  // without memory the next parse fails and gives null anyway
        return p;
    }();
    return parser;
}

bool is_number_start(char c) { return c == '-' || (c >= '0' && c <= '9'); }
bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The tree keeps integers in 64 bits and refuses longer ones; such integers read as floats.
// Writes the body again with ".0" after every whole number outside the 64-bit ranges, so that
// the second parse reads them as floats. Returns false when there is no such number.
bool widen_long_integers(std::string_view body, std::string& out) {
    out.clear();
    out.reserve(body.size() + 64);
    bool changed = false;
    bool in_string = false;
    std::size_t i = 0;
    while (i < body.size()) {
        char c = body[i];
        if (in_string) {
            out.push_back(c);
            if (c == '\\' && i + 1 < body.size()) {
                out.push_back(body[i + 1]);
                i += 2;
                continue;
            }
            if (c == '"') in_string = false;
            ++i;
            continue;
        }
        if (c == '"') {
            in_string = true;
            out.push_back(c);
            ++i;
            continue;
        }
        if (!is_number_start(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i;
        bool whole = true;
        while (end < body.size() && is_number_char(body[end])) {
            char d = body[end];
            if (d == '.' || d == 'e' || d == 'E' || d == '+' || (d == '-' && end != i)) whole = false;
            ++end;
        }
        std::string_view token = body.substr(i, end - i);
        out.append(token);
        if (whole && token.size() > 1 + (token[0] == '-')) {
            bool fits;
            if (token[0] == '-') {
                std::int64_t v;
                fits = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc{};
            } else {
                std::uint64_t v;
                fits = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc{};
            }
            if (!fits) {
                out.append(".0");
                changed = true;
            }
        }
        i = end;
    }
    return changed;
}

// The parser keeps scratch buffers sized by the largest body it has read; bodies beyond this are
// read by a parser of their own, so one huge answer does not stay in memory for good.
constexpr std::size_t max_body_for_kept_parser = 16 * 1024 * 1024;

simdjson::error_code parse_tree(simdjson::dom::document& document, simdjson::dom::element& root,
                                std::string_view text) {
    if (text.size() > max_body_for_kept_parser) {
        simdjson::dom::parser parser;
        if (auto error = parser.allocate(text.size(), JsonDocument::max_depth)) return error;
        auto result = parser.parse_into_document(document, text.data(), text.size(), true);
        if (result.error()) return result.error();
        root = result.value_unsafe();
        return simdjson::SUCCESS;
    }
    auto result = thread_parser().parse_into_document(document, text.data(), text.size(), true);
    if (result.error()) return result.error();
    root = result.value_unsafe();
    return simdjson::SUCCESS;
}

struct NullHolder {
    simdjson::dom::document document;
    simdjson::dom::element root;
    NullHolder() {
        simdjson::dom::parser parser;
        root = parser.parse_into_document(document, std::string_view("null")).value_unsafe();
    }
};

}  // namespace

bool has_repeated_key(simdjson::dom::object object) {
    const std::size_t size = object.size();
    if (size < 2) return false;
    if (size <= 8) {
        std::string_view keys[8];
        std::size_t n = 0;
        for (auto field : object) {
            for (std::size_t k = 0; k < n; ++k)
                if (keys[k] == field.key) return true;
            keys[n++] = field.key;
        }
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(size);
    for (auto field : object)
        if (!seen.insert(field.key).second) return true;
    return false;
}

std::vector<std::pair<std::string_view, simdjson::dom::element>> unique_members(simdjson::dom::object object) {
    std::vector<std::pair<std::string_view, simdjson::dom::element>> members;
    members.reserve(object.size());
    std::unordered_map<std::string_view, std::size_t> position;
    for (auto field : object) {
        auto [it, fresh] = position.emplace(field.key, members.size());
        if (fresh)
            members.emplace_back(field.key, field.value);
        else
            members[it->second].second = field.value;
    }
    return members;
}

simdjson::dom::element null_element() {
    static const NullHolder holder;
    return holder.root;
}

namespace {

// Fresh tree buffers cost more than the parse itself (the kernel hands out and zeroes new
// pages), so the trees of finished documents are kept for the next ones. Bounded in number and
// size, so a one-off huge body is not kept for good.
class TreePool {
public:
    std::unique_ptr<JsonDocument::Tree> take() {
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                auto tree = std::move(spare_.back());
                spare_.pop_back();
                return tree;
            }
        }
        return std::make_unique<JsonDocument::Tree>();
    }
    void give(std::unique_ptr<JsonDocument::Tree> tree) {
        if (!tree || tree->document.capacity() > max_kept_capacity) return;
        std::lock_guard lock(mutex_);
        if (spare_.size() < max_kept) spare_.push_back(std::move(tree));
    }

private:
    static constexpr std::size_t max_kept = 4;
    static constexpr std::size_t max_kept_capacity = 16 * 1024 * 1024;
    std::mutex mutex_;
    std::vector<std::unique_ptr<JsonDocument::Tree>> spare_;
};

TreePool& tree_pool() {
    static TreePool* pool = new TreePool;  // never destroyed: documents may outlive statics
    return *pool;
}

}  // namespace

JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() { tree_pool().give(std::move(tree_)); }
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    if (this != &other) {
        tree_pool().give(std::move(tree_));
        tree_ = std::move(other.tree_);
    }
    return *this;
}

JsonDocument JsonDocument::parse(std::string body) { return parse(std::string_view(body)); }

JsonDocument JsonDocument::parse(std::string_view body) {
    JsonDocument doc;
    if (body.empty()) return doc;
    auto tree = tree_pool().take();
    auto error = parse_tree(tree->document, tree->root, body);
    if (error == simdjson::NUMBER_ERROR) {
        // Either a number beyond the float range (not JSON here) or an integer beyond 64 bits,
        // which reads as a float: try once more with such integers written as floats.
        std::string widened;
        if (widen_long_integers(body, widened)) error = parse_tree(tree->document, tree->root, widened);
    }
    if (error) {
        tree_pool().give(std::move(tree));
        return doc;
    }
    doc.tree_ = std::move(tree);
    return doc;
}

JsonDocument JsonDocument::from_json(const Json& value) {
    // Json holds no NaN or infinity that dump() could not write back; strings are UTF-8
    // already, and invalid sequences are replaced rather than thrown on.
    return parse(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool JsonDocument::is_null() const { return !tree_ || tree_->root.is_null(); }

simdjson::dom::element JsonDocument::root() const { return tree_ ? tree_->root : null_element(); }

simdjson::dom::element JsonDocument::member(std::string_view key) const {
    if (!tree_) return null_element();
    simdjson::dom::object object;
    if (tree_->root.get(object) != simdjson::SUCCESS) return null_element();
    simdjson::dom::element found = null_element();
    // The last occurrence wins, so the walk does not stop at the first match.
    for (auto field : object)
        if (field.key == key) found = field.value;
    return found;
}

Json JsonDocument::to_json() const { return element_to_json(root()); }

Json element_to_json(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::NULL_VALUE:
        return Json();
    case element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case element_type::INT64:
        return Json(element.get_int64().value_unsafe());
    case element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case element_type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case element_type::ARRAY: {
        Json out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        simdjson::dom::array array = element.get_array().value_unsafe();
        items.reserve(array.size());
        for (auto item : array) items.push_back(element_to_json(item));
        return out;
    }
    case element_type::OBJECT: {
        Json out = Json::object();
        simdjson::dom::object object = element.get_object().value_unsafe();
        if (has_repeated_key(object)) {
            // operator[] keeps the first position and takes the later value.
            for (auto field : object) out[std::string(field.key)] = element_to_json(field.value);
        } else {
            auto& members = out.get_ref<Json::object_t&>();
            members.reserve(object.size());
            for (auto field : object)
                members.emplace_back(std::string(field.key), element_to_json(field.value));
        }
        return out;
    }
    }
    return Json();
}

}  // namespace sdk
