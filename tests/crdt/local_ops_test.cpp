// Differential tests of local edits: the same scripts of edits run here and in the reference
// peer, on two documents per side (same client ids) that sync when the script says so. Every
// update a local transaction makes must be byte-identical, and so must the documents' JSON and
// XML views and their whole states.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iostream>
#include <random>

#include "crdt/doc.h"
#include "doc_dump.h"

using namespace crdt;
using namespace crdt_test;

namespace {

// ---- executing a script here, as peer.js does ------------------------------------------------

std::u16string plain_units(const Text& t) {
    std::u16string out;
    for (const auto& d : t.to_delta()) {
        if (!d.text) {
            out += u' ';
            continue;
        }
        const std::string& s = *d.text;
        for (std::size_t i = 0; i < s.size();) {
            auto c = static_cast<unsigned char>(s[i]);
            // The lead byte gives the length of the UTF-8 sequence, so i must stand on a lead byte
            // each time round. For "\xf0\x9f\x98\x80" n is 4, two units are added and i skips the
            // whole character.
            std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            out += n == 4 ? u"\xd800\xdc00" : u"x";
            i += n;
        }
    }
    return out;
}

bool high_surrogate(char16_t c) { return c >= 0xd800 && c <= 0xdbff; }

// Moves an index that falls between the halves of a surrogate pair back to the start of the pair.
// For "x", a pair and "y" the units are x, high, low, y: index 2 follows the high half and becomes
// 1, while 0, 1, 3 and 4 stay.
std::uint32_t snap(const Text& t, std::uint32_t index) {
    auto s = plain_units(t);
    if (index > 0 && index < s.size() && high_surrogate(s[index - 1])) return index - 1;
    return index;
}

// The counterpart of snap for the end of a range: it moves forward past the low half, so in the
// same four units an end of 2 becomes 3.
std::uint32_t snap_end(const Text& t, std::uint32_t end) {
    auto s = plain_units(t);
    if (end > 0 && end < s.size() && high_surrogate(s[end - 1])) return end + 1;
    return end;
}

// Start moves back and end moves forward, so the range covers whole characters and may grow by a
// unit at either side. With units x, high, low, y, i = 2 and n = 1: start becomes 1, the end
// min(4, 2) = 2 becomes 3, and the result is {1, 2}.
std::pair<std::uint32_t, std::uint32_t> snap_range(const Text& t, std::uint32_t i, std::uint32_t n) {
    std::uint32_t start = snap(t, i % (t.length() + 1));
    return {start, snap_end(t, std::min(t.length(), start + n)) - start};
}

// Attributes in the order a JavaScript object made from the JSON text enumerates them.
Attributes attributes_of(const json& j) {
    Any::Map m;
    for (auto it = j.begin(); it != j.end(); ++it) m.emplace_back(it.key(), json_to_any(it.value()));
    Attributes out;
    // JavaScript lists integer-like keys first, in ascending order, so "bold", "10" and "2" come
    // out as 2, 10, bold.
    for (auto& [k, v] : js_key_order(m)) out.emplace_back(k, v);
    return out;
}

// A missing "attrs" gives nullopt, which is kept apart from an empty set: an insert without
// attributes takes over the formatting at its position.
std::optional<Attributes> optional_attributes(const json& op) {
    if (!op.contains("attrs")) return std::nullopt;
    return attributes_of(op["attrs"]);
}

// Recognises a request for a shared type, such as {"$type": "map"}. On nullopt the caller treats
// the JSON as a plain value. Names other than map, array and text end as XmlText.
std::optional<TypeRef> script_type(const json& v) {
    if (!v.is_object() || !v.contains("$type")) return std::nullopt;
    std::string k = v["$type"];
    return k == "map" ? TypeRef::Map : k == "array" ? TypeRef::Array : k == "text" ? TypeRef::Text : TypeRef::XmlText;
}

// Tagged objects carry what JSON has no form for: "$u" is undefined whatever its value, "$b" a
// list of bytes, "$n" a big integer written as a string, so {"$n": "7"} becomes BigInt 7. Tags are
// looked for at the top level only; anything else goes to json_to_any as it is.
Any script_value(const json& v) {
    if (v.is_object() && v.contains("$u")) return Any(Any::Undefined{});
    if (v.is_object() && v.contains("$b")) return Any(v["$b"].get<Bytes>());
    if (v.is_object() && v.contains("$n")) return Any(Any::BigInt{std::stoll(v["$n"].get<std::string>())});
    return json_to_any(v);
}

std::vector<DeltaOp> delta_of(const json& ops) {
    std::vector<DeltaOp> out;
    for (const auto& o : ops) {
        DeltaOp d;
        // The keys are tried in this order, and an operation with neither "insert" nor "retain"
        // must have "delete". Inserted content must be a string here; embeds go through the "emb"
        // step instead.
        if (o.contains("insert")) d.kind = DeltaOp::Insert, d.text = o["insert"];
        else if (o.contains("retain")) d.kind = DeltaOp::Retain, d.length = o["retain"];
        else d.kind = DeltaOp::Delete, d.length = o["delete"];
        if (o.contains("attributes")) d.attributes = attributes_of(o["attributes"]);
        out.push_back(std::move(d));
    }
    return out;
}

// Inserts a node built as an editor binding builds it: the element, then its children (each
// with its own subtree), then its attributes.
void insert_node(Transaction& txn, XmlFragment parent, std::uint32_t index, const json& spec) {
    // A spec with "text" is a leaf: its other keys are ignored, and the delta is applied in the
    // transaction that creates the node.
    if (spec.contains("text")) {
        parent.insert_text(txn, index).apply_delta(txn, delta_of(spec["text"]));
        return;
    }
    XmlElement el = parent.insert_element(txn, index, spec["tag"]);
    // The element is new and empty, so inserting child k at index k appends it. The peer has to
    // build nodes in the same order, since the updates are compared byte for byte.
    if (spec.contains("kids"))
        for (std::uint32_t k = 0; k < spec["kids"].size(); ++k) insert_node(txn, el, k, spec["kids"][k]);
    if (spec.contains("attrs"))
        for (const auto& [k, v] : attributes_of(spec["attrs"])) el.set_attribute(txn, k, v);
}

// The numbers a and b in a script are raw draws that know nothing of the document. They are
// reduced here against the current length, so a script stays valid whatever the earlier steps left
// behind, provided both sides reduce them alike.
void text_op(Transaction& txn, Text t, const json& op) {
    const std::string kind = op["t"];
    std::uint32_t len = t.length();
    std::uint32_t a = op.value("a", 0u), b = op.value("b", 0u);
    if (kind == "ins") {
        // The modulus is len + 1 because an insert may also go at the very end; deleting and
        // formatting use len, as they need a unit to work on.
        t.insert(txn, snap(t, a % (len + 1)), op["s"].get<std::string>(), optional_attributes(op));
    } else if (kind == "emb") {
        t.insert_embed(txn, snap(t, a % (len + 1)), json_to_any(op["e"]), optional_attributes(op));
    } else if (kind == "del") {
        // An empty text would mean a modulo by zero below. Returning leaves the transaction
        // without changes, so no update is recorded for the step.
        if (len == 0) return;
        // b asks for 1 to 6 units. The start is already below len, so the modulo in snap_range
        // leaves it alone, and the result holds at least one unit.
        auto [i, n] = snap_range(t, a % len, 1 + b % 6);
        t.remove_range(txn, i, n);
    } else if (kind == "fmt") {
        if (len == 0) return;
        auto [i, n] = snap_range(t, a % len, 1 + b % 7);
        t.format(txn, i, n, attributes_of(op["attrs"]));
    } else if (kind == "delta") {
        std::uint32_t i = snap(t, a % (len + 1));
        std::vector<DeltaOp> delta;
        // A retain of zero is left out, so an edit at the start begins directly with its insert,
        // retain or delete.
        if (i > 0) delta.push_back({.kind = DeltaOp::Retain, .length = i});
        if (op.contains("s")) {
            delta.push_back({.kind = DeltaOp::Insert, .text = op["s"], .attributes = op.contains("attrs") ? attributes_of(op["attrs"]) : Attributes{}});
        } else {
            // The length is cut at the end of the text and then snapped. With len = 11, i = 9 and
            // b = 7 the end is min(11, 12) = 11 and n is 2; with i = len it is 0 and no operation
            // is added.
            std::uint32_t n = snap_end(t, std::min(len, i + 1 + b % 5)) - i;
            if (n > 0) {
                // Without "s", the presence of "attrs" decides between formatting the stretch and
                // deleting it.
                if (op.contains("attrs")) delta.push_back({.kind = DeltaOp::Retain, .length = n, .attributes = attributes_of(op["attrs"])});
                else delta.push_back({.kind = DeltaOp::Delete, .length = n});
            }
        }
        t.apply_delta(txn, delta);
    } else if (kind == "pm") {
        // Rewrites the formatting of the whole text as consecutive retains. With len = 10 and cuts
        // 13 and 4, the cuts become 2 and 4, the points 0, 2, 4, 10 and the retains 2, 2 and 6.
        // With two marks these take marks 0, 1 and 0.
        std::vector<std::uint32_t> points{0, len};
        for (const auto& c : op["cuts"]) points.push_back(snap(t, c.get<std::uint32_t>() % (len + 1)));
        std::sort(points.begin(), points.end());
        // Equal points would give retains of length zero. For an empty text just the point 0
        // remains and the delta is empty. The marks list must not be empty, because it is indexed
        // by modulo.
        points.erase(std::unique(points.begin(), points.end()), points.end());
        std::vector<DeltaOp> delta;
        const auto& marks = op["marks"];
        for (std::size_t k = 1; k < points.size(); ++k)
            delta.push_back({.kind = DeltaOp::Retain, .length = points[k] - points[k - 1], .attributes = attributes_of(marks[(k - 1) % marks.size()])});
        t.apply_delta(txn, delta);
    }
}

void script_op(Doc& doc, const json& op) {
    // Each step is one transaction, so everything a step does, such as building a whole XML
    // subtree, is reported to the observer in run_here together.
    doc.transact([&](Transaction& txn) {
        const std::string kind = op["t"];
        std::uint32_t a = op.value("a", 0u), b = op.value("b", 0u), c = op.value("c", 0u);
        if (kind == "ins" || kind == "emb" || kind == "del" || kind == "fmt" || kind == "delta" || kind == "pm") {
            if (op.value("tt", 0) == 0) return text_op(txn, doc.get_text("text"), op);
            // The nodes are collected anew for each step, as earlier edits and syncs may have
            // added or removed some. If there is no XML text yet, the step does nothing.
            auto n = xml_nodes(doc);
            if (!n.texts.empty()) text_op(txn, Text(n.texts[c % n.texts.size()]), op);
        } else if (kind == "xel" || kind == "xtext") {
            auto n = xml_nodes(doc);
            XmlFragment parent(n.containers[c % n.containers.size()]);
            insert_node(txn, parent, a % (parent.length() + 1), op["node"]);
        } else if (kind == "xattr") {
            auto n = xml_nodes(doc);
            // Entry 0 of the containers is not used as an element, so attributes go to entries
            // from 1 on. With three containers and c = 5 the index is 1 + 5 % 2 = 2; with a single
            // one the modulus would be zero, hence the return.
            if (n.containers.size() < 2) return;
            XmlElement el(n.containers[1 + c % (n.containers.size() - 1)]);
            if (op.value("rm", false)) el.remove_attribute(txn, op["s"]);
            else el.set_attribute(txn, op["s"], script_value(op["v"]));
        } else if (kind == "xdel") {
            auto n = xml_nodes(doc);
            XmlFragment parent(n.containers[c % n.containers.size()]);
            if (parent.length() == 0) return;
            std::uint32_t i = a % parent.length();
            // Removal is limited to what lies right of i. With four children and a = 7, i is 3 and
            // one child goes, whatever b is.
            parent.remove_range(txn, i, std::min(parent.length() - i, 1 + b % 3));
        } else if (kind == "mset") {
            // A "$type" value creates a nested shared type under the key; any other value is
            // stored through script_value.
            if (auto type = script_type(op["v"])) doc.get_map("map").set_type(txn, op["s"], *type);
            else doc.get_map("map").set(txn, op["s"], script_value(op["v"]));
        } else if (kind == "mdel") {
            doc.get_map("map").remove(txn, op["s"]);
        } else if (kind == "ains" || kind == "apush") {
            std::vector<Any> values;
            for (const auto& v : op["v"]) values.push_back(script_value(v));
            auto arr = doc.get_array("arr");
            // Push is not the same as inserting at the length: it goes after deleted items at the
            // end of the list, which a named case below checks.
            if (kind == "apush") arr.push(txn, values);
            else arr.insert(txn, a % (arr.length() + 1), values);
        } else if (kind == "adel") {
            auto arr = doc.get_array("arr");
            if (arr.length() == 0) return;
            std::uint32_t i = a % arr.length();
            arr.remove_range(txn, i, std::min(arr.length() - i, 1 + b % 4));
        } else {
            // expect_same catches this and reports it as a failure of the one script.
            throw std::runtime_error("unknown script op " + kind);
        }
    });
}

// What a run leaves for comparison. Updates from both documents share one list in the order they
// were made, while views, states and dumps have one entry per document. The dumps are only printed
// for debugging and are not compared.
struct Outcome {
    json dumps = json::array();
    std::vector<std::string> updates;
    std::vector<std::vector<std::string>> views;
    std::vector<std::string> states;
};

Outcome run_here(const json& script) {
    std::vector<std::unique_ptr<Doc>> docs;
    // queues[k] holds the updates document k has made but not yet sent. It gets its full size here
    // because the observers keep a reference to it and index it by k.
    std::vector<std::vector<Bytes>> queues(script["clients"].size());
    Outcome out;
    for (std::size_t k = 0; k < queues.size(); ++k) {
        docs.push_back(std::make_unique<Doc>(DocOptions{.client_id = script["clients"][k].get<ClientId>()}));
        docs.back()->observe_after_transaction([&out, &queues, k](const Transaction& txn) {
            // Applying an update from the other document also ends in a transaction. Skipping
            // those that are not local keeps received updates from being recorded or sent back,
            // and steps that changed nothing leave no entry.
            if (!txn.local() || !txn.has_changes()) return;
            out.updates.push_back(base64_encode(txn.encode_update()));
            queues[k].push_back(txn.encode_update());
        });
    }
    for (const auto& step : script["steps"]) {
        if (step["t"] == "sync") {
            for (std::size_t k = 0; k < docs.size(); ++k) {
                // With "from" only that document sends, and the updates of the other stay queued
                // for a later sync, so the two can stay apart for longer.
                if (step.contains("from") && step["from"].get<std::size_t>() != k) continue;
                auto q = std::move(queues[k]);
                // A moved-from vector has an unspecified content, so it is cleared before new
                // updates are queued.
                queues[k].clear();
                // Updates are delivered in the order they were made. A refused one ends the script
                // with an exception.
                for (const auto& u : q)
                    for (std::size_t j = 0; j < docs.size(); ++j)
                        if (j != k && !docs[j]->apply_update(u)) throw std::runtime_error("update refused");
            }
        } else {
            script_op(*docs[step["who"].get<std::size_t>()], step);
        }
    }
    // There is no closing sync, so the two documents may well differ from each other here; each is
    // compared with its own counterpart in the peer. The order text, XML, map, array must match
    // the order of the peer's views.
    for (auto& d : docs) {
        out.views.push_back({type_to_json(d->get_text("text").raw()), d->get_xml_fragment("xml").to_string(),
                             type_to_json(d->get_map("map").raw()), type_to_json(d->get_array("arr").raw())});
        out.states.push_back(base64_encode(d->encode_state_as_update()));
        out.dumps.push_back(dump_doc(*d));
    }
    return out;
}

// ---- random scripts ---------------------------------------------------------------------------

class ScriptMaker {
public:
    explicit ScriptMaker(unsigned seed) : rng_(seed) {}

