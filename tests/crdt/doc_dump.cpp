/*
 * Turns a document into plain JSON and applies edits described in JSON, so that a document here
 * can be compared with one held by another process. random_edit draws raw numbers without looking
 * at a document, and apply_edit reduces them modulo the current lengths and node counts, so the
 * same op fits whatever content it meets. dump_doc starts from the four roots "text", "xml", "map"
 * and "arr" and recurses through dump_type and dump_value. The edits use the same root names, so a
 * root renamed in one place has to be renamed in the other.
 */
#include "doc_dump.h"

namespace crdt_test {

using namespace crdt;

// Bytes have no JSON form, so they are wrapped as base64 under "bytes"; without the wrapper they
// could not be told from a string. Undefined becomes null, so a dump does not tell the two apart.
json any_to_json(const Any& a) {
    if (a.is_bytes()) return json{{"bytes", base64_encode(a.as_bytes())}};
    if (a.is_undefined()) return nullptr;
    // Goes through the library's own text form, so -0.0 comes out as 0 and NaN as null, as in
    // JavaScript.
    return json::parse(a.to_json());
}

Any json_to_any(const json& j) {
    if (j.is_null()) return Any(nullptr);
    if (j.is_boolean()) return Any(j.get<bool>());
    if (j.is_number_integer()) return Any(j.get<std::int64_t>());
    if (j.is_number_float()) return Any(j.get<double>());
    if (j.is_string()) return Any(j.get<std::string>());
    if (j.is_array()) {
        Any::Array arr;
        for (const auto& e : j) arr.push_back(json_to_any(e));
        return Any(std::move(arr));
    }
    Any::Map m;
    // nlohmann::json keeps object keys sorted, so {"n": 1, "list": 2} is added as list, n, the
    // same order its text form has.
    for (auto it = j.begin(); it != j.end(); ++it) m.emplace_back(it.key(), json_to_any(it.value()));
    return Any(std::move(m));
}

namespace {

json dump_value(const Value& v) { return v.type ? dump_type(v.type) : any_to_json(v.any); }

// Text needs a pointer to non-const; the casts here and in dump_type are only used for reading.
json dump_delta(const Type* t) {
    json out = json::array();
    for (const auto& d : Text(const_cast<Type*>(t)).to_delta()) {
        json o = json::object();
        if (d.text) o["insert"] = *d.text;
        else if (d.type) o["insert"] = dump_type(d.type);
        else o["embed"] = any_to_json(*d.embed);
        if (!d.attributes.empty()) {
            json attrs = json::object();
            for (const auto& [k, v] : d.attributes) attrs[k] = any_to_json(v);
            o["attributes"] = attrs;
        }
        out.push_back(o);
    }
    return out;
}

// No value means the text takes the formatting around it, while an empty list means no formatting
// at all. Missing and null "attrs" both give no value.
std::optional<Attributes> attrs_of(const json& op) {
    if (!op.contains("attrs") || op["attrs"].is_null()) return std::nullopt;
    Attributes a;
    for (auto it = op["attrs"].begin(); it != op["attrs"].end(); ++it) a.emplace_back(it.key(), json_to_any(it.value()));
    return a;
}

std::uint32_t num(const json& op, const char* key) { return op[key].get<std::uint32_t>(); }

void text_edit(Transaction& txn, Text t, const json& op) {
    // Read once, before the edit. Insert allows len + 1 positions, the end included: length 4 and
    // a = 7 give 7 % 5 = 2.
    std::uint32_t len = t.length();
    const std::string kind = op["t"];
    if (kind == "insert") {
        t.insert(txn, num(op, "a") % (len + 1), op["s"].get<std::string>(), attrs_of(op));
    } else if (kind == "delete") {
        if (len == 0) return;
        std::uint32_t i = num(op, "a") % len;
        // The count is cut at the end of the text. With length 10, a = 998 and b = 7, i is 8 and 1
        // + 7 % 5 = 3 is cut to 2.
        t.remove_range(txn, i, std::min(len - i, 1 + num(op, "b") % 5));
    } else if (kind == "format") {
        if (len == 0) return;
        std::uint32_t i = num(op, "a") % len;
        // The dereference needs a format op to carry non-null "attrs", which text_op in
        // random_edit provides.
        t.format(txn, i, std::min(len - i, 1 + num(op, "b") % 6), *attrs_of(op));
    }
}

}  // namespace

static void walk(Type* t, XmlNodes& n) {
    for (Type* c : XmlFragment(t).children()) {
        if (c->kind() == TypeRef::XmlElement) {
            // Added before its children are visited, so nodes are in document order. Ops pick
            // nodes by index, so the other side must use the same order.
            n.containers.push_back(c);
            walk(c, n);
        } else if (c->kind() == TypeRef::XmlText) {
            n.texts.push_back(c);
        }
    }
}

XmlNodes xml_nodes(Doc& doc) {
    XmlNodes n;
    Type* root = doc.get_xml_fragment("xml").raw();
    // The root goes first, so containers has at least one entry and its size can be used as a
    // divisor; entries from index 1 on are elements.
    n.containers.push_back(root);
    walk(root, n);
    return n;
}

json dump_type(const Type* t) {
    switch (t->kind()) {
        case TypeRef::XmlText: {
            json attrs = json::object();
            // An XML text has attributes of its own, kept apart from the formatting within its
            // delta.
            for (const auto& k : t->map_keys()) attrs[k] = any_to_json(*XmlText(const_cast<Type*>(t)).get_attribute(k));
            return json{{"delta", dump_delta(t)}, {"attrs", attrs}};
        }
        case TypeRef::Text: return json{{"delta", dump_delta(t)}};
        case TypeRef::XmlElement: {
            json attrs = json::object();
            XmlElement e(const_cast<Type*>(t));
            for (const auto& [k, v] : e.attributes()) attrs[k] = dump_value(v);
            json children = json::array();
            for (Type* c : e.children()) children.push_back(dump_type(c));
            return json{{"tag", t->name()}, {"attrs", attrs}, {"children", children}};
        }
        case TypeRef::XmlFragment: {
            json children = json::array();
            for (Type* c : XmlFragment(const_cast<Type*>(t)).children()) children.push_back(dump_type(c));
            return json{{"children", children}};
        }
        case TypeRef::Map: {
            json m = json::object();
            for (const auto& [k, v] : Map(const_cast<Type*>(t)).entries()) m[k] = dump_value(v);
            return json{{"map", m}};
        }
        case TypeRef::Array: {
            json a = json::array();
            for (const auto& v : Array(const_cast<Type*>(t)).values()) a.push_back(dump_value(v));
            return json{{"array", a}};
        }
        default: return nullptr;
    }
}

json dump_doc(Doc& doc) {
    return json{{"text", dump_type(doc.get_text("text").raw())},
                {"xml", dump_type(doc.get_xml_fragment("xml").raw())},
                {"map", dump_type(doc.get_map("map").raw())},
                {"arr", dump_type(doc.get_array("arr").raw())}};
}

void apply_edit(Doc& doc, const json& op) {
    // A return inside the lambda ends only the edit: the transaction then closes without changes.
    doc.transact([&](Transaction& txn) {
        const std::string kind = op["t"];
        if (kind == "insert" || kind == "delete" || kind == "format") {
            text_edit(txn, doc.get_text("text"), op);
        } else if (kind == "xml_element") {
            auto n = xml_nodes(doc);
            XmlFragment c(n.containers[num(op, "a") % n.containers.size()]);
            auto el = c.insert_element(txn, num(op, "b") % (c.length() + 1), op["s"].get<std::string>());
            if (auto a = attrs_of(op))
                for (const auto& [k, v] : *a) el.set_attribute(txn, k, v);
        } else if (kind == "xml_text") {
            auto n = xml_nodes(doc);
            XmlFragment c(n.containers[num(op, "a") % n.containers.size()]);
            auto t = c.insert_text(txn, num(op, "b") % (c.length() + 1));
            if (op.contains("s") && !op["s"].get<std::string>().empty())
                t.insert(txn, 0, op["s"].get<std::string>(), attrs_of(op));
        } else if (kind == "xml_text_edit") {
            auto n = xml_nodes(doc);
            if (n.texts.empty()) return;
            text_edit(txn, Text(n.texts[num(op, "c") % n.texts.size()]), op["inner"]);
        } else if (kind == "xml_attr") {
            auto n = xml_nodes(doc);
            // Index 0 is the root fragment, so an element needs a second entry. With three
            // containers and a = 5 the choice is 1 + 5 % 2 = 2.
            if (n.containers.size() < 2) return;
            XmlElement el(n.containers[1 + num(op, "a") % (n.containers.size() - 1)]);
            if (op["v"].is_null()) el.remove_attribute(txn, op["s"]);
            else el.set_attribute(txn, op["s"], json_to_any(op["v"]));
        } else if (kind == "xml_delete") {
            auto n = xml_nodes(doc);
            XmlFragment c(n.containers[num(op, "a") % n.containers.size()]);
            if (c.length() == 0) return;
            std::uint32_t i = num(op, "b") % c.length();
            c.remove_range(txn, i, std::min(c.length() - i, 1 + num(op, "c") % 2));
        } else if (kind == "map_set") {
            doc.get_map("map").set(txn, op["s"], json_to_any(op["v"]));
        } else if (kind == "map_delete") {
            doc.get_map("map").remove(txn, op["s"]);
        } else if (kind == "arr_insert") {
            auto a = doc.get_array("arr");
            std::vector<Any> values;
            for (const auto& v : op["v"]) values.push_back(json_to_any(v));
            a.insert(txn, num(op, "a") % (a.length() + 1), values);
        } else if (kind == "arr_delete") {
            auto a = doc.get_array("arr");
            if (a.length() == 0) return;
            std::uint32_t i = num(op, "a") % a.length();
            a.remove_range(txn, i, std::min(a.length() - i, 1 + num(op, "b") % 3));
        }
    });
}

json random_edit(std::mt19937& rng) {
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    auto r = [&] { return static_cast<std::uint32_t>(rng() % 1000); };
    // Mixes plain, accented and surrogate-pair characters, so that offsets can fall inside a pair.
    // One literal is split because a hex escape would otherwise take the "c" as another digit.
    static const char* strings[] = {"a", "bc", "xyz", "\xc3\xa9t\xc3\xa9", "\xf0\x9f\x98\x80", "ab\xf0\x9f\x98\x80" "c", "\n", "hello"};
    static const json formats[] = {json{{"bold", true}}, json{{"bold", nullptr}}, json{{"italic", true}},
                                   json{{"link", {{"href", "https://x"}}}}, json{{"bold", true}, {"italic", nullptr}}};
    auto value = [&]() -> json {
        switch (pick(7)) {
            case 0: return static_cast<int>(r()) - 500;
            // An even r gives a whole number, such as 1.5 * 2 = 3.0, which is a float here but is
            // encoded as an integer.
            case 1: return 1.5 * r();
            case 2: return strings[pick(8)];
            case 3: return pick(2) == 1;
            case 4: return nullptr;
            case 5: return json{{"n", r()}, {"list", {1, "two", nullptr}}};
            default: return json::array({r(), "x"});
        }
    };
    auto text_op = [&]() -> json {
        switch (pick(3)) {
            case 0: {
                json op{{"t", "insert"}, {"a", r()}, {"s", strings[pick(8)]}};
                if (pick(3) == 0) op["attrs"] = formats[pick(5)];
                return op;
            }
            case 1: return json{{"t", "delete"}, {"a", r()}, {"b", r()}};
            default: return json{{"t", "format"}, {"a", r()}, {"b", r()}, {"attrs", formats[pick(5)]}};
        }
    };
    static const char* tags[] = {"paragraph", "heading", "listItem"};
    static const char* attr_names[] = {"level", "id", "checked"};
    // Twelve equal slots: text edits fill three, edits inside XML texts two and the others one
    // each.
    switch (pick(12)) {
        case 0:
        case 1:
        case 2: return text_op();
        case 3: {
            json op{{"t", "xml_element"}, {"a", r()}, {"b", r()}, {"s", tags[pick(3)]}};
            if (pick(2) == 0) op["attrs"] = json{{"level", pick(6)}};
            return op;
        }
        case 4: {
            json op{{"t", "xml_text"}, {"a", r()}, {"b", r()}, {"s", strings[pick(8)]}};
            if (pick(2) == 0) op["attrs"] = formats[pick(4)];
            return op;
        }
        case 5:
        case 6: return json{{"t", "xml_text_edit"}, {"c", r()}, {"inner", text_op()}};
        // A null "v" removes the attribute; value() can return null too, so removals are somewhat
        // more frequent than one in four.
        case 7: return json{{"t", "xml_attr"}, {"a", r()}, {"s", attr_names[pick(3)]}, {"v", pick(4) == 0 ? json(nullptr) : value()}};
        case 8: return json{{"t", "xml_delete"}, {"a", r()}, {"b", r()}, {"c", r()}};
        // Just five keys, so that participants often write the same one. A map_delete carries a
        // "v" as well, which apply_edit does not read.
        case 9: return json{{"t", pick(4) == 0 ? "map_delete" : "map_set"}, {"s", "k" + std::to_string(pick(5))}, {"v", value()}};
        case 10: return json{{"t", "arr_insert"}, {"a", r()}, {"v", json::array({value(), value()})}};
        default: return json{{"t", "arr_delete"}, {"a", r()}, {"b", r()}};
    }
}

}  // namespace crdt_test
