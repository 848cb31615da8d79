#pragma once

// The rich-text document: a flat list of blocks, each with its text, one CharInfo per character
// and its list path (the containers around it, outermost first). Positions are UTF-8 byte
// offsets; per-character data is indexed by character (Unicode scalar value).

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/json.h"

namespace rich_text {

using Json = sdk::Json;
// A JSON object of attributes; an empty object (or null) means "no attrs".
using Attrs = Json;

// JSON equality as the document needs it: objects compare as maps (member order ignored),
// integers and floats are never equal (1 is not 1.0); signed and unsigned integers compare by
// value.
bool json_equal(const Json& a, const Json& b);
bool attrs_empty(const Attrs& attrs);
bool attrs_equal(const Attrs& a, const Attrs& b);

// Reads an integer attribute as a signed 64-bit value; none for floats, non-numbers and
// unsigned values beyond the signed range.
std::optional<int64_t> json_int64(const Json& value);

struct Mark {
    std::string name;
    Attrs attrs = Json::object();

    static Mark link(const std::string& href);
    Json to_json() const;
    static std::optional<Mark> from_json(const Json& value);

    friend bool operator==(const Mark& a, const Mark& b) {
        return a.name == b.name && attrs_equal(a.attrs, b.attrs);
    }
};

// Same length and every mark of `a` occurs in `b`.
bool marks_equal(const std::vector<Mark>& a, const std::vector<Mark>& b);

struct CharInfo {
    std::vector<Mark> marks;
    std::optional<Json> inline_node;

    CharInfo with_mark(const Mark& mark) const;
    CharInfo without_mark(std::string_view name) const;
    bool has_mark(std::string_view name) const;
    const Mark* first_mark(std::string_view name) const;
    // A mention chip: no marks, inline node {"type":"mention","attrs":{"id","label"}}.
    static CharInfo mention(const std::string& id, const std::string& label);

    friend bool operator==(const CharInfo& a, const CharInfo& b);
};

// The characters of a block, shared between copies until one of them changes: a copy of the
// document (an undo step, the state before an edit) costs a pointer per block, and comparing a
// block with its copy compares that pointer. Every non-const access takes a copy of its own
// first when another block shares the characters.
class CharList {
public:
    using Vector = std::vector<CharInfo>;
    using value_type = CharInfo;
    using size_type = size_t;
    using iterator = Vector::iterator;
    using const_iterator = Vector::const_iterator;

    CharList() = default;
    CharList(Vector chars) : data_(chars.empty() ? nullptr : std::make_shared<Vector>(std::move(chars))) {}
    CharList(std::initializer_list<CharInfo> chars) : CharList(Vector(chars)) {}
    CharList(size_t count, const CharInfo& value) : CharList(Vector(count, value)) {}
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    CharList(It first, It last) : CharList(Vector(first, last)) {}

    const Vector& vector() const { return data_ ? *data_ : empty_vector(); }
    operator const Vector&() const { return vector(); }

    size_t size() const { return data_ ? data_->size() : 0; }
    bool empty() const { return size() == 0; }
    const CharInfo& operator[](size_t i) const { return (*data_)[i]; }
    const CharInfo& at(size_t i) const { return vector().at(i); }
    const CharInfo& front() const { return vector().front(); }
    const CharInfo& back() const { return vector().back(); }
    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    CharInfo& operator[](size_t i) { return own()[i]; }
    CharInfo& at(size_t i) { return own().at(i); }
    CharInfo& front() { return own().front(); }
    CharInfo& back() { return own().back(); }
    iterator begin() { return own().begin(); }
    iterator end() { return own().end(); }
    template <class... Args>
    iterator insert(const_iterator at, Args&&... args) { return own().insert(at, std::forward<Args>(args)...); }
    iterator insert(const_iterator at, std::initializer_list<CharInfo> chars) { return own().insert(at, chars); }
    iterator erase(const_iterator at) { return own().erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return own().erase(first, last); }
    void push_back(const CharInfo& value) { own().push_back(value); }
    void push_back(CharInfo&& value) { own().push_back(std::move(value)); }
    template <class... Args>
    CharInfo& emplace_back(Args&&... args) { return own().emplace_back(std::forward<Args>(args)...); }
    template <class... Args>
    void assign(Args&&... args) { own().assign(std::forward<Args>(args)...); }
    void reserve(size_t n) { own().reserve(n); }
    void resize(size_t n) { own().resize(n); }
    void clear() { data_.reset(); }