    // `length` steps; by default a short script of 12 to 35.
    json make(int length = 0) {
        // Both orders of 1 and 2 occur, so either side can have the lower id. The large ids pass
        // the signed 32-bit range, reach 2^32, and go up to 2^53 - 1, the largest integer
        // JavaScript numbers hold safely.
        static const ClientId client_pairs[][2] = {{1, 2}, {2, 1}, {7, 3000000000ull}, {4294967296ull, 12}, {9007199254740991ull, 100}};
        const auto& clients = client_pairs[pick(5)];
        json steps = json::array();
        // No number is drawn when a length is given, so make(2500) is not a continuation of the
        // short script of the same seed.
        int n = length > 0 ? length : 12 + static_cast<int>(pick(24));
        for (int i = 0; i < n; ++i) {
            // The first three steps are edits by document 0, which gives it a chance to have
            // content before the first sync. After that, about one step in five is a sync, and a
            // third of those go one way.
            if (i > 2 && pick(5) == 0) {
                json s{{"t", "sync"}};
                if (pick(3) == 0) s["from"] = pick(2);
                steps.push_back(s);
                continue;
            }
            json op = random_op();
            op["who"] = i < 3 ? 0 : pick(2);
            steps.push_back(op);
        }
        return json{{"clients", {clients[0], clients[1]}}, {"steps", steps}};
    }

private:
    // The sequence of std::mt19937 is fixed by the standard and the plain modulo keeps the draws
    // the same on every platform, which the library's distributions would not promise. Adding,
    // removing or reordering a single draw changes the rest of the script for a seed, including
    // the seeds listed by number below. n must not be zero.
    std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
    std::uint32_t r() { return pick(1000); }

