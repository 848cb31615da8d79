// Differential test against the JavaScript binding (node, tests/collab/peer): seeded edit
// sequences written into a shared fragment by our mapping and by the binding, from the same
// state with the same client id, give byte-identical updates and the same reading; awareness
// updates decode both ways.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "rich_text/collab/base64.h"
#include "rich_text/collab/presence.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/collab/y_prosemirror.h"

namespace {

using sdk::Json;
namespace collab = rich_text::collab;
namespace fs = std::filesystem;

// Falls back to the current directory, so without VURO_SOURCE_DIR the tests must be started from
// the source root.
fs::path peer_dir() {
    const char* src = std::getenv("VURO_SOURCE_DIR");
    return fs::path(src ? src : ".") / "tests" / "collab" / "peer";
}

// Runs the peer on one request and returns its answer.
Json ask_peer(const Json& request) {
    const fs::path dir = peer_dir();
    // Checked before anything is written, so a machine without the node packages gets this message
    // instead of a module error from node.
    if (!fs::exists(dir / "node_modules" / "y-prosemirror"))
        throw std::runtime_error("the peer's node packages are missing: run scripts/peers.sh");
    // The process id keeps test processes that run at the same time apart. Calls within one
    // process share the folder and run one after another, each writing its own request and answer.
    const fs::path tmp = fs::temp_directory_path() / ("vuro-collab-peer-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    // The stream is a temporary that closes at the end of this statement, so the request is fully
    // on disk before node opens it.
    std::ofstream(tmp / "request.json") << request.dump();
    // The command changes into the peer's folder so that diff.mjs is found there. The quotes keep
    // paths with spaces in one piece.
    const std::string command = "cd '" + dir.string() + "' && node diff.mjs < '" + (tmp / "request.json").string() +
                                "' > '" + (tmp / "answer.json").string() + "'";
    // Throwing here skips the removal below, so the request and whatever was answered stay on disk
    // for a look after a failure.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the peer failed: " + command);
    std::ifstream in(tmp / "answer.json");
    std::stringstream text;
    text << in.rdbuf();
    // The answer is already in memory. Setting the variable to any value, even an empty one, keeps
    // the files.
    if (!std::getenv("VURO_KEEP_PEER_FILES")) fs::remove_all(tmp);
    return Json::parse(text.str());
}

// A small editor document that random edits change: blocks of characters with marks.
struct Char {
    // UTF-8, so one character may be several bytes. Counting in Char entries instead of bytes lets
    // the edits cut anywhere without splitting a character.
    std::string text;  // one character; empty for an inline node
    std::string inline_node;  // "mention" or "hardBreak"
    std::vector<std::string> marks;  // sorted
    // The link's target, filled only while marks holds "link"; set() clears it together with the
    // mark.
    std::string link;
};
// The editor keeps a flat list of these. Quotes and lists exist only as the container field and
// become nested nodes in to_json(), so moving a block in or out of one is a change of fields.
struct Block {
    std::string kind = "paragraph";
    // Survives a change of kind. For a code block block_json() reads it as the switch for the
    // language attribute, so a level 2 heading turned into code gets one and a level 1 heading
    // does not.
    int level = 1;
    bool listed = false;
    // A list kind left here after listed goes false has no effect: to_json() then treats the block
    // as a plain one.
    std::string container;  // the list kind when listed; "blockquote" or "" otherwise
    bool checked = false;
    std::vector<Char> chars;
};

// Makes reproducible documents: the same seed and number of edits give the same JSON, because each
// choice is drawn from one generator in a fixed order. Adding or dropping a draw changes all the
// documents that follow it.
class Editor {
public:
    // Starts with one empty paragraph. Only joining removes a block, and it needs a following one,
    // so there is at least one block at any time.
    explicit Editor(uint32_t seed) : rng_(seed) { blocks_.push_back({}); }

    // Applies one edit to one block. An operation whose condition fails, such as deleting from an
    // empty block, falls through to the last branch and inserts a mention or a hard break. In a
    // code block that branch is closed too, so the step may leave the document as it was, which
    // also tests writing an unchanged document.
    void random_edit() {
        const size_t b = pick(blocks_.size());
        Block& block = blocks_[b];
        const size_t op = pick(10);
        if (op <= 2) {  // typing
            static const char* pool[] = {"a", "b", " ", "é", "😀", "x", "ы"};
            // The extra one allows the position after the last character, and makes an empty block
            // give 0.
            const size_t at = pick(block.chars.size() + 1);
            Char c;
            // New text takes the marks and link of the character before it, as typing inside a
            // formatted run does. At the start of a block or after an inline node it is plain.
            if (at > 0 && block.chars[at - 1].inline_node.empty()) c = block.chars[at - 1];
            c.inline_node.clear();
            if (block.kind == "codeBlock") c.marks.clear(), c.link.clear();
            const size_t n = 1 + pick(3);
            for (size_t i = 0; i < n; ++i) {
                // The pool mixes characters of one, two and four UTF-8 bytes. The emoji is also
                // two UTF-16 units, the measure JavaScript strings use, so a wrong unit of length
                // shows up as different bytes.
                c.text = pool[pick(7)];
                block.chars.insert(block.chars.begin() + long(at + i), c);
            }
        } else if (op == 3 && !block.chars.empty()) {  // deleting
            const size_t at = pick(block.chars.size());
            // Cut off at the end of the block: at position 4 of 5 characters a draw of 3 still
            // erases only one.
            const size_t n = std::min(block.chars.size() - at, 1 + pick(3));
            block.chars.erase(block.chars.begin() + long(at), block.chars.begin() + long(at + n));
        } else if (op == 4 && !block.chars.empty() && block.kind != "codeBlock") {  // toggling a mark over a range
            static const char* marks[] = {"bold", "italic", "strike", "link"};
            const std::string mark = marks[pick(4)];
            const size_t at = pick(block.chars.size());
            const size_t n = std::min(block.chars.size() - at, 1 + pick(4));
            // The mark goes off only when the whole range has it; a mixed range gets it
            // everywhere. Inline nodes count as having it, so they do not affect the choice.
            bool all = true;
            for (size_t i = at; i < at + n; ++i) all = all && has(block.chars[i], mark);
            // Drawn for the other marks too, so the number of draws does not depend on the mark.
            // Three targets are enough for neighbouring links to be sometimes equal and sometimes
            // different.
            const std::string href = "https://x.test/" + std::to_string(pick(3));
            for (size_t i = at; i < at + n; ++i) set(block.chars[i], mark, !all, href);
        } else if (op == 5) {  // splitting
            const size_t at = pick(block.chars.size() + 1);
            // The copy gives the second half the same kind, level, list and container, so
            // splitting a list item makes two items of the same list.
            Block tail = block;
            tail.chars.assign(block.chars.begin() + long(at), block.chars.end());
            block.chars.resize(at);
            // Must come last: the insertion may move the vector's storage, after which the
            // reference block is no longer valid.
            blocks_.insert(blocks_.begin() + long(b + 1), tail);
        } else if (op == 6 && b + 1 < blocks_.size() && block.kind != "codeBlock" && blocks_[b + 1].kind != "codeBlock") {  // joining with the next block
            // Only the characters move over. The joined block keeps its own kind and container,
            // and those of the next one are lost with it. Erasing behind block leaves the
            // reference to it valid.
            auto next = blocks_[b + 1].chars;
            block.chars.insert(block.chars.end(), next.begin(), next.end());
            blocks_.erase(blocks_.begin() + long(b + 1));
        } else if (op == 7 && block.kind != "codeBlock") {  // heading <-> paragraph, or a new level
            // A heading has an even chance of a new level from 1 to 3 or of turning into a
            // paragraph. A paragraph becomes a heading with the level it last had.
            if (block.kind == "heading" && pick(2)) block.level = 1 + int(pick(3));
            else block.kind = block.kind == "heading" ? "paragraph" : "heading";
            // List items hold paragraphs only in these documents, so changing the kind takes the
            // block out of its list. A quoted block stays quoted, since container is not touched.
            block.listed = false;
        } else if (op == 8) {  // into or out of a list, or a code block, quote or task list
            const size_t what = pick(5);
            if (what == 0) {
                block.kind = block.kind == "codeBlock" ? "paragraph" : "codeBlock";
                block.listed = false;
                if (block.kind == "codeBlock") {  // code holds plain text only
                    std::erase_if(block.chars, [](const Char& c) { return !c.inline_node.empty(); });
                    for (auto& c : block.chars) c.marks.clear(), c.link.clear();
                }
            } else if (what == 1) {
                // From a list this goes straight into a quote, as the list kind is overwritten;
                // from a quote it goes back to a plain block.
                block.container = block.container == "blockquote" ? "" : "blockquote";
                block.listed = false;
            } else {
                // A listed block leaves its list whichever kind was drawn, so going from bullets
                // to numbers takes two such edits.
                block.listed = !block.listed;
                block.container = what == 2 ? "bulletList" : what == 3 ? "orderedList" : "taskList";
                block.checked = what == 4 && pick(2);
                // A code block enters the list as an empty paragraph, which gives list items
                // without content as well.
                if (block.kind == "codeBlock") block.chars.clear();
                block.kind = "paragraph";
            }
        } else if (block.kind != "codeBlock") {  // a mention or a hard break
            Char c;
            c.inline_node = pick(2) ? "mention" : "hardBreak";
            block.chars.insert(block.chars.begin() + long(pick(block.chars.size() + 1)), c);
        }
    }

    // Builds the nested document from the flat blocks. Neighbours in a quote share one blockquote
    // node, and neighbours in lists of the same kind share one list. Text is not merged: each
    // character becomes its own text node, even between equal marks.
    Json to_json() const {
        Json content = Json::array();
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (!blocks_[i].listed && blocks_[i].container == "blockquote") {
                Json quoted = Json::array();
                for (; i < blocks_.size() && !blocks_[i].listed && blocks_[i].container == "blockquote"; ++i)
                    quoted.push_back(block_json(blocks_[i]));
                // The inner loop stops on the first block outside the quote, and the outer loop
                // steps forward again. With blocks 1 and 2 quoted it stops at 3, goes back to 2,
                // and the outer loop continues at 3. The first block is in the quote, so i is at
                // least 1 here.
                --i;
                content.push_back({{"type", "blockquote"}, {"content", quoted}});
                continue;
            }
            if (!blocks_[i].listed) {
                content.push_back(block_json(blocks_[i]));
                continue;
            }
            const std::string list = blocks_[i].container;
            Json items = Json::array();
            // A different list kind ends the run, so a bullet item followed by a task item gives
            // two lists.
            for (; i < blocks_.size() && blocks_[i].listed && blocks_[i].container == list; ++i) {
                Json item = {{"type", list == "taskList" ? "taskItem" : "listItem"}};
                if (list == "taskList") item["attrs"] = {{"checked", blocks_[i].checked}};
                item["content"] = Json::array({block_json(blocks_[i])});
                items.push_back(item);
            }
            --i;
            Json node = {{"type", list}};
            // The start number follows the item count, so the attribute changes as the list grows:
            // three items give start 3, and a single item has no attribute. This makes the
            // sequences cover adding, changing and removing an attribute on an existing element.
            if (list == "orderedList" && items.size() > 1) node["attrs"] = {{"start", int(items.size())}};
            node["content"] = items;
            content.push_back(node);
        }
        return {{"type", "doc"}, {"content", content}};
    }

private:
    // Uses the raw generator with a remainder because the standard fixes the output of mt19937 but
    // not that of its distributions. An empty range gives 0 without a draw.
    size_t pick(size_t n) { return n == 0 ? 0 : size_t(rng_() % n); }
    static bool has(const Char& c, const std::string& mark) {
        // Inline nodes carry no marks; answering true keeps them from forcing a mark on over a
        // range that otherwise has it.
        if (!c.inline_node.empty()) return true;
        return std::find(c.marks.begin(), c.marks.end(), mark) != c.marks.end();
    }
    static void set(Char& c, const std::string& mark, bool on, const std::string& href) {
        if (!c.inline_node.empty()) return;
        auto it = std::find(c.marks.begin(), c.marks.end(), mark);
        // Erased before it is added, so a mark is never there twice. Applying one again moves it
        // to the end: bold, italic with bold set on becomes italic, bold.
        if (it != c.marks.end()) c.marks.erase(it);
        if (on) c.marks.push_back(mark);
        if (mark == "link") c.link = on ? href : "";
    }
    static Json block_json(const Block& block) {
        Json node = {{"type", block.kind}};
        if (block.kind == "heading") node["attrs"] = {{"level", block.level}};
        if (block.kind == "codeBlock" && block.level > 1) node["attrs"] = {{"language", "js"}};
        Json content = Json::array();
        for (const Char& c : block.chars) {
            if (c.inline_node == "mention") {
                content.push_back({{"type", "mention"}, {"attrs", {{"id", "u1"}, {"label", "Ann"}}}});
                continue;
            }
            if (c.inline_node == "hardBreak") {
                content.push_back({{"type", "hardBreak"}});
                continue;
            }
            Json node_text = {{"type", "text"}, {"text", c.text}};
            if (!c.marks.empty()) {
                Json marks = Json::array();
                for (const auto& m : c.marks)
                    marks.push_back(m == "link" ? Json{{"type", "link"}, {"attrs", {{"href", c.link}}}} : Json{{"type", m}});
                node_text["marks"] = marks;
            }
            content.push_back(node_text);
        }
        // An empty block has no content key at all, the form ProseMirror itself writes.
        if (!content.empty()) node["content"] = content;
        return node;
    }

    std::mt19937 rng_;
    std::vector<Block> blocks_;
};

// The binding writes "content": [] for an element whose children read as nothing (an emptied
// text), and marks in the order the text's formatting enumerates them; ours leaves the key out
// and sorts marks by their rank.
Json as_we_read(Json node) {
    if (!node.is_object()) return node;
    if (auto marks = node.find("marks"); marks != node.end()) {
        std::vector<Json> list(marks->begin(), marks->end());
        // Stable, so marks of equal rank keep the order the binding gave them.
        std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
            return collab::schema::mark_rank(a["type"].get<std::string>()) <
                   collab::schema::mark_rank(b["type"].get<std::string>());
        });
        *marks = Json(list);
    }
    auto content = node.find("content");
    if (content == node.end()) return node;
    // The document node keeps its empty array; only elements inside it lose the key.
    if (content->empty() && node["type"] != "doc") {
        node.erase("content");
        return node;
    }
    for (auto& child : *content) child = as_we_read(child);
    return node;
}

