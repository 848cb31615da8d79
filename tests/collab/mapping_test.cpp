/*
 * Tests of the path between rich text as JSON and a shared document. J parses the literals,
 * normalize_node brings them to schema form, update_fragment writes them inside a transaction, and
 * fragment_to_json reads them back. Results are checked in three ways: as JSON, as child pointers
 * that show whether an element survived an edit, and as encoded updates that show whether anything
 * was written. Base64 coding, text diffing, update merging and seeding are tested on their own,
 * and a last test runs nesting past the reader's depth limit.
 */
#include <gtest/gtest.h>

#include <QString>

#include "rich_text/collab/base64.h"
#include "rich_text/collab/cursors.h"
#include "rich_text/collab/diff.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/collab/y_prosemirror.h"

namespace {

using rich_text::collab::SharedDoc;
using sdk::Json;
namespace base64 = rich_text::collab::base64;
namespace schema = rich_text::collab::schema;
namespace yp = rich_text::collab::y_prosemirror;
namespace collab = rich_text::collab;

Json J(const char* text) { return Json::parse(text); }

// Going through QString yields UTF-16 code units, so a character such as 😀 counts as two. The
// index and removed columns of the diff table are in these units.
std::u16string u16(const char* utf8) { return QString::fromUtf8(utf8).toStdU16String(); }

TEST(Base64, DecodesWithTheAgreedLeniency) {
    struct Case {
        const char* text;
        // nullopt means the text must be rejected, while an empty vector means it is accepted and
        // yields no bytes. "====" and "Z===" differ in just this way.
        std::optional<std::vector<uint8_t>> bytes;
    };
    // Padding may end a group in the middle of the text, and leftover low bits are dropped: "Zh=="
    // still gives 0x66. In "Zg=a" the sextets are 25, 32, 0 and 26, which pack into 0x66, 0x00,
    // 0x1a. A group cut short, such as "Zg", is an error.
    const Case cases[] = {
        {"", std::vector<uint8_t>{}},
        {"Zg==", std::vector<uint8_t>{0x66}},
        {"Zg", std::nullopt},
        {"Zm9v\nYmFy", std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}},
        {" Zm9v\tYm\r\nFy\f", std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}},
        {"Zm9v\vYmFy", std::nullopt},  // vertical tab is not whitespace here
        {"Zg==Zg==", std::vector<uint8_t>{0x66, 0x66}},
        {"Z!==", std::nullopt},
        {"====", std::nullopt},
        {"Z===", std::vector<uint8_t>{}},
        {"Zh==", std::vector<uint8_t>{0x66}},
        {"Zm8=", std::vector<uint8_t>{'f', 'o'}},
        {"+/+/", std::vector<uint8_t>{0xfb, 0xff, 0xbf}},
        {"Zg=a", std::vector<uint8_t>{0x66, 0x00, 0x1a}},  // "=" counts as zero inside a group
    };
    for (const auto& c : cases) {
        // The trace adds the input to a failure message, since the loop body has the same line
        // number for each row.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64::decode(c.text), c.bytes);
    }
}

TEST(Base64, EncodesPaddedAndRoundTripsEveryLength) {
    EXPECT_EQ(base64::encode({}), "");
    EXPECT_EQ(base64::encode({0x66}), "Zg==");
    EXPECT_EQ(base64::encode({'f', 'o'}), "Zm8=");
    EXPECT_EQ(base64::encode({'f', 'o', 'o', 'b', 'a', 'r'}), "Zm9vYmFy");
    // The vector grows by one byte per pass, so lengths 0 to 69 are covered and with them each
    // remainder modulo 3, which decides how much padding is written.
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 70; ++n) {
        // Each started group of three bytes takes four characters. Four bytes give (4 + 2) / 3 * 4
        // = 8; the integer division has to come before the multiplication.
        EXPECT_EQ(base64::encode(bytes).size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(base64::decode(base64::encode(bytes)), bytes);
        // The cast wraps modulo 256, so n = 7 gives 270 - 256 = 14. The sequence also passes 127,
        // which brings in bytes with the high bit set.
        bytes.push_back(uint8_t(n * 37 + 11));
    }
}