    std::string str() {
        // Covers the different widths: "\xc3\xa9" is two bytes but one UTF-16 unit, while
        // "\xf0\x9f\x98\x80" is four bytes and two units, which is what snap and snap_end are for.
        static const char* strings[] = {"a", "bc", "hello", "\xc3\xa9", "\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x80y", "\n", "  ", "Zz"};
        return strings[pick(9)];
    }

    // A mark value: booleans, strings, numbers, objects (as editor bindings write marks), null.
    json mark_value() {
        switch (pick(8)) {
            case 0:
            case 1: return true;
            case 2: return "https://x";
            case 3:
            case 4: return json::object();
            case 5: return json{{"href", "https://y"}, {"title", nullptr}};
            case 6: return nullptr;
            default: return pick(2) ? json(3) : json::array({1, "a"});
        }
    }

    json attrs() {
        static const char* keys[] = {"bold", "italic", "em", "link", "color", "10", "2"};
        json a = json::object();
        // The same key can be drawn twice and then the later value stays, so the result has one to
        // three keys. "10" and "2" are there because JavaScript moves such keys to the front.
        for (std::uint32_t k = 0, n = 1 + pick(3); k < n; ++k) a[keys[pick(7)]] = mark_value();
        return a;
    }

    json text_delta() {
        json d = json::array();
        for (std::uint32_t k = 0, n = 1 + pick(3); k < n; ++k) {
            json o{{"insert", str()}};
            if (pick(2)) o["attributes"] = attrs();
            d.push_back(o);
        }
        return d;
    }

