// Shared types: list positions, text with formatting, maps, arrays and XML.

#include <algorithm>
#include <map>

#include "crdt/internals.h"

namespace crdt {

namespace {

const Any* find_attr(const Attributes& a, const std::string& key) {
    for (const auto& [k, v] : a)
        if (k == key) return &v;
    return nullptr;
}

Any attr_or_null(const Attributes& a, const std::string& key) {
    const Any* v = find_attr(a, key);
    return v ? *v : Any(nullptr);
}

void set_attr(Attributes& a, const std::string& key, const Any& value) {
    for (auto& [k, v] : a)
        if (k == key) {
            v = value;
            return;
        }
    a.emplace_back(key, value);
}

void erase_attr(Attributes& a, const std::string& key) {
    std::erase_if(a, [&](const auto& kv) { return kv.first == key; });
}

void apply_format(Attributes& a, const FormatContent& f) {
    if (f.value.is_null()) erase_attr(a, f.key);
    else set_attr(a, f.key, f.value);
}

// Splits `it` after `count` units unless that would cut a surrogate pair, in which case the cut
// moves by one unit (`forward` chooses the direction). Returns the units actually kept on the left.
Clock split_text_item(Transaction& txn, Item* it, Clock count, bool forward) {
    if (it->ref == ContentRef::String) {
        bool inside = false;
        utf8_offset_of_utf16(it->str(), count, &inside);
        if (inside) count = forward ? count + 1 : count - 1;
    }
    if (count > 0 && count < it->length) Internals::split(txn, it, count);
    return count;
}

struct TextPos {
    Item* left = nullptr;
    Item* right = nullptr;
    std::uint32_t index = 0;
    Attributes attrs;

