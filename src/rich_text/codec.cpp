#include "rich_text/codec.h"

#include <algorithm>

#include "rich_text/unicode.h"

namespace rich_text {

namespace {
const char* container_type(ContainerKind kind) {
    switch (kind) {
    case ContainerKind::Blockquote: return "blockquote";
    case ContainerKind::BulletList: return "bulletList";
    case ContainerKind::OrderedList: return "orderedList";
    case ContainerKind::TaskList: return "taskList";
    }
    return "blockquote";
}

const char* block_type(BlockKind kind) {
    switch (kind) {
    case BlockKind::Paragraph: return "paragraph";
    case BlockKind::Heading: return "heading";
    case BlockKind::CodeBlock: return "codeBlock";
    case BlockKind::HorizontalRule: return "horizontalRule";
    case BlockKind::Opaque: break;
    }
    return "paragraph";
}

// Whether the block is written as a paragraph node, which is what an item's content must begin
// with: the writer puts an empty paragraph before any other first block of an item.
bool written_as_paragraph(const Block& block) {
    if (block.kind != BlockKind::Opaque) return block.kind == BlockKind::Paragraph;
    return block.node && block.node->is_object() && block.node->value("type", Json()) == "paragraph";
}

// An empty object with room for `members`: adding a member to a full object moves the others by
// copying them, which for a whole subtree is both slow and a recursion.
Json object_with_room(size_t members) {
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(members);
    return object;
}

std::string valid_text(const std::string& text) {
    return unicode::is_valid_utf8(text) ? text : unicode::make_valid_utf8(text);
}

// The kept copy of the object under `key`, or an empty object.
Json kept_object(const Json& node, const char* key) {
    if (!node.is_object()) return Json::object();
    const auto it = node.find(key);
    return it != node.end() && it->is_object() ? codec::keep_json(*it) : Json::object();
}

const Json* content_array(const Json& node) {
    if (!node.is_object()) return nullptr;
    const auto it = node.find("content");
    return it != node.end() && it->is_array() ? &*it : nullptr;
}

// Reads a document tree into blocks. The tree is walked with an explicit stack; `path` holds the
// levels of the containers open around the next block. A level stays as given (with the flags
// and attrs of its quote, list or item) until the first block under it is produced, and becomes
// its continuation from then on.
class Reader {
public:
    explicit Reader(std::vector<Block>& out) : out_(out) {}

    void read(const Json& content) {
        push({Role::Children, &content, out_.size(), false, false});
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            const Json::array_t* elements = frame.content ? &frame.content->get_ref<const Json::array_t&>() : nullptr;
            while (elements && frame.next < elements->size() && !(*elements)[frame.next].is_object()) ++frame.next;
            if (!elements || frame.next == elements->size()) {
                finish();
                continue;
            }
            const Json& node = (*elements)[frame.next++];
            if (frame.role == Role::Items) {
                open_item(node);
            } else {
                visit(node, frame.flatten);
            }
        }
    }

private:
    enum class Role { Children, Items };
    struct Frame {
        Role role;
        const Json* content;  // the array walked, or null
        size_t first_block;   // the number of blocks produced when the frame began
        bool adds_level;      // the frame pushed a level onto the path
        bool flatten;         // inside a subtree too deep to keep: containers add no level
        ContainerKind kind = ContainerKind::Blockquote;
        const Json* list = nullptr;
        size_t next = 0;
    };

    void push(Frame frame) { stack_.push_back(frame); }

    void push_level(ListLevel level) {
        path_.push_back(std::move(level));
        fresh_from_ = std::min(fresh_from_, path_.size() - 1);
    }

    void pop_level() {
        path_.pop_back();
        fresh_from_ = std::min(fresh_from_, path_.size());
    }

    void emit(Block block) {
        lead_items(block);
        block.list = path_;
        for (size_t i = fresh_from_; i < path_.size(); ++i) path_[i] = ListLevel::continuation(path_[i]);
        fresh_from_ = path_.size();
        out_.push_back(std::move(block));
    }