    // Big integers only where the peer accepts them (map values, attributes).
    json value(bool big_integers = true) {
        std::uint32_t kind = pick(14);
        // Kind 11, the big integer, becomes an empty array. The replacement comes after the draw,
        // so both settings use up the same number.
        if (!big_integers && kind == 11) kind = 13;
        switch (kind) {
            case 0: return static_cast<int>(r()) - 500;
            case 1: return 0.5 + r();
            case 2: return str();
            case 3: return pick(2) == 1;
            case 4: return nullptr;
            case 5: return json{{"n", r()}, {"list", {1, "two", nullptr}}, {"10", 1}, {"2", true}};
            case 6: return json::array({r(), "x", json::object()});
            case 7: return json{{"$b", {1, 2, 250}}};
            case 8: return 3000000000ll;
            case 9: return 1099511627776ll;
            case 10: return -1e-7;
            case 11: return json{{"$n", std::to_string(r())}};
            case 12: return json::object();
            default: return json::array();
        }
    }

    json node(int depth) {
        // Depth 0 always gives an element; below it, half the nodes are texts. Children are added
        // at depths 0 and 1 only, so a tree has at most three levels and the recursion ends.
        if (depth > 0 && pick(2)) return json{{"text", text_delta()}};
        static const char* tags[] = {"paragraph", "heading", "blockquote", "listItem"};
        json n{{"tag", tags[pick(4)]}};
        json a = json::object();
        if (pick(2)) a["level"] = 1 + pick(3);
        if (pick(3) == 0) a["id"] = "n" + std::to_string(r());
        if (pick(4) == 0) a["data"] = json{{"a", 1}};
        if (!a.empty()) n["attrs"] = a;
        if (depth < 2 && pick(3)) {
            json kids = json::array();
            for (std::uint32_t k = 0, m = 1 + pick(2); k < m; ++k) kids.push_back(node(depth + 1));
            n["kids"] = kids;
        }
        return n;
    }