TEST(Schema, NormalizesNodesMarksAndAttributes) {
    struct Case {
        const char* input;
        const char* canonical;  // compared as text: key order matters
    };
    // A known type such as heading gets missing attributes filled in and undeclared ones dropped,
    // but an explicit null stays null. An unknown type keeps its attributes as given, and its
    // children are still normalized. Attributes that are not an object become {}, content that is
    // not an array is dropped, and so is an empty marks list. Marks are sorted by rank, with
    // unknown ones last in input order, so "zz" stays ahead of "aa".
    const Case cases[] = {
        {R"({"type":"heading"})", R"({"type":"heading","attrs":{"level":1}})"},
        {R"({"type":"heading","attrs":{"level":3,"id":"x"}})", R"({"type":"heading","attrs":{"level":3}})"},
        {R"({"type":"heading","attrs":{"level":null}})", R"({"type":"heading","attrs":{"level":null}})"},
        {R"({"type":"widget","attrs":{"z":1,"a":2}})", R"({"type":"widget","attrs":{"z":1,"a":2}})"},
        {R"({"type":"widget","content":[{"type":"heading"}]})",
         R"({"type":"widget","attrs":{},"content":[{"type":"heading","attrs":{"level":1}}]})"},
        {R"({"attrs":5,"content":[]})", R"({"type":"","attrs":{},"content":[]})"},
        {R"({"type":"paragraph","content":"x"})", R"({"type":"paragraph","attrs":{}})"},
        {R"({"type":"text","text":"a","marks":[{"type":"link","attrs":{"href":"h"}}]})",
         R"({"type":"text","attrs":{},"text":"a","marks":[{"type":"link","attrs":{"href":"h","target":"_blank","rel":"noopener noreferrer nofollow","class":null,"title":null}}]})"},
        {R"({"type":"text","text":"a","marks":[{"type":"italic"},{"type":"zz"},{"type":"underline"},{"type":"bold"},{"type":"aa"},{"type":"link","attrs":{"href":"h","x":1}}]})",
         R"({"type":"text","attrs":{},"text":"a","marks":[{"type":"link","attrs":{"href":"h","target":"_blank","rel":"noopener noreferrer nofollow","class":null,"title":null}},{"type":"bold","attrs":{}},{"type":"italic","attrs":{}},{"type":"underline","attrs":{}},{"type":"zz","attrs":{}},{"type":"aa","attrs":{}}]})"},
        {R"({"type":"text","text":7,"marks":[]})", R"({"type":"text","attrs":{},"text":7})"},
        {R"({"type":"orderedList","attrs":{"type":"a","start":3}})",
         R"({"type":"orderedList","attrs":{"start":3,"type":"a"}})"},
        {R"({"type":"mention","attrs":{"id":"u"}})",
         R"({"type":"mention","attrs":{"id":"u","label":null,"mentionSuggestionChar":"@"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The expected text is parsed and dumped as well, so that both sides pass through the same
        // serializer and differ only in content or key order.
        EXPECT_EQ(schema::normalize_node(J(c.input)).dump(), J(c.canonical).dump());
    }
}

TEST(Schema, MergesAdjacentTextsWithEqualMarksOnly) {
    // Marks are compared in normalized form. That is why a bold mark without attrs joins one with
    // empty attrs, and why bold plus italic joins italic plus bold. A different href, or 1 against
    // 1.0, keeps two texts apart. The node whose text is the number 3 leaves no entry of its own
    // in the result.
    const Json doc = schema::normalize_node(J(R"({"type":"paragraph","content":[
        {"type":"text","text":"a","marks":[{"type":"bold"}]},
        {"type":"text","text":"b","marks":[{"type":"bold","attrs":{}}]},
        {"type":"text","text":"c","marks":[{"type":"link","attrs":{"href":"x"}}]},
        {"type":"text","text":"d","marks":[{"type":"link","attrs":{"href":"y"}}]},
        {"type":"text","text":"e"},
        {"type":"text","text":3},
        {"type":"hardBreak"},
        {"type":"text","text":"f"},
        {"type":"text","text":"g","marks":[{"type":"bold"},{"type":"italic"}]},
        {"type":"text","text":"h","marks":[{"type":"italic"},{"type":"bold"}]},
        {"type":"text","text":"i","marks":[{"type":"x","attrs":{"n":1}}]},
        {"type":"text","text":"j","marks":[{"type":"x","attrs":{"n":1.0}}]}]})"));
    std::vector<std::string> texts;
    // A child without text is listed as its type in angle brackets, so the hard break stays
    // visible as the border between "e" and "f".
    for (const auto& child : doc["content"]) texts.push_back(child.value("text", std::string("<") + child["type"].get<std::string>() + ">"));
    EXPECT_EQ(texts, (std::vector<std::string>{"ab", "c", "d", "e", "<hardBreak>", "f", "gh", "i", "j"}));
}

TEST(Schema, SupportAndMarkRank) {
    // The check goes down through content and marks: one unknown type at any of the tested depths
    // makes the whole document unsupported. Type names are case sensitive, so "Paragraph" fails.
    EXPECT_TRUE(schema::is_supported(J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"code"}]}]}]})")));
    EXPECT_FALSE(schema::is_supported(J(R"({"content":[]})")));
    EXPECT_FALSE(schema::is_supported(J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"sparkle"}]}]}]})")));
    EXPECT_FALSE(schema::is_supported(J(R"({"type":"doc","content":[{"type":"Paragraph"}]})")));
    // Content or marks that are not arrays are not looked into, so the unknown names inside them
    // do not count.
    EXPECT_TRUE(schema::is_supported(J(R"({"type":"doc","content":{"type":"nope"},"marks":"nope"})")));
    // The ranks give the order in which normalize_node sorts marks. A name outside the schema gets
    // 6, one past the last known mark, and "Bold" is such a name because case matters.
    const std::pair<const char*, int> ranks[] = {{"link", 0}, {"bold", 1},      {"code", 2}, {"italic", 3},
                                                 {"strike", 4}, {"underline", 5}, {"Bold", 6}, {"", 6}};
    for (auto [type, rank] : ranks) EXPECT_EQ(schema::mark_rank(type), rank) << type;
}

