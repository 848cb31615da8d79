#include "rich_text/codec.h"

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

Json object_or_empty(const Json& node, const char* key) {
    if (!node.is_object()) return Json::object();
    const auto it = node.find(key);
    return it != node.end() && it->is_object() ? *it : Json::object();
}

Json object_children(const Json& node) {
    Json out = Json::array();
    if (!node.is_object()) return out;
    const auto content = node.find("content");
    if (content == node.end() || !content->is_array()) return out;
    for (const Json& child : *content)
        if (child.is_object()) out.push_back(child);
    return out;
}
}  // namespace

namespace codec {

Json inline_nodes(const Block& block) {
    Json out = Json::array();
    std::string run;
    const std::vector<Mark>* run_marks = nullptr;
    auto flush = [&] {
        if (run.empty()) return;
        Json node = Json::object();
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

Json item_to_json(const std::vector<Block>& item, size_t depth) {
    Json content = blocks_to_nodes(item, depth + 1);
    if (content.empty() || !content[0].is_object() || content[0].value("type", Json()) != "paragraph")
        content.insert(content.begin(), Json{{"type", "paragraph"}});
    const ListLevel& level = item.front().list[depth];
    Json attrs = level.item_attrs.is_object() ? level.item_attrs : Json::object();
    const bool task = level.kind == ContainerKind::TaskList;
    if (task) attrs["checked"] = level.checked;
    Json node = Json::object();
    node["type"] = task ? "taskItem" : "listItem";
    node["content"] = std::move(content);
    if (!attrs.empty()) node["attrs"] = std::move(attrs);
    return node;
}

Json blocks_to_nodes(const std::vector<Block>& blocks, size_t depth) {
    Json out = Json::array();
    size_t i = 0;
    while (i < blocks.size()) {
        const Block& b = blocks[i];
        if (b.list.size() > depth) {
            size_t end = i + 1;
            while (end < blocks.size() && Block::same_list_path(&blocks[end - 1], blocks[end], depth, false)) ++end;
            const std::vector<Block> run(blocks.begin() + i, blocks.begin() + end);
            const ListLevel& level = b.list[depth];
            if (level.kind == ContainerKind::Blockquote) {
                Json node = Json::object();
                node["type"] = "blockquote";
                node["content"] = blocks_to_nodes(run, depth + 1);
                out.push_back(std::move(node));
            } else {
                Json items = Json::array();
                std::vector<Block> item;
                for (size_t k = 0; k < run.size(); ++k) {
                    if (k > 0 && !Block::same_list_path(&run[k - 1], run[k], depth, true)) {
                        items.push_back(item_to_json(item, depth));
                        item.clear();
                    }
                    item.push_back(run[k]);
                }
                if (!item.empty()) items.push_back(item_to_json(item, depth));
                Json node = Json::object();
                node["type"] = container_type(level.kind);
                node["content"] = std::move(items);
                if (!attrs_empty(level.container_attrs)) node["attrs"] = level.container_attrs;
                out.push_back(std::move(node));
            }
            i = end;
            continue;
        }
        if (b.kind == BlockKind::Opaque) {
            out.push_back(b.node ? *b.node : Json::object());
        } else {
            Json node = Json::object();
            node["type"] = block_type(b.kind);
            if (!attrs_empty(b.attrs)) node["attrs"] = b.attrs;
            if (b.kind != BlockKind::HorizontalRule) {
                Json content = inline_nodes(b);
                if (!content.empty()) node["content"] = std::move(content);
            }
            out.push_back(std::move(node));
        }
        ++i;
    }
    return out;
}

Block text_block_from_json(const Json& node, BlockKind kind, const ListPath& path) {
    Block block = Block::make(kind, path);
    block.attrs = object_or_empty(node, "attrs");
    const auto content = node.find("content");
    if (content == node.end() || !content->is_array()) return block;
    for (const Json& child : *content) {
        if (!child.is_object()) continue;
        const auto type = child.find("type");
        const bool typed = type != child.end() && type->is_string();
        if (typed && *type == "text") {
            const auto text = child.find("text");
            if (text == child.end() || !text->is_string()) continue;
            const std::string& value = text->get_ref<const std::string&>();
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
            block.chars.push_back(CharInfo{{}, child});
        }
    }
    return block;
}

void children_to_blocks(const Json& children, const ListPath& path, const ListLevel& level, std::vector<Block>& out) {
    const size_t before = out.size();
    for (const Json& child : children) {
        ListPath child_path = path;
        child_path.push_back(out.size() == before ? level : ListLevel::continuation(level));
        node_to_blocks(child, child_path, out);
    }
    if (out.size() == before) {
        ListPath child_path = path;
        child_path.push_back(level);
        out.push_back(Block::make(BlockKind::Paragraph, std::move(child_path)));
    }
}

void node_to_blocks(const Json& node, const ListPath& path, std::vector<Block>& out) {
    const auto type_it = node.is_object() ? node.find("type") : node.end();
    const std::string type = (node.is_object() && type_it != node.end() && type_it->is_string())
                                 ? type_it->get<std::string>()
                                 : std::string();
    if (type == "paragraph" || type == "heading" || type == "codeBlock") {
        const BlockKind kind = type == "paragraph" ? BlockKind::Paragraph
                               : type == "heading" ? BlockKind::Heading
                                                   : BlockKind::CodeBlock;
        out.push_back(text_block_from_json(node, kind, path));
        return;
    }
    if (type == "horizontalRule") {
        Block block = Block::make(BlockKind::HorizontalRule, path);
        block.attrs = object_or_empty(node, "attrs");
        out.push_back(std::move(block));
        return;
    }
    if (type == "blockquote") {
        ListLevel level = ListLevel::make(ContainerKind::Blockquote);
        level.starts_container = true;
        children_to_blocks(object_children(node), path, level, out);
        return;
    }
    if (type == "bulletList" || type == "orderedList" || type == "taskList") {
        const ContainerKind kind = type == "bulletList"    ? ContainerKind::BulletList
                                   : type == "orderedList" ? ContainerKind::OrderedList
                                                           : ContainerKind::TaskList;
        const size_t before = out.size();
        for (const Json& item : object_children(node)) {
            Json item_attrs = object_or_empty(item, "attrs");
            bool checked = false;
            if (const auto it = item_attrs.find("checked"); it != item_attrs.end()) {
                checked = it->is_boolean() && it->get<bool>();
                item_attrs.erase("checked");
            }
            ListLevel level = ListLevel::new_item(kind);
            const bool first = out.size() == before;
            level.starts_container = first;
            level.checked = checked;
            level.container_attrs = first ? object_or_empty(node, "attrs") : Json::object();
            level.item_attrs = std::move(item_attrs);
            children_to_blocks(object_children(item), path, level, out);
        }
        return;
    }
    Block block = Block::make(BlockKind::Opaque, path);
    block.node = node;
    out.push_back(std::move(block));
}

}  // namespace codec

Json RichDocument::to_json(const std::vector<Block>& blocks) {
    Json doc = Json::object();
    doc["type"] = "doc";
    doc["content"] = codec::blocks_to_nodes(normalize_list_paths(blocks), 0);
    return doc;
}

std::vector<Block> RichDocument::from_json(const Json& value) {
    std::vector<Block> blocks;
    if (value.is_object()) {
        const auto content = value.find("content");
        if (content != value.end() && content->is_array())
            for (const Json& node : *content)
                if (node.is_object()) codec::node_to_blocks(node, {}, blocks);
    }
    if (blocks.empty()) blocks.push_back(Block::make(BlockKind::Paragraph));
    return blocks;
}

std::vector<Block> RichDocument::from_json(const std::optional<Json>& value) {
    return value ? from_json(*value) : from_json(Json());
}

}  // namespace rich_text