    void forward() {
        Item* r = right;
        if (r->ref == ContentRef::Format) {
            if (!r->deleted()) apply_format(attrs, r->format());
        } else if (!r->deleted()) {
            index += r->length;
        }
        left = r;
        right = r->right;
    }
};

bool is_text_content(const Item* it) {
    return it->ref == ContentRef::String || it->ref == ContentRef::Embed || it->ref == ContentRef::Type;
}

// Walks from the start, keeping track of formatting. `index` may move back by one so as not to
// split a surrogate pair.
TextPos walk_from_start(Transaction& txn, Type* t, std::uint32_t index) {
    TextPos pos;
    pos.right = t->start();
    std::uint32_t count = index;
    while (pos.right && count > 0) {
        Item* r = pos.right;
        if (r->ref == ContentRef::Format) {
            if (!r->deleted()) apply_format(pos.attrs, r->format());
        } else if (!r->deleted()) {
            if (count < r->length) {
                Clock kept = split_text_item(txn, r, count, false);
                if (kept == 0) break;
                count = kept;
            }
            pos.index += r->length;
            count -= std::min(count, r->length);
        }
        pos.left = r;
        pos.right = r->right;
    }
    return pos;
}

Item* insert_item_at(Transaction& txn, Type* t, TextPos& pos, ContentRef ref, Payload* payload, Clock length) {
    Item* it = Internals::new_local_item(txn, t, pos.left, pos.right, nullptr, ref, payload, length);
    pos.right = it;
    pos.forward();
    return it;
}

void minimize_attribute_changes(TextPos& pos, const Attributes& attributes) {
    while (pos.right) {
        Item* r = pos.right;
        if (r->deleted() ||
            (r->ref == ContentRef::Format && attr_or_null(attributes, r->format().key) == r->format().value)) {
            pos.forward();
        } else {
            break;
        }
    }
}

Attributes insert_attributes(Transaction& txn, Type* t, TextPos& pos, const Attributes& attributes) {
    Attributes negated;
    for (const auto& [key, value] : attributes) {
        Any current = attr_or_null(pos.attrs, key);
        if (current == value) continue;
        negated.emplace_back(key, current);
        insert_item_at(txn, t, pos, ContentRef::Format, new Payload(FormatContent{key, value}), 1);
    }
    return negated;
}

void insert_negated_attributes(Transaction& txn, Type* t, TextPos& pos, Attributes negated) {
    while (pos.right) {
        Item* r = pos.right;
        if (r->deleted()) {
            pos.forward();
        } else if (r->ref == ContentRef::Format && attr_or_null(negated, r->format().key) == r->format().value) {
            erase_attr(negated, r->format().key);
            pos.forward();
        } else {
            break;
        }
    }
    for (const auto& [key, value] : negated)
        insert_item_at(txn, t, pos, ContentRef::Format, new Payload(FormatContent{key, value}), 1);
}

void insert_text_content(Transaction& txn, Type* t, TextPos& pos, ContentRef ref, Payload* payload, Clock length,
                         const Attributes& given) {
    Attributes attributes = given;
    for (const auto& [k, v] : pos.attrs)
        if (!find_attr(attributes, k)) attributes.emplace_back(k, Any(nullptr));
    minimize_attribute_changes(pos, attributes);
    Attributes negated = insert_attributes(txn, t, pos, attributes);
    insert_item_at(txn, t, pos, ref, payload, length);
    insert_negated_attributes(txn, t, pos, std::move(negated));
}

// Removes formatting items that a deletion left without effect.
void cleanup_formatting_gap(Transaction& txn, Item* start, Item* curr, const Attributes& start_attrs, Attributes& curr_attrs) {
    Item* end = start;
    std::map<std::string, Item*> end_formats;
    while (end && (!end->countable() || end->deleted())) {
        if (!end->deleted() && end->ref == ContentRef::Format) end_formats[end->format().key] = end;
        end = end->right;
    }
    bool reached_curr = false;
    while (start != end) {
        if (curr == start) reached_curr = true;
        if (!start->deleted() && start->ref == ContentRef::Format) {
            const FormatContent f = start->format();
            Any start_value = attr_or_null(start_attrs, f.key);
            auto ef = end_formats.find(f.key);
            if ((ef == end_formats.end() || ef->second != start) || start_value == f.value) {
                Internals::remove(txn, start);
                if (!reached_curr && attr_or_null(curr_attrs, f.key) == f.value && !(start_value == f.value)) {
                    if (start_value.is_null()) erase_attr(curr_attrs, f.key);
                    else set_attr(curr_attrs, f.key, start_value);
                }
            }
            if (!reached_curr && !start->deleted()) apply_format(curr_attrs, f);
        }
        start = start->right;
    }
}

void delete_text(Transaction& txn, TextPos& pos, std::uint32_t length, bool cleanup) {
    Attributes start_attrs = pos.attrs;
    Item* start = pos.right;
    while (length > 0 && pos.right) {
        Item* r = pos.right;
        if (!r->deleted() && is_text_content(r)) {
            if (length < r->length) split_text_item(txn, r, length, true);
            length -= std::min(length, r->length);
            Internals::remove(txn, r);
        }
        pos.forward();
    }
    if (start && cleanup) cleanup_formatting_gap(txn, start, pos.right, start_attrs, pos.attrs);
}

void format_text(Transaction& txn, Type* t, TextPos& pos, std::uint32_t length, const Attributes& attributes) {
    minimize_attribute_changes(pos, attributes);
    Attributes negated = insert_attributes(txn, t, pos, attributes);
    while (pos.right && (length > 0 || (!negated.empty() && (pos.right->deleted() || pos.right->ref == ContentRef::Format)))) {
        Item* r = pos.right;
        if (!r->deleted()) {
            if (r->ref == ContentRef::Format) {
                const FormatContent f = r->format();
                if (const Any* want = find_attr(attributes, f.key)) {
                    if (*want == f.value) {
                        erase_attr(negated, f.key);
                    } else {
                        if (length == 0) break;
                        set_attr(negated, f.key, f.value);
                    }
                    Internals::remove(txn, r);
                } else {
                    set_attr(pos.attrs, f.key, f.value);
                }
            } else {
                if (length < r->length) split_text_item(txn, r, length, true);
                length -= std::min(length, r->length);
            }
        }
        pos.forward();
    }
    if (length > 0) {
        // Formatting beyond the end pads the text with newlines, as peers do.
        insert_item_at(txn, t, pos, ContentRef::String, new Payload(std::string(length, '\n')), length);
    }
    insert_negated_attributes(txn, t, pos, std::move(negated));
}

Value item_value(const Item* it, std::size_t i) {
    Value v;
    switch (it->ref) {
        case ContentRef::Any:
        case ContentRef::Json: v.any = std::get<std::vector<Any>>(*it->payload)[i]; break;
        case ContentRef::Binary: v.any = Any(std::get<Bytes>(*it->payload)); break;
        case ContentRef::Embed: v.any = std::get<Any>(*it->payload); break;
        case ContentRef::Type: v.type = it->type(); break;
        case ContentRef::Doc: v.any = Any(Any::Map{{"guid", Any(std::get<DocContent>(*it->payload).guid)}}); break;
        case ContentRef::String: {
            const auto& s = it->str();
            std::size_t a = utf8_offset_of_utf16(s, static_cast<Clock>(i));
            std::size_t b = utf8_offset_of_utf16(s, static_cast<Clock>(i + 1));
            v.any = Any(s.substr(a, b - a));
            break;
        }
        case ContentRef::Format: v.any = it->format().value; break;
        default: break;
    }
    return v;
}

Type* insert_type_at(Transaction& txn, Type* t, std::uint32_t index, TypeRef kind, const std::string& tag) {
    auto pos = Internals::find_list_position(txn, t, index);
    auto* payload = new Payload(TypeContent{kind, tag, nullptr});
    Item* it = Internals::new_local_item(txn, t, pos.left, pos.right, nullptr, ContentRef::Type, payload, 1);
    Internals::set_marker(t, it, pos.index);
    return it->type();
}

void list_delete(Transaction& txn, Type* t, std::uint32_t index, std::uint32_t length) {
    if (length == 0) return;
    auto pos = Internals::find_list_position(txn, t, index);
    Item* right = pos.right;
    Item* start = right;
    while (length > 0 && right) {
        if (counted(right)) {
            if (length < right->length) Internals::split(txn, right, length);
            length -= std::min(length, right->length);
            Internals::remove(txn, right);
        }
        right = right->right;
    }
    if (start) Internals::set_marker(t, start, pos.index);
}

void map_set_item(Transaction& txn, Type* t, const std::string& key, ContentRef ref, Payload* payload, Clock length) {
    const std::string* sub = Internals::map_key(t, key);
    // The current value, even a deleted one, is the left neighbour of the new value.
    Item* left = Internals::map_slot(t, key);
    Internals::new_local_item(txn, t, left, nullptr, sub, ref, payload, length);
}

}  // namespace

// ---- formatting cleanup ---------------------------------------------------------------------

void Internals::cleanup_contextless_gap(Transaction& txn, Item* item) {
    while (item && item->right && (item->right->deleted() || !item->right->countable())) item = item->right;
    std::vector<std::string> seen;
    // Walking back through the gap, an earlier format of a key already set later is redundant.
    while (item && (item->deleted() || !item->countable())) {
        if (!item->deleted() && item->ref == ContentRef::Format) {
            const std::string& key = item->format().key;
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) remove(txn, item);
            else seen.push_back(key);
        }
        item = item->left;
    }
}