TEST(Schema, JsonEqualTellsIntegersFromFloats) {
    EXPECT_FALSE(schema::json_equal(J("1"), J("1.0")));
    EXPECT_TRUE(schema::json_equal(J("2"), Json(uint64_t(2))));
    // The unsigned value is 2^64 - 1, which has the same bit pattern as -1. Comparing after a cast
    // would call them equal, so sign has to be taken into account.
    EXPECT_FALSE(schema::json_equal(J("-1"), Json(uint64_t(-1))));
    // Key order in an object is ignored, but a key holding null is not the same as a missing key,
    // and array order counts. This is stricter than attrs_equal, which treats null as missing.
    EXPECT_TRUE(schema::json_equal(J(R"({"a":1,"b":[1,{"c":null}]})"), J(R"({"b":[1,{"c":null}],"a":1})")));
    EXPECT_FALSE(schema::json_equal(J(R"({"a":1})"), J(R"({"a":1,"b":null})")));
    EXPECT_FALSE(schema::json_equal(J(R"([1,2])"), J(R"([2,1])")));
}

TEST(YProsemirror, MarkNameCutsTheOverlapSuffix) {
    // The suffix is two dashes followed by exactly eight base64 characters at the end of the name.
    // "ab+/=123" has eight and is cut; "abc" is too short, "abcdefghi" too long, and "abcdefg!"
    // holds a foreign character, so those names stay whole. A name that is only a suffix becomes
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"bold--ab+/=123", "bold"}, {"bold--abc", "bold--abc"}, {"bold-ab+/=1234", "bold-ab+/=1234"},
        {"--abcdefgh", ""},         {"bold--abcdefg!", "bold--abcdefg!"}, {"link--AZaz09+/", "link"},
        {"bold", "bold"},           {"x--abcdefghi", "x--abcdefghi"}};
    for (auto [name, mark] : cases) EXPECT_EQ(yp::mark_name(name), mark) << name;
}

TEST(YProsemirror, AttrsEqualIgnoresNullsAndYchange) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // A null attribute equals a missing one, also inside a nested object, while 1 and 1.0 differ.
    // A value that is not an object acts as if it had no attributes: "a" equals "b" and null
    // equals {"x":null}, but true differs from {"x":1}. In the "ychange" row the sides are equal
    // although the other one holds a different key.
    const Case cases[] = {
        {R"({})", R"({})", true},
        {R"({})", R"({"x":null})", true},
        {R"({"x":null})", R"({})", true},
        {R"({})", R"({"x":1})", false},
        {R"({"x":1})", R"({"x":1.0})", false},
        {R"({"x":1,"y":null})", R"({"x":1})", true},
        {R"({"x":1})", R"({"y":1})", false},
        {R"({"x":{"p":1,"q":null}})", R"({"x":{"p":1}})", true},
        {R"({"x":[1,2]})", R"({"x":[1,2]})", true},
        {R"({"ychange":1})", R"({"other":2})", true},
        {R"({"x":1})", R"(5)", false},
        {R"(null)", R"(null)", true},
        {R"(null)", R"({"x":null})", true},
        {R"(true)", R"({"x":1})", false},
        {R"("a")", R"("b")", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(yp::attrs_equal(J(c.a), J(c.b)), c.equal);
    }
}

TEST(YProsemirror, ValueConversions) {
    // JSON has no form for NaN, raw bytes or undefined, so all three read as null.
    EXPECT_TRUE(yp::any_to_json(crdt::Any(std::nan(""))).is_null());
    EXPECT_TRUE(yp::any_to_json(crdt::Any(crdt::Bytes{1, 2})).is_null());
    EXPECT_TRUE(yp::any_to_json(crdt::Any(crdt::Any::Undefined{})).is_null());
    // The integer or float kind must survive in both directions. json_equal and attrs_equal tell 1
    // from 1.0, so losing the kind would make unchanged attributes look edited.
    EXPECT_TRUE(yp::any_to_json(crdt::Any(2)).is_number_integer());
    EXPECT_TRUE(yp::any_to_json(crdt::Any(2.0)).is_number_float());
    EXPECT_EQ(yp::any_to_json(crdt::Any(int64_t(-5))).get<int64_t>(), -5);
    EXPECT_TRUE(yp::json_to_any(J("2")).is_int());
    EXPECT_TRUE(yp::json_to_any(J("2.0")).is_float());
    EXPECT_TRUE(yp::json_to_any(J("1e2")).is_float());
    // 2^63 is one more than the largest signed 64-bit integer, so it is stored as a float. Being a
    // power of two, it converts without rounding and can be compared exactly below.
    EXPECT_TRUE(yp::json_to_any(Json(uint64_t(1) << 63)).is_float());
    EXPECT_EQ(yp::json_to_any(Json(uint64_t(1) << 63)).as_float(), 9223372036854775808.0);
    const Json object = J(R"({"b":[1,"x",null,true],"a":{"c":1.5}})");
    // Comparing the dumps also catches a number that changed its kind on the way, which comparing
    // by value might let through.
    EXPECT_EQ(yp::any_to_json(yp::json_to_any(object)).dump(), object.dump());
}