// Both lists have one entry for each document written, at the same index. An update is the base64
// of what that step added, and the JSON is the fragment read back after it.
struct Ours {
    std::vector<std::string> updates;
    std::vector<Json> json;
};

// Writes the documents one after another into a single shared document, so each step is a change
// against the state left by the steps before. remote[step] is applied just before docs[step]; an
// empty string or a shorter list means that nothing arrives.
Ours run_ours(uint64_t client, const std::vector<Json>& docs, const std::vector<std::string>& remote = {}) {
    collab::SharedDoc shared = collab::new_doc(client);
    Ours out;
    for (size_t step = 0; step < docs.size(); ++step) {
        const Json& doc = docs[step];
        if (step < remote.size() && !remote[step].empty()) {
            const auto bytes = collab::base64::decode(remote[step]);
            // Not an ASSERT, because gtest's fatal checks can be used only in functions that
            // return void. The first operand guards the dereference.
            EXPECT_TRUE(bytes && collab::apply_update(shared, *bytes));
        }
        // Taken after the remote update and before the local write, so the items the remote update
        // brought are already counted and are not encoded again as part of this step.
        const auto before = shared.doc->encode_state_vector();
        const Json canonical = collab::schema::normalize_node(doc);
        shared.doc->transact(
            [&](crdt::Transaction& txn) { collab::y_prosemirror::update_fragment(txn, shared.fragment, canonical); });
        out.updates.push_back(collab::base64::encode(shared.doc->encode_state_as_update(before)));
        out.json.push_back(collab::y_prosemirror::fragment_to_json(shared.fragment));
    }
    return out;
}