    json text_op() {
        json op;
        // Of nine draws, three insert, one embeds, two delete, two format, and the last is split
        // between "delta" and "pm".
        switch (pick(9)) {
            case 0:
            case 1:
            case 2:
                op = json{{"t", "ins"}, {"a", r()}, {"s", str()}};
                if (pick(3) == 0) op["attrs"] = attrs();
                break;
            case 3: {
                static const json embeds[] = {json{{"image", "a.png"}}, json{{"formula", "x^2"}}, json(5)};
                op = json{{"t", "emb"}, {"a", r()}, {"e", embeds[pick(3)]}};
                if (pick(3) == 0) op["attrs"] = attrs();
                break;
            }
            case 4:
            case 5: op = json{{"t", "del"}, {"a", r()}, {"b", r()}}; break;
            case 6:
            case 7: op = json{{"t", "fmt"}, {"a", r()}, {"b", r()}, {"attrs", attrs()}}; break;
            default:
                if (pick(2)) {
                    op = json{{"t", "delta"}, {"a", r()}, {"b", r()}};
                    // These two draws choose the branch in the function that runs the step: with
                    // "s" it inserts, with "attrs" alone it formats, and with neither it deletes.
                    if (pick(2)) op["s"] = str();
                    if (pick(2)) op["attrs"] = attrs();
                } else {
                    json marks = json::array();
                    // Two cuts give up to three stretches, and there are one to three mark sets to
                    // cycle through. About a quarter of the sets are empty.
                    for (std::uint32_t k = 0, n = 1 + pick(3); k < n; ++k) marks.push_back(pick(4) ? attrs() : json::object());
                    op = json{{"t", "pm"}, {"cuts", {r(), r()}}, {"marks", marks}};
                }
        }
        // Half of the text steps go to the root text and half to an XML text picked by c. Both are
        // drawn even where c ends up unused.
        op["tt"] = pick(2);
        op["c"] = r();
        return op;
    }