TEST(Diff, SimpleDiffKeepsSurrogatePairsWhole) {
    struct Case {
        const char* before;
        const char* after;
        size_t index;
        size_t removed;
        const char* inserted;
    };
    // The common start is matched before the common end, so "aaa" to "aa" removes at index 2, not
    // 0. 😀 and 😃 share their first code unit: the raw match in "x😀" would end at 2, inside the
    // pair, so the change moves back to 1 and replaces both units. The row after it covers the
    // mirror case, where only the second unit is shared (DE00 in both).
    const Case cases[] = {
        {"abc", "abXc", 2, 0, "X"},
        {"aaa", "aa", 2, 1, ""},
        {"x😀", "x😃", 1, 2, "😃"},
        {"😀", "\U0001F200", 0, 2, "\U0001F200"},
        {"same", "same", 4, 0, ""},
        {"", "new", 0, 0, "new"},
        {"old", "", 0, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const auto change = rich_text::collab::diff::simple_diff(u16(c.before), u16(c.after));
        EXPECT_EQ(change.index, c.index);
        EXPECT_EQ(change.removed, c.removed);
        EXPECT_EQ(change.inserted, u16(c.inserted));
    }
}

// A shared document holding one paragraph of the given nodes, and its text.
struct OneParagraph {
    SharedDoc shared = collab::new_doc(7);
    crdt::XmlText text;
    // The content must have an element first whose first child is a text, because the handle below
    // is taken from exactly that place.
    explicit OneParagraph(const char* content) {
        shared.doc->transact([&](crdt::Transaction& txn) {
            yp::update_fragment(txn, shared.fragment, schema::normalize_node(J(content)));
        });
        // The handle can only be fetched once the transaction has created the text. Later updates
        // go through it and so edit this same text in place.
        text = crdt::XmlText(crdt::XmlElement(shared.fragment.get(0)).get(0));
    }
    // Replaces the whole run with the given text nodes and returns the entire document as read
    // back. The nodes reach update_text as written, without normalize_node, so the caller has to
    // supply them in canonical form.
    Json update(const char* nodes) {
        const Json run = J(nodes);
        // The pointers refer to elements of run, which stays alive and unmodified until the
        // transaction is over.
        std::vector<const Json*> pointers;
        for (const auto& node : run) pointers.push_back(&node);
        shared.doc->transact([&](crdt::Transaction& txn) { collab::diff::update_text(txn, text, pointers); });
        return yp::fragment_to_json(shared.fragment);
    }
};

TEST(Diff, UpdateTextSetsTheWholeRunsFormatting) {
    OneParagraph doc(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"abcd","marks":[{"type":"italic"}]}]}]})");
    // The characters do not change here, only the marks do: italic has to go from all four letters
    // and bold has to appear on the first two.
    const Json after = doc.update(R"([{"type":"text","text":"ab","marks":[{"type":"bold","attrs":{}}]},{"type":"text","text":"cd"}])");
    EXPECT_EQ(after, J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab","marks":[{"type":"bold","attrs":{}}]},{"type":"text","text":"cd"}]}]})"));
    // No mark is given, so the bold left on "a" by the previous update must be cleared and not
    // inherited. The node whose text is the number 5 adds nothing.
    const Json again = doc.update(R"([{"type":"text","text":"a😃b"},{"type":"text","text":5}])");
    EXPECT_EQ(again, J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a😃b"}]}]})"));
}

// Writes the normalized document over the fragment and returns what reading gives. The result can
// differ from the argument, because defaults are added on writing while null attributes and empty
// content are left out on reading.
Json round_trip(SharedDoc& shared, const Json& doc) {
    shared.doc->transact([&](crdt::Transaction& txn) {
        yp::update_fragment(txn, shared.fragment, schema::normalize_node(doc));
    });
    return yp::fragment_to_json(shared.fragment);
}

TEST(YProsemirror, FragmentReadsWithoutDefaults) {
    SharedDoc shared = collab::new_doc(3);
    // An empty document keeps its empty content array, whereas the empty paragraph below reads
    // without a content key.
    EXPECT_EQ(yp::fragment_to_json(shared.fragment), J(R"({"type":"doc","content":[]})"));
    const Json read = round_trip(shared, J(R"({"type":"doc","content":[
        {"type":"horizontalRule"},
        {"type":"paragraph","content":[]},
        {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"T"}]},
        {"type":"codeBlock","content":[{"type":"text","text":"x"}]},
        {"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"text","text":"b","marks":[{"type":"bold"},{"type":"link","attrs":{"href":"h"}}]}]}]})"));
    // The null values inside the link mark come back although null element attributes do not,
    // because the mark's attributes are stored together as one value. The link precedes bold since
    // normalization sorted them by rank.
    EXPECT_EQ(read, J(R"({"type":"doc","content":[
        {"type":"horizontalRule"},
        {"type":"paragraph"},
        {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"T"}]},
        {"type":"codeBlock","content":[{"type":"text","text":"x"}]},
        {"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"text","text":"b","marks":[
            {"type":"link","attrs":{"href":"h","target":"_blank","rel":"noopener noreferrer nofollow","class":null,"title":null}},
            {"type":"bold","attrs":{}}]}]}]})"));
    EXPECT_FALSE(read["content"][0].contains("attrs"));
}