void Internals::cleanup_text_formatting(Transaction& txn, Type* text) {
    Item* start = text->start_;
    Attributes start_attrs;
    Attributes current;
    for (Item* end = text->start_; end; end = end->right) {
        if (end->deleted()) continue;
        if (end->ref == ContentRef::Format) {
            apply_format(current, end->format());
        } else {
            cleanup_formatting_gap(txn, start, end, start_attrs, current);
            start_attrs = current;
            start = end;
        }
    }
}

// ---- list positions -------------------------------------------------------------------------

Internals::ListPosition Internals::find_list_position(Transaction& txn, Type* t, std::uint32_t index) {
    if (index == 0 || !t->start_) return {nullptr, t->start_, 0};
    Item* m = t->start_;
    std::uint32_t mi = 0;
    if (t->marker_item_ && t->marker_index_ <= t->length_) {
        m = t->marker_item_;
        mi = t->marker_index_;
    }
    while (mi > index && m) {
        m = m->left;
        if (!m) break;
        if (counted(m)) mi -= std::min(mi, m->length);
    }
    if (!m) {
        m = t->start_;
        mi = 0;
    }
    Item* left = m->left;
    Item* right = m;
    std::uint32_t count = index - mi;
    std::uint32_t at = mi;
    while (right && count > 0) {
        if (counted(right)) {
            if (count < right->length) {
                count = split_text_item(txn, right, count, false);
                if (count == 0) break;
            }
            at += right->length;
            count -= std::min(count, right->length);
        }
        left = right;
        right = right->right;
    }
    return {left, right, at};
}