    json random_op() {
        // Of sixteen draws, six edit text, four edit the XML tree, two the map, two insert into
        // the array and two delete from it.
        switch (pick(16)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: return text_op();
            case 6: return json{{"t", "xel"}, {"c", r()}, {"a", r()}, {"node", node(0)}};
            // Starting at depth 1 lets the node be a text, though half the time it is still an
            // element. Both kinds of step run the same code, which looks at the node and not at
            // the step's name.
            case 7: return json{{"t", "xtext"}, {"c", r()}, {"a", r()}, {"node", node(1)}};
            case 8: {
                static const char* names[] = {"level", "id", "checked", "data"};
                json op{{"t", "xattr"}, {"c", r()}, {"s", names[pick(4)]}};
                if (pick(4) == 0) op["rm"] = true;
                else op["v"] = value();
                return op;
            }
            case 9: return json{{"t", "xdel"}, {"c", r()}, {"a", r()}, {"b", r()}};
            case 10:
            case 11: {
                static const char* keys[] = {"k", "b", "10", "2", "a", "0"};
                // The value is drawn before the choice between setting and removing, and is
                // dropped on a removal. One in eight is undefined, and one in eight of the rest
                // asks for a shared type. With only six keys, overwriting is frequent.
                json v = pick(8) == 0 ? json{{"$u", 1}} : pick(8) == 0 ? json{{"$type", std::array{"map", "array", "text", "xmltext"}[pick(4)]}} : value();
                if (pick(5) == 0) return json{{"t", "mdel"}, {"s", keys[pick(6)]}};
                return json{{"t", "mset"}, {"s", keys[pick(6)]}, {"v", v}};
            }
            case 12:
            case 13: {
                json v = json::array();
                for (std::uint32_t k = 0, n = 1 + pick(3); k < n; ++k) v.push_back(value(false));
                return json{{"t", pick(4) == 0 ? "apush" : "ains"}, {"a", r()}, {"v", v}};
            }
            default: return json{{"t", "adel"}, {"a", r()}, {"b", r()}};
        }
    }