TEST(YProsemirror, ReadingSkipsEmbedsAndNullsTypedAttributes) {
    SharedDoc shared = collab::new_doc(3);
    // The state is built with direct calls on the shared types, without normalize_node or
    // update_fragment, so that it can hold things those would not produce.
    shared.doc->transact([&](crdt::Transaction& txn) {
        auto p = shared.fragment.insert_element(txn, 0, "paragraph");
        auto text = p.insert_text(txn, 0);
        text.insert(txn, 0, "ab");
        // The embed takes position 1 and pushes "b" to position 2, which is why the bold
        // formatting below starts at 2.
        text.insert_embed(txn, 1, crdt::Any(crdt::Any::Map{{"img", crdt::Any("x")}}));
        text.format(txn, 0, 1, {{"link", crdt::Any(crdt::Any::Map{{"href", crdt::Any("h")}})}});
        // The reader strips the suffix through the rule of mark_name and passes the stored value
        // on as attrs, here the bare true.
        text.format(txn, 2, 1, {{"bold--abcd1234", crdt::Any(true)}});
        // Infinity has no JSON form either, so it reads as null, but its key remains, unlike that
        // of an attribute that was never stored.
        p.set_attribute(txn, "f", crdt::Any(std::numeric_limits<double>::infinity()));
        p.set_attribute(txn, "ychange", crdt::Any(1));
    });
    EXPECT_EQ(yp::fragment_to_json(shared.fragment), J(R"({"type":"doc","content":[{"type":"paragraph",
        "attrs":{"f":null,"ychange":1},"content":[
        {"type":"text","text":"a","marks":[{"type":"link","attrs":{"href":"h"}}]},
        {"type":"text","text":"b","marks":[{"type":"bold","attrs":true}]}]}]})"));
}

// The update of writing `after` over a fragment that holds `before`.
struct Rewrite {
    SharedDoc shared = collab::new_doc(11);
    std::vector<uint8_t> update;
    Rewrite(const char* before, const char* after) {
        round_trip(shared, J(before));
        // The state vector is taken between the two writes, so the update encoded afterwards
        // leaves out the content of the first one.
        const auto sv = shared.doc->encode_state_vector();
        round_trip(shared, J(after));
        update = shared.doc->encode_state_as_update(sv);
        // These are the same two bytes that a new document encodes to in the SetUpAndBytes test:
        // no content and no deletions.
        const auto delete_set_empty = crdt::Bytes{0x00, 0x00};
        unchanged = update == delete_set_empty;
    }
    // The initializer runs before the constructor body even though it stands below it, so the
    // result assigned there is not overwritten.
    bool unchanged = false;
    Json read() { return yp::fragment_to_json(shared.fragment); }
};

TEST(YProsemirror, UpdateFragmentChangesOnlyWhatDiffers) {
    const char* doc = R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"c"}]},
        {"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"italic"},{"type":"bold"}]}]}]})";
    EXPECT_TRUE(Rewrite(doc, doc).unchanged);
    // Mark order plays no part in the comparison.
    EXPECT_TRUE(Rewrite(doc, R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"c"}]},
        {"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"},{"type":"italic"}]}]}]})")
                    .unchanged);
}

TEST(YProsemirror, UpdateFragmentKeepsElementsWherePossible) {
    SharedDoc shared = collab::new_doc(5);
    round_trip(shared, J(R"({"type":"doc","content":[
        {"type":"paragraph","content":[{"type":"text","text":"one"}]},
        {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"two"}]},
        {"type":"paragraph","content":[{"type":"text","text":"three"}]}]})"));
    // The pointers identify the shared elements. Comparing them after an edit tells an element
    // updated in place from one replaced by an equal copy, which the JSON could not show.
    const auto before = shared.fragment.children();
    round_trip(shared, J(R"({"type":"doc","content":[
        {"type":"paragraph","content":[{"type":"text","text":"one"}]},
        {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"two"}]},
        {"type":"paragraph","content":[{"type":"text","text":"thr33"}]}]})"));
    // A changed attribute (level 2 to 3) and changed text ("three" to "thr33") are both applied
    // inside the existing elements.
    EXPECT_EQ(shared.fragment.children(), before);
    // A paragraph turned into a heading is replaced.
    round_trip(shared, J(R"({"type":"doc","content":[
        {"type":"heading","content":[{"type":"text","text":"one"}]},
        {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"two"}]},
        {"type":"paragraph","content":[{"type":"text","text":"thr33"}]}]})"));
    const auto after = shared.fragment.children();
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // An inserted paragraph leaves its neighbours alone; a removed one goes alone.
    round_trip(shared, J(R"({"type":"doc","content":[
        {"type":"heading","content":[{"type":"text","text":"one"}]},
        {"type":"paragraph","content":[{"type":"text","text":"new"}]},
        {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"two"}]},
        {"type":"paragraph","content":[{"type":"text","text":"thr33"}]}]})"));
    const auto inserted = shared.fragment.children();
    ASSERT_EQ(inserted.size(), 4u);
    EXPECT_EQ(inserted[0], after[0]);
    EXPECT_EQ(inserted[2], after[1]);
    EXPECT_EQ(inserted[3], after[2]);
    round_trip(shared, J(R"({"type":"doc","content":[
        {"type":"heading","content":[{"type":"text","text":"one"}]},
        {"type":"paragraph","content":[{"type":"text","text":"new"}]},
        {"type":"paragraph","content":[{"type":"text","text":"thr33"}]}]})"));
    const auto removed = shared.fragment.children();
    EXPECT_EQ(removed, (std::vector<crdt::Type*>{inserted[0], inserted[1], inserted[3]}));
    // The pointer to the removed heading is still read here, so this relies on a deleted element
    // staying allocated in the document.
    EXPECT_TRUE(inserted[2]->deleted());
}