// ---- text -----------------------------------------------------------------------------------

std::string Text::to_string() const {
    std::string out;
    for (Item* n = t_->start(); n; n = n->right)
        if (!n->deleted() && n->ref == ContentRef::String) out += n->str();
    return out;
}

void Text::insert(Transaction& txn, std::uint32_t index, std::string_view text, const std::optional<Attributes>& attributes) {
    if (text.empty()) return;
    index = std::min(index, t_->length());
    auto* payload = new Payload(std::string(text));
    Clock len = static_cast<Clock>(utf16_length(text));
    if (!attributes) {
        auto lp = Internals::find_list_position(txn, t_, index);
        TextPos pos{lp.left, lp.right, lp.index, {}};
        while (pos.right && (pos.right->deleted() ||
                             (pos.right->ref == ContentRef::Format && pos.right->format().value.is_null())))
            pos.forward();
        Item* it = Internals::new_local_item(txn, t_, pos.left, pos.right, nullptr, ContentRef::String, payload, len);
        Internals::set_marker(t_, it, lp.index);
        return;
    }
    TextPos pos = walk_from_start(txn, t_, index);
    insert_text_content(txn, t_, pos, ContentRef::String, payload, len, *attributes);
}

void Text::insert_embed(Transaction& txn, std::uint32_t index, const Any& embed, const std::optional<Attributes>& attributes) {
    index = std::min(index, t_->length());
    TextPos pos = walk_from_start(txn, t_, index);
    insert_text_content(txn, t_, pos, ContentRef::Embed, new Payload(embed), 1, attributes ? *attributes : pos.attrs);
}

void Text::remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length) {
    if (length == 0 || index >= t_->length()) return;
    if (!t_->has_formatting()) {
        auto lp = Internals::find_list_position(txn, t_, index);
        TextPos pos{lp.left, lp.right, lp.index, {}};
        Item* start = lp.right;
        delete_text(txn, pos, length, false);
        if (start) Internals::set_marker(t_, start, lp.index);
        return;
    }
    TextPos pos = walk_from_start(txn, t_, index);
    delete_text(txn, pos, length, true);
}

void Text::format(Transaction& txn, std::uint32_t index, std::uint32_t length, const Attributes& attributes) {
    if (length == 0) return;
    TextPos pos = walk_from_start(txn, t_, index);
    if (!pos.right) return;
    format_text(txn, t_, pos, length, attributes);
}

std::vector<DeltaInsert> Text::to_delta() const {
    std::vector<DeltaInsert> ops;
    Attributes current;
    std::string str;
    auto pack = [&] {
        if (str.empty()) return;
        DeltaInsert d;
        d.text = std::move(str);
        d.attributes = current;
        ops.push_back(std::move(d));
        str.clear();
    };
    for (Item* n = t_->start(); n; n = n->right) {
        if (n->deleted()) continue;
        switch (n->ref) {
            case ContentRef::String: str += n->str(); break;
            case ContentRef::Embed:
            case ContentRef::Type: {
                pack();
                DeltaInsert d;
                if (n->ref == ContentRef::Embed) d.embed = std::get<Any>(*n->payload);
                else d.type = n->type();
                d.attributes = current;
                ops.push_back(std::move(d));
                break;
            }
            case ContentRef::Format:
                pack();
                apply_format(current, n->format());
                break;
            default: break;
        }
    }
    pack();
    return ops;
}

void Text::apply_delta(Transaction& txn, const std::vector<DeltaOp>& delta) {
    TextPos pos;
    pos.right = t_->start();
    for (const auto& op : delta) {
        switch (op.kind) {
            case DeltaOp::Insert:
                if (op.embed) {
                    insert_text_content(txn, t_, pos, ContentRef::Embed, new Payload(*op.embed), 1, op.attributes);
                } else if (!op.text.empty()) {
                    insert_text_content(txn, t_, pos, ContentRef::String, new Payload(op.text),
                                        static_cast<Clock>(utf16_length(op.text)), op.attributes);
                }
                break;
            case DeltaOp::Retain: format_text(txn, t_, pos, op.length, op.attributes); break;
            case DeltaOp::Delete: delete_text(txn, pos, op.length, true); break;
        }
    }
}