    std::mt19937 rng_;
};

// A missing peer is recorded as a test failure, not a skip. ADD_FAILURE does not leave the
// function, so callers must still check available() before they send anything.
PeerProcess& live_peer() {
    auto& p = peer();
    if (!p.available()) ADD_FAILURE() << p.problem();
    return p;
}

// Runs the scripts in one request to the peer and here; reports the first difference of each.
void expect_same(const std::vector<std::pair<std::string, json>>& scripts) {
    json all = json::array();
    for (const auto& [name, s] : scripts) all.push_back(s);
    json results = peer().call({{"op", "scripts"}, {"scripts", all}})["results"];
    // The results are matched to the scripts by index, so a different count ends the comparison
    // here.
    ASSERT_EQ(results.size(), scripts.size());
    int failures = 0;
    // Stops after five failing scripts to keep the output readable when one fault breaks many of
    // them.
    for (std::size_t i = 0; i < scripts.size() && failures < 5; ++i) {
        const auto& [name, script] = scripts[i];
        const json& theirs = results[i];
        Outcome mine;
        // An exception counts against this script alone; the remaining ones still run.
        try {
            mine = run_here(script);
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << e.what() << "\n" << script.dump();
            ++failures;
            continue;
        }
        auto expected = theirs["updates"].get<std::vector<std::string>>();
        std::string problem;
        // Runs to the longer of the two lists, so an extra or absent update shows up as "(none)".
        // The views and states are looked at only if the updates agree, which makes the report
        // point at the earliest step that differs.
        for (std::size_t u = 0; u < std::max(expected.size(), mine.updates.size()) && problem.empty(); ++u) {
            std::string a = u < mine.updates.size() ? mine.updates[u] : "(none)";
            std::string b = u < expected.size() ? expected[u] : "(none)";
            if (a != b) problem = "update " + std::to_string(u) + " differs:\n  here: " + a + "\n  peer: " + b;
        }
        if (problem.empty() && mine.views != theirs["views"].get<std::vector<std::vector<std::string>>>())
            problem = "views differ:\n  here: " + json(mine.views).dump() + "\n  peer: " + theirs["views"].dump();
        if (problem.empty() && mine.states != theirs["states"].get<std::vector<std::string>>()) problem = "states differ";
        if (!problem.empty()) {
            ADD_FAILURE() << name << ": " << problem << "\n  script: " << script.dump();
            ++failures;
        }
    }
}

void run_seeds(unsigned first, unsigned count) {
    std::vector<std::pair<std::string, json>> scripts;
    // The range is half open: first = 1001 and count = 1000 cover seeds 1001 to 2000. The name
    // holds the seed, so a failure can be repeated with it.
    for (unsigned seed = first; seed < first + count; ++seed)
        scripts.emplace_back("seed " + std::to_string(seed), ScriptMaker(seed).make());
    expect_same(scripts);
}

TEST(LocalEdits, RandomScriptsMatchThePeerSeeds1To1000) {
    if (live_peer().available()) run_seeds(1, 1000);
}
TEST(LocalEdits, RandomScriptsMatchThePeerSeeds1001To2000) {
    if (live_peer().available()) run_seeds(1001, 1000);
}
TEST(LocalEdits, RandomScriptsMatchThePeerSeeds2001To3000) {
    if (live_peer().available()) run_seeds(2001, 1000);
}

// The clients are 1 and 2, while "who" in a step is an index: step(0, ...) edits as client 1 and
// step(1, ...) as client 2.
json script(const std::vector<json>& steps) {
    json out{{"clients", {1, 2}}, {"steps", json::array()}};
    for (const auto& s : steps) out["steps"].push_back(s);
    return out;
}

json step(int who, json op) {
    op["who"] = who;
    return op;
}

// Without "from", both documents send all they have queued.
const json sync = json{{"t", "sync"}};

// Long scripts: lists of hundreds of items, whose positions the index finds in many chunks.
TEST(LocalEdits, LongScriptsMatchThePeer) {
    if (!live_peer().available()) return;
    std::vector<std::pair<std::string, json>> scripts;
    for (unsigned seed = 1; seed <= 4; ++seed) scripts.emplace_back("long script " + std::to_string(seed), ScriptMaker(seed).make(2500));
    expect_same(scripts);
}

// Small reproductions of what once differed from the peer.
TEST(LocalEdits, NamedCasesMatchThePeer) {
    if (!live_peer().available()) return;
    // Positions pass through the same reductions as random ones, and "b" counts from zero: 0
    // removes or formats one unit. In the array insert case, A to E loses B, then index 2 of A, C,
    // D, E, which is D; "x" then goes in at index 1, between A and C, where the deleted B still
    // lies.
    std::vector<std::pair<std::string, json>> cases = {
        {"insert without attributes at the end of a formatted run takes its formatting",
         script({step(0, {{"t", "ins"}, {"a", 0}, {"s", "abc"}, {"attrs", {{"italic", true}}}}),
                 step(0, {{"t", "ins"}, {"a", 3}, {"s", "x"}})})},
        {"insert without attributes before an opening format stays plain",
         script({step(1, {{"t", "ins"}, {"a", 0}, {"s", "ab"}}), sync,
                 step(0, {{"t", "ins"}, {"a", 1}, {"s", "X"}, {"attrs", {{"bold", true}}}}),
                 step(0, {{"t", "ins"}, {"a", 3}, {"s", "zz"}}), step(0, {{"t", "ins"}, {"a", 1}, {"s", "y"}})})},
        {"embed without attributes closes and reopens the formatting around it",
         script({step(1, {{"t", "ins"}, {"a", 0}, {"s", "abc"}}), sync,
                 step(0, {{"t", "fmt"}, {"a", 0}, {"b", 2}, {"attrs", {{"bold", true}}}}),
                 step(0, {{"t", "emb"}, {"a", 1}, {"e", {{"image", "a.png"}}}})})},
        {"object marks are different values unless they are the same object",
         script({step(1, {{"t", "ins"}, {"a", 0}, {"s", "abc"}}), sync,
                 step(0, {{"t", "fmt"}, {"a", 0}, {"b", 0}, {"attrs", {{"em", json::object()}}}}),
                 step(0, {{"t", "fmt"}, {"a", 2}, {"b", 0}, {"attrs", {{"em", json::object()}}}}),
                 step(0, {{"t", "del"}, {"a", 1}, {"b", 0}})})},
        {"array insert after a deleted item takes the live item on its left as origin",
         script({step(0, {{"t", "ains"}, {"a", 0}, {"v", {"A", "B", "C", "D", "E"}}}), step(0, {{"t", "adel"}, {"a", 1}, {"b", 0}}),
                 step(0, {{"t", "adel"}, {"a", 2}, {"b", 0}}), step(0, {{"t", "ains"}, {"a", 1}, {"v", {"x"}}})})},
        {"array push goes after trailing deleted items",
         script({step(0, {{"t", "ains"}, {"a", 0}, {"v", {1, 2, 3}}}), step(0, {{"t", "adel"}, {"a", 2}, {"b", 0}}),
                 step(0, {{"t", "apush"}, {"v", {4}}})})},
        {"closing formats go before the formats already closing the run",
         script({step(0, {{"t", "ins"}, {"a", 0}, {"s", "ab"}, {"attrs", {{"italic", true}}}}),
                 step(0, {{"t", "ins"}, {"a", 2}, {"s", "X"}, {"attrs", {{"bold", true}, {"italic", true}}}}),
                 step(1, {{"t", "ins"}, {"a", 0}, {"s", "abc"}}), sync,
                 step(0, {{"t", "fmt"}, {"a", 2}, {"b", 0}, {"attrs", {{"bold", true}}}}),
                 step(0, {{"t", "fmt"}, {"a", 2}, {"b", 0}, {"attrs", {{"bold", true}, {"italic", true}}}})})},
        {"a formatted root received before its kind was known finds positions through markers",
         script({step(1, {{"t", "ins"}, {"a", 0}, {"s", "hello"}, {"attrs", {{"bold", true}}}}),
                 step(1, {{"t", "ins"}, {"a", 5}, {"s", " world"}, {"attrs", {{"bold", nullptr}}}}), sync,
                 step(0, {{"t", "ins"}, {"a", 5}, {"s", "!"}}), step(0, {{"t", "del"}, {"a", 4}, {"b", 1}}),
                 step(0, {{"t", "emb"}, {"a", 3}, {"e", 5}}), step(0, {{"t", "ins"}, {"a", 3}, {"s", "y"}})})},
        {"map keys in object order, undefined values left out, every kind of value",
         script({step(0, {{"t", "mset"}, {"s", "b"}, {"v", 1}}), step(0, {{"t", "mset"}, {"s", "10"}, {"v", {{"$u", 1}}}}),
                 step(0, {{"t", "mset"}, {"s", "2"}, {"v", {{"$b", {1, 2}}}}}), step(0, {{"t", "mset"}, {"s", "a"}, {"v", {{"$n", "7"}}}}),
                 step(0, {{"t", "mset"}, {"s", "0"}, {"v", {{"z", 1}, {"1", 2}}}}), step(0, {{"t", "mset"}, {"s", "t"}, {"v", {{"$type", "text"}}}})})},
        {"xml text prints embeds and string-valued marks as the peer does",
         script({step(0, {{"t", "xel"}, {"c", 0}, {"a", 0}, {"node", {{"tag", "paragraph"}, {"attrs", {{"level", 2}, {"data", {1, nullptr, "x"}}}},
                                                                      {"kids", {{{"text", {{{"insert", "ab"}, {"attributes", {{"link", "https://x"}, {"em", json::object()}}}}}}}}}}}}),
                 step(0, {{"t", "emb"}, {"tt", 1}, {"c", 0}, {"a", 1}, {"e", {{"image", "a.png"}}}}),
                 step(0, {{"t", "emb"}, {"tt", 1}, {"c", 0}, {"a", 0}, {"e", 5}, {"attrs", {{"comment", {1, 2}}}}})})},
    };
    expect_same(cases);
}

// Seeds that once differed (formatting walk, embeds, object marks, binary attributes, search
// markers of roots whose kind came late, shared mark objects).
TEST(LocalEdits, SeedsThatOnceFailedMatchThePeer) {
    if (!live_peer().available()) return;
    std::vector<std::pair<std::string, json>> scripts;
    // These scripts exist only as the output of ScriptMaker, so a change to its draws silently
    // turns them into other scripts.
    for (unsigned seed : {154u, 161u, 222u, 323u, 366u, 404u, 1024u, 1039u, 1100u, 1175u, 1207u, 1505u, 1847u, 2004u, 2593u,
                          2633u, 2722u, 2744u, 2767u})
        scripts.emplace_back("seed " + std::to_string(seed), ScriptMaker(seed).make());
    expect_same(scripts);
}

// Investigating a failing script: VURO_LOCAL_EDITS_SCRIPT names a file holding it; both sides'
// documents are printed after its first VURO_LOCAL_EDITS_STEPS steps.
TEST(LocalEdits, ScriptFromEnvironment) {
    const char* file = std::getenv("VURO_LOCAL_EDITS_SCRIPT");
    // The variable is tested first, so an ordinary run skips this test without starting or needing
    // the peer.
    if (!file || !live_peer().available()) GTEST_SKIP() << "VURO_LOCAL_EDITS_SCRIPT not set";
    std::ifstream in(file);
    json script = json::parse(in);
    // Keeps the first N steps. N must not exceed the number of steps, and text that is not a
    // number counts as 0 and drops them all.
    if (const char* steps = std::getenv("VURO_LOCAL_EDITS_STEPS")) script["steps"].erase(script["steps"].begin() + std::atoi(steps), script["steps"].end());
    // run_here ignores this flag and always fills its dumps; it is there for the peer, whose
    // "dumps" are printed below.
    script["debug"] = true;
    json theirs = peer().call({{"op", "scripts"}, {"scripts", {script}}})["results"][0];
    Outcome mine = run_here(script);
    // Printed before the comparison, so both documents can be read whether or not they turn out to
    // differ. expect_same then runs the script again on both sides.
    std::cout << "here: " << mine.dumps.dump() << "\npeer: " << theirs["dumps"].dump() << "\n";
    expect_same({{"script", script}});
}

}  // namespace