TEST(CollabPeer, EditSequencesGiveTheBindingsBytes) {
    Json request = {{"sequences", Json::array()}};
    std::vector<std::pair<uint64_t, std::vector<Json>>> sequences;
    // All forty sequences go into one request, so node is started once for the 1200 documents.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Editor editor(seed);
        std::vector<Json> docs;
        for (int step = 0; step < 30; ++step) {
            editor.random_edit();
            docs.push_back(editor.to_json());
        }
        // Covers client id 0 and otherwise ids spread over the 32-bit range, which take different
        // lengths in the variable-length encoding. Seed 2 gives 5308871522 % 4000000000 =
        // 1308871522; the product needs 64 bits.
        const uint64_t client = seed == 1 ? 0 : uint64_t(seed) * 2654435761u % 4000000000u;
        sequences.emplace_back(client, docs);
        request["sequences"].push_back({{"client", client}, {"docs", docs}});
    }
    const Json answer = ask_peer(request);
    // Fatal, since the loop below indexes the answer by sequence.
    ASSERT_EQ(answer["sequences"].size(), sequences.size());
    for (size_t s = 0; s < sequences.size(); ++s) {
        const auto& [client, docs] = sequences[s];
        const Ours ours = run_ours(client, docs);
        const Json& theirs = answer["sequences"][s];
        for (size_t step = 0; step < docs.size(); ++step) {
            SCOPED_TRACE("sequence " + std::to_string(s + 1) + " step " + std::to_string(step) + ": " + docs[step].dump());
            EXPECT_EQ(ours.updates[step], theirs["updates"][step].get<std::string>());
            EXPECT_TRUE(collab::schema::json_equal(ours.json[step], as_we_read(theirs["json"][step])))
                << ours.json[step].dump() << "\n" << theirs["json"][step].dump();
            // Once the bytes differ the two sides hold different items, and the later steps would
            // only repeat the same failure.
            if (ours.updates[step] != theirs["updates"][step].get<std::string>()) break;
        }
    }
}