    // Whether the two share their characters (then they are equal without looking).
    bool shares(const CharList& other) const { return data_ == other.data_; }
    friend bool operator==(const CharList& a, const CharList& b) {
        return a.data_ == b.data_ || a.vector() == b.vector();
    }

private:
    static const Vector& empty_vector() {
        static const Vector empty;
        return empty;
    }
    Vector& own() {
        if (!data_) {
            data_ = std::make_shared<Vector>();
        } else if (data_.use_count() > 1) {
            data_ = std::make_shared<Vector>(*data_);
        }
        return *data_;
    }

    std::shared_ptr<Vector> data_;
};

enum class BlockKind : uint8_t { Paragraph = 0, Heading = 1, CodeBlock = 2, HorizontalRule = 3, Opaque = 4 };
enum class ContainerKind : uint8_t { Blockquote = 0, BulletList = 1, OrderedList = 2, TaskList = 3 };

inline bool is_text_kind(BlockKind kind) { return static_cast<uint8_t>(kind) < 3; }
inline bool is_list_kind(ContainerKind kind) { return kind != ContainerKind::Blockquote; }

struct ListLevel {
    ContainerKind kind = ContainerKind::Blockquote;
    bool starts_container = false;
    bool starts_item = false;
    bool checked = false;
    // Null when empty: deep documents hold many levels, and an empty object costs an allocation.
    Attrs container_attrs;
    Attrs item_attrs;

    static ListLevel make(ContainerKind kind);
    static ListLevel new_item(ContainerKind kind);
    static ListLevel continuation(const ListLevel& level);

    friend bool operator==(const ListLevel& a, const ListLevel& b) {
        return a.kind == b.kind && a.starts_container == b.starts_container &&
               a.starts_item == b.starts_item && a.checked == b.checked &&
               attrs_equal(a.container_attrs, b.container_attrs) && attrs_equal(a.item_attrs, b.item_attrs);
    }
};

using ListPath = std::vector<ListLevel>;

struct Block {
    BlockKind kind = BlockKind::Paragraph;
    std::string text;
    CharList chars;
    ListPath list;
    Attrs attrs = Json::object();
    std::optional<Json> node;

    static Block make(BlockKind kind, ListPath list = {});
    // A block holding `text` with one copy of `style` per character.
    static Block with_text(BlockKind kind, std::string_view text, const CharInfo& style = {}, ListPath list = {});

    bool holds_text() const { return is_text_kind(kind); }
    int64_t heading_level() const;
    static bool same_list_path(const Block* a, const Block& b, size_t depth, bool same_item);
    std::pair<std::string, std::vector<CharInfo>> slice(size_t start, size_t end) const;
    Block replace_range(size_t start, size_t end, std::string_view text, const CharInfo& style) const;
    Block lift() const;
    Block set_text(std::string_view text, const CharInfo& style) const;
    // The plain text with every inline atom replaced by its chip label.
    std::string plain_text() const;
    Block to_code_text() const;
    size_t char_index(size_t offset) const;
    size_t byte_offset(size_t char_index) const;