    // An item is written beginning with a paragraph (the schema wants one), so an item whose
    // first child is anything else - a heading, code block, rule or node kept whole, or a quote
    // or list read into deeper levels - reads as if it held an empty paragraph before it: what
    // is read then writes and reads back the same. `leading_` holds the path lengths of the
    // items open that have produced no block yet, outermost first; the block now produced is
    // the first of each.
    void lead_items(const Block& block) {
        for (const size_t depth : leading_) {
            if (path_.size() == depth && written_as_paragraph(block)) continue;
            Block lead = Block::make(BlockKind::Paragraph);
            lead.list.assign(path_.begin(), path_.begin() + static_cast<std::ptrdiff_t>(depth));
            for (size_t i = fresh_from_; i < depth; ++i) path_[i] = ListLevel::continuation(path_[i]);
            fresh_from_ = std::max(fresh_from_, depth);
            out_.push_back(std::move(lead));
        }
        leading_.clear();
    }

    void emit_opaque(Json node) {
        Block block = Block::make(BlockKind::Opaque);
        block.node = std::move(node);
        emit(std::move(block));
    }

    // Emits the node as an Opaque block when it may be kept whole; false when it must be flattened.
    bool keep_whole(const Json& node, bool flatten) {
        if (flatten) return false;
        bool cut = false;
        Json kept = codec::keep_json(node, codec::max_json_depth, &cut);
        if (cut) return false;
        emit_opaque(std::move(kept));
        return true;
    }

    void visit(const Json& node, bool flatten) {
        const auto type_it = node.find("type");
        static const std::string none;
        const std::string& type = type_it != node.end() && type_it->is_string() ? type_it->get_ref<const std::string&>() : none;
        if (type == "paragraph" || type == "heading" || type == "codeBlock") {
            const BlockKind kind = type == "paragraph" ? BlockKind::Paragraph
                                   : type == "heading" ? BlockKind::Heading
                                                       : BlockKind::CodeBlock;
            emit(codec::text_block_from_json(node, kind));
            return;
        }
        if (type == "horizontalRule") {
            Block block = Block::make(BlockKind::HorizontalRule);
            block.attrs = kept_object(node, "attrs");
            emit(std::move(block));
            return;
        }
        const bool quote = type == "blockquote";
        const bool list = type == "bulletList" || type == "orderedList" || type == "taskList";
        const bool within = path_.size() < codec::max_depth;
        if (quote || list) {
            if (!within && keep_whole(node, flatten)) return;
            const Json* content = content_array(node);
            if (list) {
                const ContainerKind kind = type == "bulletList"    ? ContainerKind::BulletList
                                           : type == "orderedList" ? ContainerKind::OrderedList
                                                                   : ContainerKind::TaskList;
                push({Role::Items, content, out_.size(), within, flatten || !within, kind, &node});
                return;
            }
            if (within) {
                ListLevel level = ListLevel::make(ContainerKind::Blockquote);
                level.starts_container = true;
                push_level(std::move(level));
            }
            push({Role::Children, content, out_.size(), within, flatten || !within});
            return;
        }
        const Json* content = content_array(node);
        if (!content) {
            emit_opaque(codec::keep_json(node));
            return;
        }
        if (keep_whole(node, flatten)) return;
        push({Role::Children, content, out_.size(), false, true});
    }

    void open_item(const Json& item) {
        const Frame& list = stack_.back();
        const Json* content = content_array(item);
        if (!list.adds_level) {
            push({Role::Children, content, out_.size(), false, list.flatten});
            return;
        }
        Json item_attrs = kept_object(item, "attrs");
        bool checked = false;
        if (const auto it = item_attrs.find("checked"); it != item_attrs.end()) {
            checked = it->is_boolean() && it->get<bool>();
            item_attrs.erase(it);
        }
        const bool first = out_.size() == list.first_block;
        ListLevel level = ListLevel::new_item(list.kind);
        level.starts_container = first;
        level.checked = checked;
        if (first) {
            Json container_attrs = kept_object(*list.list, "attrs");
            if (!container_attrs.empty()) level.container_attrs = std::move(container_attrs);
        }
        if (!item_attrs.empty()) level.item_attrs = std::move(item_attrs);
        const bool flatten = list.flatten;
        push_level(std::move(level));
        leading_.push_back(path_.size());
        push({Role::Children, content, out_.size(), true, flatten});
    }

    void finish() {
        const Frame frame = stack_.back();
        stack_.pop_back();
        if (!frame.adds_level || frame.role != Role::Children) return;
        // An item or quote without blocks holds one empty paragraph.
        if (out_.size() == frame.first_block) emit(Block::make(BlockKind::Paragraph));
        pop_level();
    }