// Returns whole documents, not changes: entry i is the state after i + 1 edits.
std::vector<Json> edit_sequence(uint32_t seed, int steps) {
    Editor editor(seed);
    std::vector<Json> docs;
    for (int step = 0; step < steps; ++step) {
        editor.random_edit();
        docs.push_back(editor.to_json());
    }
    return docs;
}

// Another client's updates arrive between the local edits (and are then written over by them):
// the formatting clean-up that remote changes start must leave the same items on both sides.
TEST(CollabPeer, InterleavedRemoteUpdatesGiveTheBindingsBytes) {
    Json request = {{"sequences", Json::array()}};
    struct Pair {
        uint64_t client;
        std::vector<Json> docs;
        std::vector<std::string> remote;
    };
    std::vector<Pair> pairs;
    for (uint32_t seed = 100; seed < 130; ++seed) {
        // The other clients get ids 1100 to 1129 and the local ones 5100 to 5129, so two writers
        // never share an id.
        const uint64_t other = 1000 + seed;
        // The other client starts from its own empty document and never sees the local edits, so
        // its changes are concurrent with them.
        const Ours remote = run_ours(other, edit_sequence(seed * 7, 30));
        // Marks the steps at which something arrives: 1, 4, 7 and so on up to 28. The text put in
        // here is replaced by a merged update below.
        std::vector<std::string> arriving;
        for (size_t step = 0; step < remote.updates.size(); ++step)
            arriving.push_back(step % 3 == 1 ? remote.updates[step] : std::string());
        // Every skipped update still has to arrive in order: merge it into the next one sent.
        std::vector<crdt::Bytes> waiting;
        for (size_t step = 0; step < arriving.size(); ++step) {
            // Added before the check, so a step's own update is part of what it sends: step 1
            // sends updates 0 and 1, step 4 sends 2 to 4. Update 29 comes after the last arrival
            // and is not sent.
            waiting.push_back(*collab::base64::decode(remote.updates[step]));
            if (arriving[step].empty()) continue;
            arriving[step] = collab::base64::encode(*collab::merge_updates(waiting));
            waiting.clear();
        }
        const uint64_t client = 5000 + seed;
        pairs.push_back({client, edit_sequence(seed, 30), arriving});
        Json remote_json = Json::array();
        // The peer is given null for a step without a remote update, where run_ours takes an empty
        // string.
        for (const auto& r : arriving) remote_json.push_back(r.empty() ? Json(nullptr) : Json(r));
        request["sequences"].push_back({{"client", client}, {"docs", pairs.back().docs}, {"remote", remote_json}});
    }
    const Json answer = ask_peer(request);
    for (size_t s = 0; s < pairs.size(); ++s) {
        const Ours ours = run_ours(pairs[s].client, pairs[s].docs, pairs[s].remote);
        const Json& theirs = answer["sequences"][s];
        for (size_t step = 0; step < pairs[s].docs.size(); ++step) {
            SCOPED_TRACE("pair " + std::to_string(s) + " step " + std::to_string(step));
            EXPECT_EQ(ours.updates[step], theirs["updates"][step].get<std::string>());
            EXPECT_TRUE(collab::schema::json_equal(ours.json[step], as_we_read(theirs["json"][step])))
                << ours.json[step].dump() << "\n" << theirs["json"][step].dump();
            if (ours.updates[step] != theirs["updates"][step].get<std::string>()) break;
        }
    }
}