void Text::insert(std::uint32_t index, std::string_view text, const std::optional<Attributes>& attributes) {
    doc().transact([&](Transaction& txn) { insert(txn, index, text, attributes); });
}
void Text::remove_range(std::uint32_t index, std::uint32_t length) {
    doc().transact([&](Transaction& txn) { remove_range(txn, index, length); });
}
void Text::format(std::uint32_t index, std::uint32_t length, const Attributes& attributes) {
    doc().transact([&](Transaction& txn) { format(txn, index, length, attributes); });
}

void XmlText::set_attribute(Transaction& txn, const std::string& name, const Any& value) {
    map_set_item(txn, t_, name, ContentRef::Any, new Payload(std::vector<Any>{value}), 1);
}

std::optional<Any> XmlText::get_attribute(const std::string& name) const {
    Item* it = t_->map_item(name);
    if (!it) return std::nullopt;
    return item_value(it, it->length - 1).any;
}

// ---- XML --------------------------------------------------------------------------------------

std::vector<Type*> XmlFragment::children() const {
    std::vector<Type*> out;
    for (Item* n = t_->start(); n; n = n->right)
        if (!n->deleted() && n->ref == ContentRef::Type) out.push_back(n->type());
    return out;
}

Type* XmlFragment::get(std::uint32_t index) const {
    for (Item* n = t_->start(); n; n = n->right) {
        if (!counted(n)) continue;
        if (index < n->length) return n->ref == ContentRef::Type ? n->type() : nullptr;
        index -= n->length;
    }
    return nullptr;
}

XmlElement XmlFragment::insert_element(Transaction& txn, std::uint32_t index, const std::string& tag) {
    return XmlElement(insert_type_at(txn, t_, std::min(index, t_->length()), TypeRef::XmlElement, tag));
}

XmlText XmlFragment::insert_text(Transaction& txn, std::uint32_t index) {
    return XmlText(insert_type_at(txn, t_, std::min(index, t_->length()), TypeRef::XmlText, {}));
}

void XmlFragment::remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length) {
    list_delete(txn, t_, index, length);
}