    std::vector<Block>& out_;
    std::vector<Frame> stack_;
    ListPath path_;
    size_t fresh_from_ = 0;
    std::vector<size_t> leading_;
};

// Builds the tree of a block list in one pass: the containers open around the last block are
// kept on a stack and closed (appended to their parent) when a block leaves them.
class Writer {
public:
    Json finish() {
        while (!open_.empty()) close_container();
        return std::move(content_);
    }

    void add(const Block& block) {
        // Levels beyond the depth limit (only edits make them) are written as the innermost
        // container kept, as reading would take them.
        ListPath levels(block.list.begin(), block.list.begin() + std::min(block.list.size(), codec::max_depth));
        normalize_path(levels, previous_ ? &*previous_ : nullptr);
        // The first level where this block leaves the previous block's container or item.
        size_t k = 0;
        while (k < levels.size() && !levels[k].starts_container &&
               !(is_list_kind(levels[k].kind) && levels[k].starts_item))
            ++k;
        if (k < levels.size() && !levels[k].starts_container) {
            // A new item of a list that goes on.
            while (open_.size() > k + 1) close_container();
            close_item(open_.back());
            start_item(open_.back(), levels[k]);
        } else {
            while (open_.size() > k) close_container();
        }
        for (size_t l = open_.size(); l < levels.size(); ++l) open_container(levels[l]);
        target().push_back(block_node(block));
        previous_ = std::move(levels);
    }

private:
    struct Open {
        ContainerKind kind;
        Attrs container_attrs;
        Json body = Json::array();  // the quote's blocks or the list's items
        Json item = Json::array();  // the current item's blocks
        Attrs item_attrs;
        bool checked = false;
    };

    Json& target() {
        if (open_.empty()) return content_;
        Open& open = open_.back();
        return is_list_kind(open.kind) ? open.item : open.body;
    }

    static void start_item(Open& open, const ListLevel& level) {
        open.item = Json::array();
        open.item_attrs = level.item_attrs;
        open.checked = level.checked;
    }

    static void close_item(Open& open) {
        Json& content = open.item;
        if (content.empty() || !content[0].is_object() || content[0].value("type", Json()) != "paragraph")
            content.insert(content.begin(), Json{{"type", "paragraph"}});
        Json attrs = open.item_attrs.is_object() ? std::move(open.item_attrs) : Json::object();
        const bool task = open.kind == ContainerKind::TaskList;
        if (task) attrs["checked"] = open.checked;
        Json node = object_with_room(3);
        node["type"] = task ? "taskItem" : "listItem";
        node["content"] = std::move(content);
        if (!attrs.empty()) node["attrs"] = std::move(attrs);
        open.body.push_back(std::move(node));
    }

    void open_container(const ListLevel& level) {
        Open open{level.kind};
        if (is_list_kind(level.kind)) {
            open.container_attrs = level.container_attrs;
            start_item(open, level);
        }
        open_.push_back(std::move(open));
    }

    void close_container() {
        Open open = std::move(open_.back());
        open_.pop_back();
        const bool list = is_list_kind(open.kind);
        if (list) close_item(open);
        Json node = object_with_room(3);
        node["type"] = container_type(open.kind);
        node["content"] = std::move(open.body);
        if (list && !attrs_empty(open.container_attrs)) node["attrs"] = std::move(open.container_attrs);
        target().push_back(std::move(node));
    }

    static Json block_node(const Block& b) {
        if (b.kind == BlockKind::Opaque) return b.node ? *b.node : Json::object();
        Json node = object_with_room(3);
        node["type"] = block_type(b.kind);
        if (!attrs_empty(b.attrs)) node["attrs"] = b.attrs;
        if (b.kind != BlockKind::HorizontalRule) {
            Json content = codec::inline_nodes(b);
            if (!content.empty()) node["content"] = std::move(content);
        }
        return node;
    }

    Json content_ = Json::array();
    std::vector<Open> open_;
    std::optional<ListPath> previous_;
};
}  // namespace