// A remote deletion between two runs of one mark leaves formatting items that the clean-up after
// the remote change tidies; the next local write must give the binding's bytes.
TEST(CollabPeer, CleanUpAfterARemoteDeletionBetweenEqualMarks) {
    const Json first = Json::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[
        {"type":"text","text":"aa","marks":[{"type":"bold"}]},{"type":"text","text":"b"},
        {"type":"text","text":"cc","marks":[{"type":"bold"}]}]}]})");
    const Json remote_doc = Json::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[
        {"type":"text","text":"aacc","marks":[{"type":"bold"}]}]}]})");
    const Json second = Json::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[
        {"type":"text","text":"aaccd","marks":[{"type":"bold"}]}]}]})");
    // Builds the starting state under client 7. Both runs below write the same document first
    // under the same id, which creates the same items again, so the remote update made from this
    // state fits them.
    const Ours local_first = run_ours(7, {first});
    collab::SharedDoc remote = collab::new_doc(9);
    ASSERT_TRUE(collab::apply_update(remote, *collab::base64::decode(local_first.updates[0])));
    // Taken after the first update is in, so that what is encoded below leaves out client 7's
    // items and carries the other client's change.
    const auto before = remote.doc->encode_state_vector();
    const Json canonical = collab::schema::normalize_node(remote_doc);
    remote.doc->transact([&](crdt::Transaction& txn) { collab::y_prosemirror::update_fragment(txn, remote.fragment, canonical); });
    const std::string remote_update = collab::base64::encode(remote.doc->encode_state_as_update(before));

    // The remote deletion of "b" arrives before the second write, which then adds "d". The third
    // write repeats the same document, so it shows whether the clean-up left anything that still
    // differs from it.
    const std::vector<Json> docs = {first, second, second};
    const std::vector<std::string> arriving = {"", remote_update, ""};
    const Json answer = ask_peer({{"sequences", Json::array({{{"client", 7}, {"docs", docs}, {"remote", Json::array({nullptr, remote_update, nullptr})}}})}});
    const Ours ours = run_ours(7, docs, arriving);
    for (size_t step = 0; step < docs.size(); ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(ours.updates[step], answer["sequences"][0]["updates"][step].get<std::string>());
        EXPECT_TRUE(collab::schema::json_equal(ours.json[step], as_we_read(answer["sequences"][0]["json"][step])));
    }
}

