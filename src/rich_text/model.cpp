/*
 * Holds the value types of the document and the rules for lists of blocks. A block keeps UTF-8
 * text and one CharInfo per character; edits take byte offsets, turn them into character indexes
 * and cut both at the same place. Block's editing methods return a changed copy and leave the
 * original alone. Lists are not a tree but a path of levels on each block: normalize_list_paths
 * sets where containers and items start, and list_numbers counts from those flags.
 */
#include "rich_text/model.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "report.h"
#include "rich_text/codec.h"
#include "rich_text/unicode.h"

namespace rich_text {

void invariant_failed(const char* what) {
    report::panic(std::string("broken invariant of the rich-text document: ") + what);
}

// Integers compare by value whether stored signed or unsigned, but an integer never equals a
// float: 1 and 1.0 differ. Containers recurse so that nested numbers follow the same rule.
bool json_equal(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float()) {
            return a.is_number_float() && b.is_number_float() && a.get<double>() == b.get<double>();
        }
        if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<uint64_t>() == b.get<uint64_t>();
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            const Json& u = a.is_number_unsigned() ? a : b;
            const Json& s = a.is_number_unsigned() ? b : a;
            const int64_t sv = s.get<int64_t>();
            // The sign is tested before the cast, because -1 would become 2^64 - 1 and could match
            // a huge unsigned value.
            return sv >= 0 && static_cast<uint64_t>(sv) == u.get<uint64_t>();
        }
        return a.get<int64_t>() == b.get<int64_t>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            // With equal sizes and unique keys, finding each key of `a` in `b` is enough; key
            // order plays no part.
            const auto found = b.find(it.key());
            if (found == b.end() || !json_equal(it.value(), *found)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!json_equal(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// A value that isn't an object counts as empty, so attrs_equal treats null and {} as the same.
bool attrs_empty(const Attrs& attrs) { return !attrs.is_object() || attrs.empty(); }

bool attrs_equal(const Attrs& a, const Attrs& b) {
    if (attrs_empty(a) || attrs_empty(b)) return attrs_empty(a) && attrs_empty(b);
    return json_equal(a, b);
}

std::optional<int64_t> json_int64(const Json& value) {
    // Unsigned comes first because is_number_integer is true for it as well. Values above the
    // int64_t maximum give none instead of wrapping, and so do floats and strings.
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return std::nullopt;
}

// ---- marks and characters ----

Mark Mark::link(const std::string& href) { return Mark{"link", Json{{"href", unicode::make_valid_utf8(href)}}}; }

Json Mark::to_json() const {
    Json out = Json::object();
    out["type"] = name;
    if (!attrs_empty(attrs)) out["attrs"] = attrs;
    return out;
}

// A mark needs a string "type". When "attrs" is not an object it is left out and the mark is still
// kept.
std::optional<Mark> Mark::from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto type = value.find("type");
    if (type == value.end() || !type->is_string()) return std::nullopt;
    Mark mark{codec::keep_json(*type).get<std::string>()};
    const auto attrs = value.find("attrs");
    if (attrs != value.end() && attrs->is_object()) mark.attrs = codec::keep_json(*attrs);
    return mark;
}

// The order of marks doesn't matter: bold then italic equals italic then bold.
bool marks_equal(const std::vector<Mark>& a, const std::vector<Mark>& b) {
    if (a.size() != b.size()) return false;
    for (const Mark& mark : a) {
        bool found = false;
        for (const Mark& other : b)
            if (mark == other) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

bool operator==(const CharInfo& a, const CharInfo& b) {
    if (a.inline_node.has_value() != b.inline_node.has_value()) return false;
    if (a.inline_node && !json_equal(*a.inline_node, *b.inline_node)) return false;
    return marks_equal(a.marks, b.marks);
}

// Replaces a mark of the same name and puts the new one last, so giving linked text another link
// changes its address instead of stacking two.
CharInfo CharInfo::with_mark(const Mark& mark) const {
    CharInfo out = without_mark(mark.name);
    out.marks.push_back(mark);
    return out;
}

CharInfo CharInfo::without_mark(std::string_view name) const {
    CharInfo out;
    out.inline_node = inline_node;
    for (const Mark& mark : marks)
        if (mark.name != name) out.marks.push_back(mark);
    return out;
}

bool CharInfo::has_mark(std::string_view name) const { return first_mark(name) != nullptr; }

const Mark* CharInfo::first_mark(std::string_view name) const {
    for (const Mark& mark : marks)
        if (mark.name == name) return &mark;
    return nullptr;
}

CharInfo CharInfo::mention(const std::string& id, const std::string& label) {
    Json node = Json::object();
    node["type"] = "mention";
    Json attrs = Json::object();
    attrs["id"] = unicode::make_valid_utf8(id);
    attrs["label"] = unicode::make_valid_utf8(label);
    node["attrs"] = std::move(attrs);
    return CharInfo{{}, std::move(node)};
}

// None means the character is ordinary text. An inline node always gets a label, down to "@" for a
// mention without label or id and the diamond for unknown nodes, and plain_text relies on that
// when it dereferences the result.
std::optional<std::string> inline_chip_label(const CharInfo& info) {
    if (!info.inline_node) return std::nullopt;
    const Json& node = *info.inline_node;
    static const std::string diamond = "\xE2\x97\x86";
    if (!node.is_object()) return diamond;
    const auto type = node.find("type");
    if (type == node.end() || !type->is_string()) return diamond;
    const auto attrs = node.find("attrs");
    const bool has_attrs = attrs != node.end() && attrs->is_object();
    auto non_empty = [&](const char* key) -> std::optional<std::string> {
        if (!has_attrs) return std::nullopt;
        const auto v = attrs->find(key);
        if (v == attrs->end() || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
        return v->get<std::string>();
    };
    if (*type == "mention") {
        if (auto label = non_empty("label")) return "@" + *label;
        if (auto id = non_empty("id")) return "@" + *id;
        return std::string("@");
    }
    if (*type == "emoji") {
        if (auto name = non_empty("name")) return ":" + *name + ":";
    }
    return diamond;
}

// An underscore counts as part of a word, so "snake_case" is one run of Word characters.
CharClass char_class(char32_t c) {
    if (c < 0x80) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            return CharClass::Word;
    } else if (unicode::is_alphanumeric(c)) {
        return CharClass::Word;
    }
    if (unicode::is_white_space(c)) return CharClass::Whitespace;
    return CharClass::Punctuation;
}

// ---- list levels and blocks ----

ListLevel ListLevel::make(ContainerKind kind) { return ListLevel{kind}; }

ListLevel ListLevel::new_item(ContainerKind kind) {
    ListLevel level{kind};
    level.starts_item = true;
    return level;
}

// Copies the kind alone. The start flags, checked state and container attributes belong to the
// block that opened the level and are not repeated.
ListLevel ListLevel::continuation(const ListLevel& level) { return ListLevel{level.kind}; }

Block Block::make(BlockKind kind, ListPath list) {
    Block block;
    block.kind = kind;
    block.list = std::move(list);
    return block;
}

Block Block::with_text(BlockKind kind, std::string_view text, const CharInfo& style, ListPath list) {
    return make(kind, std::move(list)).set_text(text, style);
}

bool operator==(const Block& a, const Block& b) {
    if (a.kind != b.kind || a.text != b.text || a.chars != b.chars || a.list != b.list) return false;
    if (!attrs_equal(a.attrs, b.attrs)) return false;
    if (a.node.has_value() != b.node.has_value()) return false;
    return !a.node || json_equal(*a.node, *b.node);
}

// A missing level, or one that is not an integer in int64_t range, reads as 2.
int64_t Block::heading_level() const {
    if (attrs.is_object()) {
        const auto level = attrs.find("level");
        if (level != attrs.end())
            if (auto value = json_int64(*level)) return *value;
    }
    return 2;
}

// Tells whether `b` is still in the container that `a` has at `depth`, and with `same_item` in the
// same item too. Outer levels must continue without a new container or item. For two sibling
// bullets at depth 0 the answer is true, but false with `same_item`. The flags of `b` describe its
// relation to the block before it.
bool Block::same_list_path(const Block* a, const Block& b, size_t depth, bool same_item) {
    if (!a || a->list.size() <= depth || b.list.size() <= depth) return false;
    for (size_t m = 0; m < depth; ++m) {
        const ListLevel& la = a->list[m];
        const ListLevel& lb = b.list[m];
        if (lb.kind != la.kind || lb.starts_container) return false;
        if (lb.kind != ContainerKind::Blockquote && lb.starts_item) return false;
    }
    const ListLevel& la = a->list[depth];
    const ListLevel& lb = b.list[depth];
    if (la.kind != lb.kind || lb.starts_container) return false;
    if (same_item && lb.kind != ContainerKind::Blockquote && lb.starts_item) return false;
    return true;
}

size_t Block::char_index(size_t offset) const { return unicode::chars_before(text, offset); }

size_t Block::byte_offset(size_t index) const { return unicode::offset_of_char(text, index); }

std::pair<std::string, std::vector<CharInfo>> Block::slice(size_t start, size_t end) const {
    // Offsets are bytes and chars is indexed by character: in "éa", slice(2, 3) takes the entry at
    // index 1.
    const size_t s = char_index(start);
    const size_t e = char_index(end);
    if (e > chars.size() || s > e) invariant_failed("the characters of a block");
    return {text.substr(start, end - start), std::vector<CharInfo>(chars.begin() + s, chars.begin() + e)};
}

Block Block::replace_range(size_t start, size_t end, std::string_view new_text, const CharInfo& style) const {
    if (start > end || end > text.size()) invariant_failed("a range of a block");
    const size_t s = char_index(start);
    const size_t e = char_index(end);
    if (e > chars.size()) invariant_failed("the characters of a block");
    // new_text may point into this copy from here on, so it has to live to the end of the method.
    // Well-formed text is used without copying.
    const std::string valid = unicode::is_valid_utf8(new_text) ? std::string() : unicode::make_valid_utf8(new_text);
    if (!valid.empty()) new_text = valid;
    Block out = *this;
    out.text = text.substr(0, start);
    out.text.append(new_text);
    out.text.append(text.substr(end));
    out.chars.clear();
    // The byte length of new_text is an upper limit for its characters, so the inserts below need
    // no reallocation.
    out.chars.reserve(chars.size() - (e - s) + new_text.size());
    out.chars.insert(out.chars.end(), chars.begin(), chars.begin() + s);
    out.chars.insert(out.chars.end(), unicode::char_count(new_text), style);
    out.chars.insert(out.chars.end(), chars.begin() + e, chars.end());
    return out;
}

Block Block::lift() const {
    Block out = *this;
    if (out.list.empty()) return out;
    out.list.pop_back();
    // Leaving the inner level makes the block an item of its own in the enclosing list, not more
    // content of the item it was nested in.
    if (!out.list.empty() && is_list_kind(out.list.back().kind)) out.list.back().starts_item = true;
    return out;
}

Block Block::set_text(std::string_view new_text, const CharInfo& style) const {
    Block out = *this;
    out.text = unicode::is_valid_utf8(new_text) ? std::string(new_text) : unicode::make_valid_utf8(new_text);
    out.chars.assign(unicode::char_count(out.text), style);
    return out;
}

std::string Block::plain_text() const {
    std::string out;
    size_t offset = 0;
    size_t index = 0;
    // The offset moves by bytes and the index by characters. An inline node's character is
    // replaced by its label, and the rest is copied.
    while (offset < text.size()) {
        const size_t length = unicode::sequence_length(static_cast<unsigned char>(text[offset]));
        const CharInfo* info = index < chars.size() ? &chars[index] : nullptr;
        if (info && info->inline_node) {
            out += *inline_chip_label(*info);
        } else {
            out.append(text, offset, length);
        }
        offset += length;
        ++index;
    }
    return out;
}

Block Block::to_code_text() const {
    Block out = *this;
    out.text = plain_text();
    // Labels can be longer than the character they replace ("@Ann" is four for one), so the
    // entries are counted afresh, without marks or nodes.
    out.chars.assign(unicode::char_count(out.text), CharInfo{});
    return out;
}

// Outer levels continue and the innermost list level begins a new item, without the old item's
// checked state. An innermost quote just continues.
ListPath next_item_path(const ListPath& path) {
    ListPath out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const bool innermost = i + 1 == path.size();
        if (innermost && is_list_kind(path[i].kind)) {
            out.push_back(ListLevel::new_item(path[i].kind));
        } else {
            out.push_back(ListLevel::continuation(path[i]));
        }
    }
    return out;
}

// Sets missing start flags by comparing with the block before, and never clears one. After
// [bullet], a path [bullet, ordered] with no flags continues the bullet and opens the ordered list
// with its first item.
void normalize_path(ListPath& path, const ListPath* previous) {
    // Once a level opens a container or a new item, every deeper level opens its own.
    bool outer_continues = previous != nullptr;
    for (size_t l = 0; l < path.size(); ++l) {
        ListLevel& level = path[l];
        // outer_continues is tested first because it is false when `previous` is null.
        const bool continues = outer_continues && l < previous->size() && (*previous)[l].kind == level.kind &&
                               !level.starts_container;
        if (!continues) {
            level.starts_container = true;
            if (is_list_kind(level.kind)) level.starts_item = true;
        }
        // A new outer item cuts the link for deeper levels, so an ordered list under the next
        // bullet is a separate container and counts from its own start.
        outer_continues = continues && !(is_list_kind(level.kind) && level.starts_item);
    }
}

std::vector<Block> normalize_list_paths(std::vector<Block> blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) normalize_path(blocks[i].list, i > 0 ? &blocks[i - 1].list : nullptr);
    return blocks;
}

namespace {
int64_t list_start(const ListLevel& level) {
    if (level.container_attrs.is_object()) {
        const auto start = level.container_attrs.find("start");
        if (start != level.container_attrs.end())
            if (auto value = json_int64(*start)) return *value;
    }
    return 1;
}

// Adds in unsigned arithmetic because signed overflow is undefined. A start at the int64_t minimum
// wraps to the maximum when 1 is taken off and comes back with the first item.
int64_t wrapping_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
}  // namespace

// Each counter holds the last number used at its level and starts one below the first: a start of
// 3 is stored as 2, and the items get 3 and 4. Blocks that open no ordered item get none. The
// start flags must be set beforehand, as normalize_list_paths does.
std::vector<std::optional<int64_t>> list_numbers(const std::vector<Block>& blocks) {
    std::vector<std::optional<int64_t>> numbers;
    numbers.reserve(blocks.size());
    std::vector<int64_t> counters;
    for (const Block& block : blocks) {
        // Leaving a level forgets its counter, so a later list at that depth begins from its own
        // start.
        if (counters.size() > block.list.size()) counters.resize(block.list.size());
        std::optional<int64_t> number;
        for (size_t i = 0; i < block.list.size(); ++i) {
            const ListLevel& level = block.list[i];
            if (counters.size() <= i) {
                counters.push_back(wrapping_add(list_start(level), -1));
            } else if (level.starts_container) {
                counters[i] = wrapping_add(list_start(level), -1);
                // A new container also drops the counters of the levels below it.
                counters.resize(i + 1);
            }
            if (level.kind == ContainerKind::OrderedList && level.starts_item) {
                counters[i] = wrapping_add(counters[i], 1);
                bool deeper_list = false;
                // When a block opens items at several depths, the outer number still advances but
                // is not shown; the innermost list level decides what the block displays.
                for (size_t j = i + 1; j < block.list.size(); ++j)
                    if (is_list_kind(block.list[j].kind)) deeper_list = true;
                if (!deeper_list) number = counters[i];
            }
        }
        numbers.push_back(number);
    }
    return numbers;
}

// Widens an offset to the run of characters around it with equal link attributes, so neighbouring
// links to different addresses stay apart. Without a link there, the run is the unlinked text. An
// empty block gives an empty range at the offset.
std::pair<TextPosition, TextPosition> link_range(const Block& block, uint64_t block_index, size_t offset) {
    const size_t n = block.chars.size();
    if (n == 0) return {{block_index, offset}, {block_index, offset}};
    const size_t c = block.char_index(offset);
    // A caret just behind a link still belongs to it: with "ab" linked in "ab c" and offset 2, the
    // space is not linked, so index 1 is used and the range is 0 to 2.
    size_t i = (c < n && block.chars[c].has_mark("link")) ? c : (c == 0 ? 0 : c - 1);
    if (i >= n) i = n - 1;
    const Mark* reference = block.chars[i].first_mark("link");
    auto matches = [&](size_t j) {
        const Mark* link = block.chars[j].first_mark("link");
        if (!reference) return link == nullptr;
        return link != nullptr && attrs_equal(link->attrs, reference->attrs);
    };
    size_t start = i;
    while (start > 0 && matches(start - 1)) --start;
    size_t end = i;
    while (end < n && matches(end)) ++end;
    return {{block_index, block.byte_offset(start)}, {block_index, block.byte_offset(end)}};
}

}  // namespace rich_text