TEST(YProsemirror, UnchangedTextBesideAnInsertedNodeStays) {
    SharedDoc shared = collab::new_doc(5);
    round_trip(shared, J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"hardBreak"},{"type":"text","text":"tail"}]}]})"));
    crdt::XmlElement p(shared.fragment.get(0));
    crdt::Type* text = p.get(1);
    round_trip(shared, J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"hardBreak"},{"type":"hardBreak"},{"type":"text","text":"tail"}]}]})"));
    ASSERT_EQ(p.length(), 3u);
    // The text moved from index 1 to 2 but is the same object, so it was matched from the right
    // end while the new break went in before it. Rewriting it would lose edits made to it by
    // others at the same time.
    EXPECT_EQ(p.get(2), text);
    EXPECT_FALSE(text->deleted());
}

TEST(YProsemirror, UpdateFragmentAttributeRules) {
    SharedDoc shared = collab::new_doc(5);
    round_trip(shared, J(R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"x"}]}]})"));
    crdt::XmlElement code(shared.fragment.get(0));
    EXPECT_TRUE(code.attributes().empty());  // a null attribute is never stored
    // Attributes missing from the node are removed; "ychange" is never written.
    shared.doc->transact([&](crdt::Transaction& txn) { code.set_attribute(txn, "stray", crdt::Any(1)); });
    // normalize_node is left out on purpose here: it drops undeclared attributes from known types,
    // so "ychange" would never reach update_fragment.
    shared.doc->transact([&](crdt::Transaction& txn) {
        yp::update_fragment(txn, shared.fragment,
                            J(R"({"type":"doc","content":[{"type":"codeBlock","attrs":{"language":"c","ychange":{"user":"u"}},"content":[{"type":"text","text":"x"}]}]})"));
    });
    // Exactly one attribute proves both rules at once: "stray" was removed and "ychange" was not
    // added.
    ASSERT_EQ(code.attributes().size(), 1u);
    EXPECT_EQ(code.attributes()[0].first, "language");
}

TEST(YProsemirror, EmptiedLoneTextIsKept) {
    SharedDoc shared = collab::new_doc(5);
    round_trip(shared, J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]}]})"));
    crdt::XmlElement p(shared.fragment.get(0));
    crdt::Type* text = p.get(0);
    EXPECT_EQ(round_trip(shared, J(R"({"type":"doc","content":[{"type":"paragraph"}]})")),
              J(R"({"type":"doc","content":[{"type":"paragraph"}]})"));
    // The paragraph still holds its text, now empty, although the JSON shows no content. Keeping
    // it means that typing again continues in the same shared text.
    ASSERT_EQ(p.length(), 1u);
    EXPECT_EQ(p.get(0), text);
    EXPECT_FALSE(text->deleted());
}

TEST(YProsemirror, BetterMatchingEndIsUpdatedInPlaceTieLeft) {
    struct Case {
        const char* after;
        size_t kept;  // which of the two old paragraphs survives
    };
    const Case cases[] = {
        // Neither old paragraph shares a child with the new one: a tie, the left one is kept.
        {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Z"}]}]})", 0},
        // The right one ends with the same hard break.
        {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Z"},{"type":"hardBreak"}]}]})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        SharedDoc shared = collab::new_doc(5);
        round_trip(shared, J(R"({"type":"doc","content":[
            {"type":"paragraph","content":[{"type":"text","text":"A"}]},
            {"type":"paragraph","content":[{"type":"text","text":"B"},{"type":"hardBreak"}]}]})"));
        const auto before = shared.fragment.children();
        // The rows can be compared with the result directly, without normalizing, since they
        // contain no attributes, marks or empty content.
        EXPECT_EQ(round_trip(shared, J(c.after)), J(c.after));
        const auto after = shared.fragment.children();
        ASSERT_EQ(after.size(), 1u);
        // One paragraph has to go and the other takes the new content. The pointer shows which one
        // was chosen, as the resulting JSON would be the same either way.
        EXPECT_EQ(after[0], before[c.kept]);
    }
}