// The peer writes each body as client 0 while our shared document has id 99, so equal bytes show
// that the seed does not depend on who makes it. Two clients that seed the same body then produce
// the same items, which merge instead of doubling the text.
TEST(CollabPeer, SeedsMatchTheBindingUnderClientZero) {
    const Json bodies = Json::parse(R"([
        {"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Plan"}]},
            {"type":"paragraph","content":[{"type":"text","text":"a "},{"type":"text","text":"bold","marks":[{"type":"bold"}]},
                {"type":"mention","attrs":{"id":"u1","label":"Ann"}},{"type":"text","text":" 😀"}]},
            {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x","marks":[{"type":"italic"}]}]}]}]},
            {"type":"codeBlock","attrs":{"language":"js"},"content":[{"type":"text","text":"let a;"}]},
            {"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph"}]}]},
            {"type":"horizontalRule"}]},
        {"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"s","marks":[{"type":"strike"}]},{"type":"hardBreak"},{"type":"text","text":"u","marks":[{"type":"underline"}]}]}]}
    ])");
    Json request = {{"sequences", Json::array()}};
    for (const auto& body : bodies) request["sequences"].push_back({{"client", 0}, {"docs", Json::array({body})}});
    const Json answer = ask_peer(request);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(bodies[i].dump());
        collab::SharedDoc shared = collab::new_doc(99);
        const auto seed = collab::seed_from_body(shared, bodies[i]);
        EXPECT_EQ(collab::base64::encode(seed), answer["sequences"][i]["updates"][0].get<std::string>());
    }
}