namespace codec {

Json keep_json(const Json& value, size_t limit, bool* cut) {
    struct Frame {
        const Json* from;
        Json* to;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    bool was_cut = false;
    // Copies a scalar, or starts a container whose members the loop below copies.
    auto start = [&](const Json& from, Json& to) {
        if (from.is_string()) {
            to = valid_text(from.get_ref<const std::string&>());
        } else if (from.is_array() || from.is_object()) {
            if (stack.size() >= limit) {
                to = nullptr;
                was_cut = true;
                return;
            }
            if (from.is_array()) {
                to = Json::array();
                to.get_ref<Json::array_t&>().reserve(from.size());
            } else {
                to = object_with_room(from.size());
            }
            stack.push_back({&from, &to});
        } else {
            to = from;
        }
    };
    Json out;
    start(value, out);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.from->is_array()) {
            const auto& from = frame.from->get_ref<const Json::array_t&>();
            if (frame.next == from.size()) {
                stack.pop_back();
                continue;
            }
            auto& to = frame.to->get_ref<Json::array_t&>();
            to.emplace_back();
            start(from[frame.next++], to.back());
        } else {
            const auto& from = frame.from->get_ref<const Json::object_t&>();
            if (frame.next == from.size()) {
                stack.pop_back();
                continue;
            }
            const auto& [key, member] = *(from.begin() + static_cast<std::ptrdiff_t>(frame.next++));
            auto& to = frame.to->get_ref<Json::object_t&>();
            const auto [slot, inserted] = to.emplace(valid_text(key), Json());
            if (inserted) start(member, slot->second);
        }
    }
    if (cut) *cut = was_cut;
    return out;
}

Json inline_nodes(const Block& block) {
    Json out = Json::array();
    std::string run;
    const std::vector<Mark>* run_marks = nullptr;
    auto flush = [&] {
        if (run.empty()) return;
        Json node = object_with_room(3);
        node["type"] = "text";
        node["text"] = run;
        if (run_marks && !run_marks->empty()) {
            Json marks = Json::array();
            for (const Mark& mark : *run_marks) marks.push_back(mark.to_json());
            node["marks"] = std::move(marks);
        }
        out.push_back(std::move(node));
        run.clear();
    };
    size_t offset = 0;
    size_t index = 0;
    static const CharInfo plain;
    while (offset < block.text.size()) {
        const size_t length = unicode::sequence_length(static_cast<unsigned char>(block.text[offset]));
        const CharInfo& info = index < block.chars.size() ? block.chars[index] : plain;
        if (info.inline_node) {
            flush();
            out.push_back(*info.inline_node);
        } else if (block.text[offset] == '\n' && block.kind != BlockKind::CodeBlock) {
            flush();
            out.push_back(Json{{"type", "hardBreak"}});
        } else {
            if (!run.empty() && !marks_equal(*run_marks, info.marks)) flush();
            run.append(block.text, offset, length);
            run_marks = &info.marks;
        }
        offset += length;
        ++index;
    }
    flush();
    return out;
}

Block text_block_from_json(const Json& node, BlockKind kind) {
    Block block = Block::make(kind);
    block.attrs = kept_object(node, "attrs");
    const auto content = node.find("content");
    if (content == node.end() || !content->is_array()) return block;
    for (const Json& child : *content) {
        if (!child.is_object()) continue;
        const auto type = child.find("type");
        const bool typed = type != child.end() && type->is_string();
        if (typed && *type == "text") {
            const auto text = child.find("text");
            if (text == child.end() || !text->is_string()) continue;
            const std::string value = valid_text(text->get_ref<const std::string&>());
            if (value.empty()) continue;
            CharInfo info;
            const auto marks = child.find("marks");
            if (marks != child.end() && marks->is_array())
                for (const Json& mark : *marks)
                    if (auto read = Mark::from_json(mark)) info.marks.push_back(std::move(*read));
            block.text += value;
            block.chars.insert(block.chars.end(), unicode::char_count(value), info);
        } else if (typed && *type == "hardBreak" && !child.contains("marks") && !child.contains("attrs")) {
            block.text += '\n';
            block.chars.emplace_back();
        } else {
            block.text += "\xEF\xBF\xBC";
            block.chars.push_back(CharInfo{{}, keep_json(child)});
        }
    }
    return block;
}

}  // namespace codec

Json RichDocument::to_json(const std::vector<Block>& blocks) {
    Writer writer;
    for (const Block& block : blocks) writer.add(block);
    Json doc = Json::object();
    doc["type"] = "doc";
    doc["content"] = writer.finish();
    return doc;
}

std::vector<Block> RichDocument::from_json(const Json& value) {
    std::vector<Block> blocks;
    if (value.is_object()) {
        const auto content = value.find("content");
        if (content != value.end() && content->is_array()) Reader(blocks).read(*content);
    }
    if (blocks.empty()) blocks.push_back(Block::make(BlockKind::Paragraph));
    return blocks;
}

std::vector<Block> RichDocument::from_json(const std::optional<Json>& value) {
    return value ? from_json(*value) : from_json(Json());
}

}  // namespace rich_text