TEST(SharedDoc, SetUpAndBytes) {
    // An id with all 64 bits set must come out as 2^53 - 1. Client ids stay within 53 bits, the
    // range in which a JavaScript number holds each integer exactly.
    SharedDoc shared = collab::new_doc(uint64_t(-1));
    EXPECT_EQ(shared.doc->client_id(), (uint64_t(1) << 53) - 1);
    EXPECT_EQ(collab::encode_state(shared), (crdt::Bytes{0x00, 0x00}));
    EXPECT_EQ(collab::state_vector(shared), (crdt::Bytes{0x00}));
    const std::string guid = shared.doc->guid();
    // The length is asserted first because fixed positions are read next. In a random UUID,
    // position 14 holds the version digit 4 and position 19 the variant, one of 8, 9, a or b.
    ASSERT_EQ(guid.size(), 36u);
    EXPECT_EQ(guid[14], '4');
    EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos);
    for (size_t i : {8, 13, 18, 23}) EXPECT_EQ(guid[i], '-');
    for (int i = 0; i < 50; ++i) EXPECT_LT(collab::draw_client_id(), uint64_t(1) << 53);

    // A malformed update is reported by the return value and must leave the document untouched,
    // which the state vector confirms.
    EXPECT_FALSE(collab::apply_update(shared, {0x05, 0xff, 0x13, 0x77}));
    EXPECT_EQ(collab::state_vector(shared), (crdt::Bytes{0x00}));

    SharedDoc other = collab::new_doc(9);
    round_trip(other, J(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]})"));
    const auto good = collab::encode_state(other);
    // One malformed update fails the whole merge, even with valid ones on both sides of it; there
    // is no partial result.
    EXPECT_FALSE(collab::merge_updates({good, {0x05, 0xff, 0x13}, good}));
    // Merging an update with itself must not double its content: the document that applies the
    // result reads the same as the source.
    const auto merged = collab::merge_updates({good, good});
    ASSERT_TRUE(merged);
    EXPECT_TRUE(collab::apply_update(shared, *merged));
    EXPECT_EQ(yp::fragment_to_json(shared.fragment), yp::fragment_to_json(other.fragment));
}

TEST(SharedDoc, DeterministicMeansAtMostOneMarkWithAtMostOneAttribute) {
    struct Case {
        const char* node;
        bool deterministic;
    };
    // The limits hold per node and the check goes down through content. A null attribute counts,
    // so href plus a null title is already two. A mark that is not an object counts as one mark
    // without attributes, and attributes that are not an object are not counted.
    const Case cases[] = {
        {R"("text")", true},
        {R"({"type":"text","marks":[]})", true},
        {R"({"type":"text","marks":[{"type":"link","attrs":{"href":"h"}}]})", true},
        {R"({"type":"text","marks":[{"type":"link","attrs":{"href":"h","title":null}}]})", false},
        {R"({"type":"text","marks":[{"type":"bold"},{"type":"italic"}]})", false},
        {R"({"type":"text","marks":["odd"]})", true},
        {R"({"type":"text","marks":[{"type":"x","attrs":[1,2]}]})", true},
        {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","marks":[{"type":"a"},{"type":"b"}]}]}]})", false},
        {R"({"type":"doc","marks":"x","content":{"type":"text"}})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(collab::is_deterministic(J(c.node)), c.deterministic) << c.node;
}

TEST(SharedDoc, SeedUsesClientZeroOnlyForDeterministicSchemaDocuments) {
    struct Case {
        const char* body;
        bool client_zero;
    };
    // Two differently marked texts pass because the limit applies to each text alone. A link with
    // just an href would count as deterministic as written, but normalizing adds target, rel,
    // class and title, and the row expects the document's own client to be used. "gallery" fails
    // for being outside the schema.
    const Case cases[] = {
        {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"}]},{"type":"text","text":"b","marks":[{"type":"code"}]}]}]})", true},
        {R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]})", true},
        {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"},{"type":"italic"}]}]}]})", false},
        {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"link","attrs":{"href":"h"}}]}]}]})", false},
        {R"({"type":"doc","content":[{"type":"gallery"}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        SharedDoc shared = collab::new_doc(77);
        const auto bytes = collab::seed_from_body(shared, J(c.body));
        const auto sv = crdt::decode_state_vector(*crdt::encode_state_vector_from_update(bytes));
        ASSERT_TRUE(sv);
        // A single entry means that one client wrote the whole seed, so the line below can judge
        // by the first key alone.
        ASSERT_EQ(sv->size(), 1u);
        EXPECT_EQ(sv->begin()->first == 0, c.client_zero);
        EXPECT_TRUE(schema::json_equal(yp::fragment_to_json(shared.fragment)["content"][0]["type"],
                                       J(c.body)["content"][0]["type"]));
        if (c.client_zero) {
            // A document with another client id has to produce the same bytes. Two sides that seed
            // the same body independently then hold identical content, and exchanging it does not
            // duplicate the text.
            SharedDoc again = collab::new_doc(78);
            EXPECT_EQ(collab::seed_from_body(again, J(c.body)), bytes);
        }
    }
}

}  // namespace