TEST(CollabPeer, AwarenessUpdatesDecodeBothWays) {
    collab::SharedDoc shared = collab::new_doc(4242);
    collab::Presence presence(shared, Json{{"id", "me"}, {"name", "Me"}, {"color", "#123456"}});
    // The anchor names the top-level type and the head names an item, so both forms of relative
    // position pass through the encoding.
    const auto ours = presence.set_cursor(Json::parse(R"({"anchor":{"tname":"default","assoc":-1},"head":{"item":{"client":4242,"clock":3},"assoc":0}})"));
    ASSERT_TRUE(ours);
    const Json their_state = {{"user", {{"id", "u7"}, {"name", "Ann"}, {"color", "#ff0000"}}}, {"cursor", nullptr}};
    // One request covers both directions: the peer decodes our update and encodes the given state
    // as client 77.
    const Json answer = ask_peer({{"awareness", {{"client", 77}, {"state", their_state}, {"theirs", *ours}}}});
    const Json& read = answer["awareness"]["states"];
    ASSERT_TRUE(read.contains("4242"));
    // Compared as text, so the key order must survive the trip as well as the values. The states
    // are keyed by client id, which JSON turns into a string.
    EXPECT_EQ(read["4242"].dump(), *presence.awareness().local_state());
    EXPECT_TRUE(presence.apply_remote(answer["awareness"]["update"].get<std::string>(), 0));
    // Passing our own id leaves the local entry out, so client 77 is the only one expected.
    const auto peers = presence.remote_cursors(4242);
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].client, 77u);
    EXPECT_EQ(peers[0].name, "Ann");
    EXPECT_EQ(peers[0].color, "#ff0000");
    EXPECT_FALSE(peers[0].cursor);
}

}  // namespace