    friend bool operator==(const Block& a, const Block& b);
};

ListPath next_item_path(const ListPath& path);
// Recomputes the flags of one list path against the path of the block before it (none for the
// first block), which must be normalised already.
void normalize_path(ListPath& path, const ListPath* previous);
std::vector<Block> normalize_list_paths(std::vector<Block> blocks);
std::vector<std::optional<int64_t>> list_numbers(const std::vector<Block>& blocks);
// The label an inline atom shows: "@label", ":name:", U+25C6; none without an inline node.
std::optional<std::string> inline_chip_label(const CharInfo& info);

struct TextPosition {
    uint64_t block = 0;
    uint64_t offset = 0;
    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

struct Selection {
    TextPosition anchor;
    TextPosition head;
    bool collapsed() const { return anchor == head; }
    TextPosition start() const { return std::min(anchor, head); }
    TextPosition end() const { return std::max(anchor, head); }
    static Selection caret(TextPosition at) { return {at, at}; }
    friend bool operator==(const Selection&, const Selection&) = default;
};

std::pair<TextPosition, TextPosition> link_range(const Block& block, uint64_t block_index, size_t offset);

enum class CharClass { Word, Whitespace, Punctuation };
CharClass char_class(char32_t c);

struct SplitResult {
    std::vector<Block> blocks;
    size_t caret_block = 0;
    size_t caret_offset = 0;
};

struct BlockReplacement {
    std::vector<Block> blocks;
    size_t start = 0;
    size_t count = 0;
    TextPosition caret;
};

struct MentionQuery {
    size_t at_offset = 0;
    std::string text;
    friend bool operator==(const MentionQuery&, const MentionQuery&) = default;
};

struct SelectedRange {
    uint64_t block = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    friend bool operator==(const SelectedRange&, const SelectedRange&) = default;
};

struct RichDocument {
    std::vector<Block> blocks;
    std::optional<CharInfo> pending;
    Selection selection;

    // Codec.
    static Json to_json(const std::vector<Block>& blocks);
    static std::vector<Block> from_json(const Json& value);
    static std::vector<Block> from_json(const std::optional<Json>& value);

    static RichDocument ensure_trailing_paragraph(std::vector<Block> blocks);
    static std::vector<std::string> plain_lines(const std::vector<Block>& blocks);

    // Primitives.
    void insert_text(std::string_view text);
    void insert_styled(std::string_view text, const std::vector<CharInfo>& styles);
    CharInfo caret_style() const;
    void delete_selection();
    void delete_forward();
    void backspace();
    void split_block();
    TextPosition step_right(uint64_t block, size_t offset, bool by_word) const;
    TextPosition step_left(uint64_t block, size_t offset, bool by_word) const;
    Selection word_at(uint64_t block, size_t offset) const;
    std::optional<uint64_t> previous_text_block(uint64_t index) const;
    std::optional<uint64_t> next_text_block(uint64_t index) const;
    std::optional<uint64_t> first_text_block() const;
    void apply(BlockReplacement replacement);

    // Formatting and block commands.
    CharInfo active_marks() const;
    std::optional<std::string> link_at_caret() const;
    std::string selected_text() const;
    std::vector<SelectedRange> selected_ranges() const;
    std::vector<CharInfo> selected_chars() const;
    void toggle_mark(const std::string& name);
    void set_link(const std::string& href);
    void toggle_list(ContainerKind kind);
    void toggle_quote();
    void set_block_type(BlockKind kind, int64_t level);
    void indent();
    void outdent();

    // Clipboard.
    std::vector<Block> selected_blocks() const;
    void paste_blocks(std::vector<Block> pasted);

    // Mentions.
    std::optional<MentionQuery> mention_query() const;
    void insert_mention(const std::string& id, const std::string& label);

    const Block& head_block() const { return blocks.at(selection.head.block); }
};

namespace breaks {
SplitResult split_at(const Block& block, size_t offset);
std::optional<BlockReplacement> join_forward(const std::vector<Block>& blocks, size_t index);
std::optional<BlockReplacement> join_backward(const std::vector<Block>& blocks, size_t index);
Block join_blocks(const Block& first, const Block& second);
}  // namespace breaks

// Stops the program: a broken invariant of the document's own.
[[noreturn]] void invariant_failed(const char* what);

}  // namespace rich_text