namespace deep {

// This has to be larger than yp::max_element_depth, or the reader would never cut and the last
// test would lose its subject.
constexpr size_t levels = 30000;

// `levels` quotes, one inside the other, around a paragraph "bottom"; sent as one update.
crdt::Bytes nested_quotes() {
    SharedDoc source = collab::new_doc(21);
    source.doc->transact([&](crdt::Transaction& txn) {
        crdt::XmlFragment parent = source.fragment;
        // Each pass steps into the element it just inserted, so the nesting is built by a loop and
        // not by recursion.
        for (size_t i = 0; i < levels; ++i) parent = parent.insert_element(txn, 0, "blockquote");
        parent.insert_element(txn, 0, "paragraph").insert_text(txn, 0).insert(txn, 0, "bottom");
    });
    return collab::encode_state(source);
}

// The quotes counted from the fragment down, and the text under the innermost one.
std::pair<size_t, std::string> walk_down(crdt::XmlFragment fragment) {
    // Walks the shared types directly, since fragment_to_json stops at its depth limit and could
    // not see the bottom. The loop avoids recursion, which at this depth could exhaust the stack.
    std::vector<crdt::Type*> kids = fragment.children();
    size_t quotes = 0;
    while (kids.size() == 1 && kids[0]->name() == "blockquote") {
        ++quotes;
        kids = crdt::XmlElement(kids[0]).children();
    }
    // An unexpected shape returns the count so far with an empty text, so a comparison with
    // "bottom" fails but still shows how deep the walk got.
    if (kids.size() != 1 || kids[0]->name() != "paragraph") return {quotes, {}};
    const auto inner = crdt::XmlElement(kids[0]).children();
    if (inner.size() != 1) return {quotes, {}};
    const auto delta = crdt::XmlText(inner[0]).to_delta();
    return {quotes, delta.size() == 1 && delta[0].text ? *delta[0].text : std::string()};
}

// Follows the first child only and counts the steps below the document node, so a document holding
// one empty paragraph gives 1.
size_t json_levels(const Json& doc) {
    size_t n = 0;
    const Json* node = &doc;
    while (node->contains("content") && !(*node)["content"].empty()) {
        node = &(*node)["content"][0];
        ++n;
    }
    return n;
}

}  // namespace deep

TEST(YProsemirror, DeeplyNestedFragmentIsReadCutAndKeptWhole) {
    SharedDoc shared = collab::new_doc(22);
    ASSERT_TRUE(collab::apply_update(shared, deep::nested_quotes()));

    bool cut = false;
    Json read = yp::fragment_to_json(shared.fragment, &cut);
    EXPECT_TRUE(cut);
    // The JSON ends exactly at the limit: the document node itself is not counted, and the last
    // element kept has no content.
    EXPECT_EQ(deep::json_levels(read), yp::max_element_depth);
    // Flattening for cursors must also cope with the full depth and still return something.
    EXPECT_FALSE(collab::cursors::flatten_fragment(shared.fragment).empty());

    // An edit above the cut writes only that edit: the levels left out stay as they were.
    read["content"].push_back(J(R"({"type":"paragraph","content":[{"type":"text","text":"after"}]})"));
    shared.doc->transact([&](crdt::Transaction& txn) {
        yp::update_fragment(txn, shared.fragment, schema::normalize_node(read));
    });
    auto kids = shared.fragment.children();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(yp::element_to_json(crdt::XmlElement(kids[1])), J(R"({"type":"paragraph","content":[{"type":"text","text":"after"}]})"));
    // Removing the added paragraph leaves the outermost quote as the only child, which walk_down
    // requires before it starts counting.
    shared.doc->transact([&](crdt::Transaction& txn) { shared.fragment.remove_range(txn, 1, 1); });
    EXPECT_EQ(deep::walk_down(shared.fragment), std::make_pair(deep::levels, std::string("bottom")));

    // Writing back what was read unchanged writes nothing.
    const auto sv = shared.doc->encode_state_vector();
    crdt::Bytes written;
    // The observer writes into a local by reference, so it is unregistered below, before the
    // buffer goes out of scope.
    const int observer = shared.doc->observe_after_transaction([&written](const crdt::Transaction& txn) {
        written = txn.encode_update();
    });
    shared.doc->transact([&](crdt::Transaction& txn) {
        yp::update_fragment(txn, shared.fragment, schema::normalize_node(yp::fragment_to_json(shared.fragment)));
    });
    shared.doc->unobserve(observer);
    // Both outcomes mean that nothing was written: the buffer stays empty if the observer is not
    // called, and holds the two-byte empty update if it is.
    EXPECT_TRUE(written.empty() || written == (crdt::Bytes{0x00, 0x00})) << written.size();
    EXPECT_EQ(shared.doc->encode_state_vector(), sv);

    SharedDoc shallow = collab::new_doc(23);
    round_trip(shallow, J(R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph"}]}]})"));
    // The flag starts as true to prove that the reader sets it to false for a complete read and
    // does not merely leave it alone.
    cut = true;
    yp::fragment_to_json(shallow.fragment, &cut);
    EXPECT_FALSE(cut);
}