namespace {
std::string value_text(const Value& v) {
    if (v.type) return type_to_json(v.type);
    if (v.any.is_string()) return v.any.as_string();
    if (v.any.is_map()) return "[object Object]";
    if (v.any.is_null()) return "null";
    if (v.any.is_undefined()) return "undefined";
    return v.any.to_json();
}

std::string xml_string(const Type* t) {
    if (t->kind() == TypeRef::XmlText || t->kind() == TypeRef::Text) {
        std::string out;
        for (const auto& d : Text(const_cast<Type*>(t)).to_delta()) {
            auto attrs = d.attributes;
            std::sort(attrs.begin(), attrs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::string open, close;
            for (const auto& [name, value] : attrs) {
                open += "<" + name;
                if (value.is_map()) {
                    auto m = value.as_map();
                    std::sort(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                    for (const auto& [k, v] : m) open += " " + k + "=\"" + value_text(Value{v, nullptr}) + "\"";
                }
                open += ">";
                close = "</" + name + ">" + close;
            }
            std::string body = d.text ? *d.text : d.embed ? d.embed->to_json() : d.type ? xml_string(d.type) : "";
            out += open + body + close;
        }
        return out;
    }
    std::string inner;
    for (Item* n = t->start(); n; n = n->right)
        if (!n->deleted() && n->ref == ContentRef::Type) inner += xml_string(n->type());
    if (t->kind() != TypeRef::XmlElement) return inner;
    std::string tag = t->name();
    std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto attrs = XmlElement(const_cast<Type*>(t)).attributes();
    std::sort(attrs.begin(), attrs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "<" + tag;
    for (const auto& [k, v] : attrs) out += " " + k + "=\"" + value_text(v) + "\"";
    return out + ">" + inner + "</" + tag + ">";
}
}  // namespace

std::string XmlFragment::to_string() const { return xml_string(t_); }

void XmlElement::set_attribute(Transaction& txn, const std::string& name, const Any& value) {
    map_set_item(txn, t_, name, ContentRef::Any, new Payload(std::vector<Any>{value}), 1);
}

void XmlElement::remove_attribute(Transaction& txn, const std::string& name) {
    if (Item* it = t_->map_item(name)) Internals::remove(txn, it);
}

std::optional<Value> XmlElement::get_attribute(const std::string& name) const {
    Item* it = t_->map_item(name);
    if (!it) return std::nullopt;
    return item_value(it, it->length - 1);
}

std::vector<std::pair<std::string, Value>> XmlElement::attributes() const {
    std::vector<std::pair<std::string, Value>> out;
    for (const auto& k : t_->map_keys()) {
        Item* it = t_->map_item(k);
        out.emplace_back(k, item_value(it, it->length - 1));
    }
    return out;
}

// ---- map and array ----------------------------------------------------------------------------

void Map::set(Transaction& txn, const std::string& key, const Any& value) {
    if (value.is_bytes()) map_set_item(txn, t_, key, ContentRef::Binary, new Payload(value.as_bytes()), 1);
    else map_set_item(txn, t_, key, ContentRef::Any, new Payload(std::vector<Any>{value}), 1);
}

Type* Map::set_type(Transaction& txn, const std::string& key, TypeRef kind, const std::string& tag) {
    map_set_item(txn, t_, key, ContentRef::Type, new Payload(TypeContent{kind, tag, nullptr}), 1);
    return t_->map_item(key)->type();
}

void Map::remove(Transaction& txn, const std::string& key) {
    if (Item* it = t_->map_item(key)) Internals::remove(txn, it);
}

std::optional<Value> Map::get(const std::string& key) const {
    Item* it = t_->map_item(key);
    if (!it) return std::nullopt;
    return item_value(it, it->length - 1);
}

std::vector<std::pair<std::string, Value>> Map::entries() const {
    std::vector<std::pair<std::string, Value>> out;
    for (const auto& k : t_->map_keys()) {
        Item* it = t_->map_item(k);
        out.emplace_back(k, item_value(it, it->length - 1));
    }
    return out;
}

std::size_t Map::size() const { return t_->map_keys().size(); }

void Array::insert(Transaction& txn, std::uint32_t index, const std::vector<Any>& values) {
    if (values.empty()) return;
    index = std::min(index, t_->length());
    auto pos = Internals::find_list_position(txn, t_, index);
    Item* left = pos.left;
    Item* right = pos.right;
    std::vector<Any> run;
    auto flush = [&] {
        if (run.empty()) return;
        Clock n = static_cast<Clock>(run.size());
        left = Internals::new_local_item(txn, t_, left, right, nullptr, ContentRef::Any, new Payload(std::move(run)), n);
        run = {};
    };
    for (const auto& v : values) {
        if (v.is_bytes()) {
            flush();
            left = Internals::new_local_item(txn, t_, left, right, nullptr, ContentRef::Binary, new Payload(v.as_bytes()), 1);
        } else {
            run.push_back(v);
        }
    }
    flush();
}

Type* Array::insert_type(Transaction& txn, std::uint32_t index, TypeRef kind, const std::string& tag) {
    return insert_type_at(txn, t_, std::min(index, t_->length()), kind, tag);
}

void Array::remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length) {
    list_delete(txn, t_, index, length);
}

std::vector<Value> Array::values() const {
    std::vector<Value> out;
    for (Item* n = t_->start(); n; n = n->right) {
        if (!counted(n)) continue;
        for (Clock i = 0; i < n->length; ++i) out.push_back(item_value(n, i));
    }
    return out;
}

// ---- JSON -------------------------------------------------------------------------------------

std::string type_to_json(const Type* t) {
    switch (t->kind()) {
        case TypeRef::Text: {
            std::string out;
            append_json_string(out, Text(const_cast<Type*>(t)).to_string());
            return out;
        }
        case TypeRef::Map: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : Map(const_cast<Type*>(t)).entries()) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, k);
                out += ':';
                out += v.type ? type_to_json(v.type) : v.any.to_json();
            }
            return out + "}";
        }
        case TypeRef::Array: {
            std::string out = "[";
            bool first = true;
            for (const auto& v : Array(const_cast<Type*>(t)).values()) {
                if (!first) out += ',';
                first = false;
                out += v.type ? type_to_json(v.type) : v.any.to_json();
            }
            return out + "]";
        }
        default: {
            std::string out;
            append_json_string(out, xml_string(t));
            return out;
        }
    }
}

}  // namespace crdt
