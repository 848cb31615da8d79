// Binary encoding, values, text editing semantics and transactions of the shared document.

#include <gtest/gtest.h>

#include <cmath>

#include "crdt/doc.h"

using namespace crdt;

namespace {

Bytes encode_any(const Any& a) {
    Encoder e;
    a.encode(e);
    return e.take();
}

TEST(Encoding, VariableLengthIntegers) {
    struct Case {
        std::uint64_t value;
        Bytes bytes;
    };
    // Seven bits go into each byte, lowest first, and the top bit says that more follow. 300 is 2
    // * 128 + 44, so it becomes 44 with the top bit set, 0xac, then 0x02. The last case is the
    // largest accepted value: 7 * 7 + 4 = 53 bits.
    for (const auto& c : std::vector<Case>{{0, {0x00}},
                                           {127, {0x7f}},
                                           {128, {0x80, 0x01}},
                                           {300, {0xac, 0x02}},
                                           {max_safe_integer, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x0f}}}) {
        Encoder e;
        e.write_var_uint(c.value);
        EXPECT_EQ(e.bytes(), c.bytes) << c.value;
        Decoder d(c.bytes);
        EXPECT_EQ(d.read_var_uint(), c.value);
        EXPECT_FALSE(d.has_content());
    }
    // Beyond 53 bits, and a continuation that never ends, are refused.
    Bytes too_big{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x1f};
    // The last byte now gives five bits instead of four, 54 in all.
    Decoder big(too_big);
    EXPECT_THROW(big.read_var_uint(), DecodeError);
    Bytes endless(12, 0xff);
    Decoder d(endless);
    EXPECT_THROW(d.read_var_uint(), DecodeError);
}

TEST(Encoding, AnyValuesAsThePeerWritesThem) {
    struct Case {
        const char* name;
        Any value;
        Bytes bytes;
    };
    // A number takes the first form that holds it: a variable-length integer, then float32 if
    // nothing is lost, then float64. 1.5 fits float32 exactly, 0.1 does not. In the integer form
    // the first byte has six value bits and 0x40 for the sign, so -1 is 0x41 and 64 already needs
    // a second byte.
    std::vector<Case> cases{
        {"undefined", Any(Any::Undefined{}), {127}},
        {"null", Any(nullptr), {126}},
        {"zero", Any(0), {125, 0x00}},
        {"minus one", Any(-1), {125, 0x41}},
        {"64", Any(64), {125, 0x80, 0x01}},
        {"integral float is an integer", Any(2.0), {125, 0x02}},
        {"negative zero keeps its sign", Any(-0.0), {125, 0x40}},
        {"2^31 goes as float32", Any(std::int64_t(2147483648LL)), {124, 0x4f, 0x00, 0x00, 0x00}},
        {"1.5 as float32", Any(1.5), {124, 0x3f, 0xc0, 0x00, 0x00}},
        {"0.1 as float64", Any(0.1), {123, 0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a}},
        {"true", Any(true), {120}},
        {"false", Any(false), {121}},
        {"string", Any("a\xc3\xa9"), {119, 3, 'a', 0xc3, 0xa9}},
        {"bytes", Any(Bytes{1, 2}), {116, 2, 1, 2}},
        {"array", Any(Any::Array{Any(1), Any("x")}), {117, 2, 125, 1, 119, 1, 'x'}},
        {"index keys first", Any(Any::Map{{"b", Any(1)}, {"1", Any(2)}}), {118, 2, 1, '1', 125, 2, 1, 'b', 125, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_any(c.value), c.bytes) << c.name;
        Decoder d(c.bytes);
        // Round trips compare bytes instead of values, because a type may change on the way: 2.0
        // is written as an integer.
        Any back = Any::decode(d);
        EXPECT_EQ(encode_any(back), c.bytes) << c.name << " after a round trip";
    }
    Bytes neg_zero{125, 0x40};
    Decoder d(neg_zero);
    Any z = Any::decode(d);
    // An integer has no negative zero, so the decoder must return a float for these bytes although
    // they use the integer tag.
    ASSERT_TRUE(z.is_float());
    EXPECT_TRUE(std::signbit(z.as_float()));
}

TEST(Encoding, JsonLikeTheJavaScriptSerialiser) {
    struct Case {
        Any value;
        const char* json;
    };
    // JavaScript switches to an exponent from 1e21 upwards and below 1e-6, and the first four
    // values sit on either side of those limits. Undefined drops a key from an object but becomes
    // null in an array, where the positions must stay.
    for (const auto& c : std::vector<Case>{{Any(1e21), "1e+21"},
                                           {Any(123456789012345680000.0), "123456789012345680000"},
                                           {Any(0.000001), "0.000001"},
                                           {Any(1e-7), "1e-7"},
                                           {Any(-1.25), "-1.25"},
                                           {Any(-0.0), "0"},
                                           {Any(NAN), "null"},
                                           {Any("q\"\\\n\x01"), "\"q\\\"\\\\\\n\\u0001\""},
                                           {Any(Any::Map{{"a", Any(Any::Undefined{})}, {"b", Any(nullptr)}}), "{\"b\":null}"},
                                           {Any(Any::Array{Any(Any::Undefined{})}), "[null]"}}) {
        EXPECT_EQ(c.value.to_json(), c.json);
    }
    // Three rules in one: the repeated "z" keeps its last value, the index key "2" moves ahead of
    // it, and the escaped surrogate pair becomes one four-byte UTF-8 character.
    auto parsed = Any::from_json(R"({"z":1,"2":[true,null,1.5,"\ud83d\ude00"],"z":3})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->to_json(), "{\"2\":[true,null,1.5,\"\xf0\x9f\x98\x80\"],\"z\":3}");
    // Includes a trailing comma, a leading zero, a raw control character and a second value after
    // the first, which a lenient parser would let through.
    for (const char* bad : {"", "{", "[1,]", "01", "\"\x01\"", "nul", "{\"a\" 1}", "1 2"})
        EXPECT_FALSE(Any::from_json(bad)) << bad;
    // 100000 open brackets would overflow the stack in a parser that recurses without a limit;
    // here they must give an ordinary error.
    std::string deep(100000, '[');
    EXPECT_FALSE(Any::from_json(deep));
}

TEST(Doc, EmptyDocumentEncodings) {
    Doc doc(DocOptions{.client_id = 5});
    // Two zero counts. Input with no bytes at all is refused, but this smallest update is accepted
    // and leaves the document empty.
    EXPECT_EQ(doc.encode_state_as_update(), (Bytes{0x00, 0x00}));
    EXPECT_EQ(doc.encode_state_vector(), (Bytes{0x00}));
    ASSERT_TRUE(doc.apply_update(Bytes{0x00, 0x00}));
    EXPECT_EQ(doc.encode_state_vector(), (Bytes{0x00}));
}

TEST(Doc, ClientIdsAndGuids) {
    for (int i = 0; i < 100; ++i) {
        Doc doc;
        EXPECT_LE(doc.client_id(), max_safe_integer);
        const auto& g = doc.guid();
        // Checks the layout of a random (version 4) UUID: 36 characters, the version digit at
        // index 14 and the variant, one of 8, 9, a or b, at index 19.
        ASSERT_EQ(g.size(), 36u);
        EXPECT_EQ(g[14], '4');
        EXPECT_NE(std::string("89ab").find(g[19]), std::string::npos) << g;
        EXPECT_EQ(g[8], '-');
        EXPECT_EQ(g[23], '-');
    }
    EXPECT_NE(Doc().client_id(), Doc().client_id());
    // An id that is too large is reduced instead of refused: the 2^60 part is dropped and 7
    // remains.
    EXPECT_EQ(Doc(DocOptions{.client_id = (1ull << 60) + 7}).client_id(), 7u);
}

TEST(Text, OffsetsCountUtf16AndNeverSplitAPair) {
    Doc doc(DocOptions{.client_id = 1});
    auto text = doc.get_text("t");
    // The emoji counts as two units, so the length is 1 + 2 + 1 = 4. The literal is split because
    // "b" would otherwise be read as a hex digit.
    text.insert(0, "a\xf0\x9f\x98\x80" "b");  // a, U+1F600, b
    EXPECT_EQ(text.length(), 4u);
    text.insert(2, "X");  // inside the pair: lands before it
    EXPECT_EQ(text.to_string(), "aX\xf0\x9f\x98\x80" "b");
    text.remove_range(3, 1);  // second half of the pair: the whole character goes
    EXPECT_EQ(text.to_string(), "aXb");
    text.insert(3, "\xf0\x9f\x98\x83");
    text.remove_range(2, 2);  // b and the first half: the pair goes whole
    EXPECT_EQ(text.to_string(), "aX");
    EXPECT_EQ(text.length(), 2u);
}

Attributes bold{{"bold", Any(true)}};

std::string delta_string(const Text& t) {
    std::string out;
    for (const auto& d : t.to_delta()) {
        // Formats each piece as [content key=value], with embeds as JSON and nested types as
        // <type>. Neighbouring brackets show where formatting or content splits the text.
        out += "[" + (d.text ? *d.text : d.embed ? d.embed->to_json() : std::string("<type>"));
        for (const auto& [k, v] : d.attributes) out += " " + k + "=" + v.to_json();
        out += "]";
    }
    return out;
}

TEST(Text, FormattingAndDelta) {
    struct Case {
        const char* name;
        std::function<void(Transaction&, Text&)> edit;
        const char* delta;
    };
    std::vector<Case> cases{
        {"format a range", [](Transaction& t, Text& x) { x.insert(t, 0, "hello world"); x.format(t, 0, 5, bold); },
         "[hello bold=true][ world]"},
        {"insert inherits formatting", [](Transaction& t, Text& x) {
             // No attributes argument follows for X, so it takes on bold from the text around it;
             // the next case passes an empty list and X stays plain.
             x.insert(t, 0, "ab", bold);
             x.insert(t, 1, "X");
         }, "[aXb bold=true]"},
        {"explicit attributes override", [](Transaction& t, Text& x) {
             x.insert(t, 0, "ab", bold);
             x.insert(t, 1, "X", Attributes{});
         }, "[a bold=true][X][b bold=true]"},
        {"null removes", [](Transaction& t, Text& x) {
             x.insert(t, 0, "abcd", bold);
             x.format(t, 1, 2, Attributes{{"bold", Any(nullptr)}});
         }, "[a bold=true][bc][d bold=true]"},
        {"embed splits text", [](Transaction& t, Text& x) {
             x.insert(t, 0, "ab");
             x.insert_embed(t, 1, Any(Any::Map{{"img", Any("x")}}));
         }, "[a][{\"img\":\"x\"}][b]"},
        {"delete across formatting keeps the rest", [](Transaction& t, Text& x) {
             x.insert(t, 0, "abc");
             x.format(t, 1, 1, bold);
             // The removal takes plain a and bold b; c must not pick up the formatting that ended
             // before it.
             x.remove_range(t, 0, 2);
         }, "[c]"},
        {"retains with a base of nulls", [](Transaction& t, Text& x) {
             x.insert(t, 0, "abcd", Attributes{{"italic", Any(true)}});
             // Null clears an attribute, so listing a key as null first makes the delta state the
             // full formatting: italic goes from all four characters and only the first two turn
             // bold.
             x.apply_delta(t, {DeltaOp{DeltaOp::Retain, "", std::nullopt, 2, {{"italic", Any(nullptr)}, {"bold", Any(true)}}},
                               DeltaOp{DeltaOp::Retain, "", std::nullopt, 2, {{"italic", Any(nullptr)}}}});
         }, "[ab bold=true][cd]"},
        {"delta insert and delete", [](Transaction& t, Text& x) {
             x.insert(t, 0, "abcdef");
             // Offsets move through the old text: keep a, drop bc, insert XY in front of def.
             x.apply_delta(t, {DeltaOp{DeltaOp::Retain, "", std::nullopt, 1, {}}, DeltaOp{DeltaOp::Delete, "", std::nullopt, 2, {}},
                               DeltaOp{DeltaOp::Insert, "XY", std::nullopt, 0, bold}});
         }, "[a][XY bold=true][def]"},
    };
    for (auto& c : cases) {
        Doc doc(DocOptions{.client_id = 3});
        auto text = doc.get_text("t");
        doc.transact([&](Transaction& txn) { c.edit(txn, text); });
        EXPECT_EQ(delta_string(text), c.delta) << c.name;
        // The same content after a round trip through the update format.
        Doc copy(DocOptions{.client_id = 4});
        ASSERT_TRUE(copy.apply_update(doc.encode_state_as_update()));
        EXPECT_EQ(delta_string(copy.get_text("t")), c.delta) << c.name;
    }
}

TEST(Transaction, ObserversHearChangedTypesAndOrigin) {
    Doc a(DocOptions{.client_id = 1});
    Doc b(DocOptions{.client_id = 2});
    std::vector<std::tuple<bool, std::string, std::set<Type*>>> seen;
    b.observe_after_transaction([&](const Transaction& txn) {
        std::set<Type*> types;
        for (const auto& [t, keys] : txn.changed()) types.insert(t);
        seen.emplace_back(txn.local(), txn.origin(), types);
    });
    auto frag = a.get_xml_fragment("default");
    XmlText inner;
    a.transact([&](Transaction& txn) {
        auto p = frag.insert_element(txn, 0, "paragraph");
        inner = p.insert_text(txn, 0);
        inner.insert(txn, 0, "hi");
    });
    ASSERT_TRUE(b.apply_update(a.encode_state_as_update(), "peer"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(std::get<0>(seen[0]));
    EXPECT_EQ(std::get<1>(seen[0]), "peer");
    // Only the root changed: the element and its text are new in this transaction.
    EXPECT_EQ(std::get<2>(seen[0]), std::set<Type*>{b.get_xml_fragment("default").raw()});

    // Taken before the next edit, so the update below carries just the "!" that b lacks. The text
    // already exists there, so this time it is the text and not the root that counts as changed.
    Bytes sv = b.encode_state_vector();
    a.transact([&](Transaction& txn) { inner.insert(txn, 2, "!"); });
    ASSERT_TRUE(b.apply_update(a.encode_state_as_update(sv)));
    ASSERT_EQ(seen.size(), 2u);
    Type* b_text = XmlFragment(XmlFragment(b.get_xml_fragment("default")).get(0)).get(0);
    EXPECT_EQ(std::get<2>(seen[1]), std::set<Type*>{b_text});

    b.transact([&](Transaction& txn) { Text(b_text).insert(txn, 0, ">"); }, "editor");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(std::get<0>(seen[2]));
    EXPECT_EQ(std::get<1>(seen[2]), "editor");
    EXPECT_EQ(Text(b_text).to_string(), ">hi!");

    // Applying an update twice changes nothing and tells nobody.
    ASSERT_TRUE(b.apply_update(a.encode_state_as_update()));
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Xml, ElementsAttributesAndSerialisation) {
    Doc doc(DocOptions{.client_id = 9});
    auto frag = doc.get_xml_fragment("default");
    doc.transact([&](Transaction& txn) {
        auto h = frag.insert_element(txn, 0, "heading");
        h.set_attribute(txn, "level", Any(2));
        h.set_attribute(txn, "id", Any("x"));
        h.insert_text(txn, 0).insert(txn, 0, "Title", bold);
        auto p = frag.insert_element(txn, 1, "paragraph");
        p.insert_text(txn, 0).insert(txn, 0, "body");
    });
    doc.transact([&](Transaction& txn) {
        XmlElement h(frag.get(0));
        h.set_attribute(txn, "level", Any(3));
        h.remove_attribute(txn, "id");
    });
    XmlElement h(frag.get(0));
    EXPECT_EQ(h.tag(), "heading");
    ASSERT_TRUE(h.get_attribute("level"));
    EXPECT_EQ(h.get_attribute("level")->any, Any(3));
    EXPECT_FALSE(h.get_attribute("id"));
    EXPECT_EQ(h.attributes().size(), 1u);
    EXPECT_EQ(frag.to_string(), "<heading level=\"3\"><bold>Title</bold></heading><paragraph>body</paragraph>");
    // Taken while the heading is still in place; after the removal this text can no longer be
    // reached through the fragment.
    XmlText title(h.children().at(0));
    doc.transact([&](Transaction& txn) { frag.remove_range(txn, 0, 1); });
    EXPECT_EQ(frag.length(), 1u);
    EXPECT_EQ(frag.to_string(), "<paragraph>body</paragraph>");
    // Handles to collected content stay safe to ask.
    EXPECT_TRUE(title.raw()->deleted());
    EXPECT_EQ(title.length(), 0u);
    EXPECT_EQ(title.to_string(), "");
    EXPECT_TRUE(h.children().empty());
}

TEST(MapAndArray, ValuesAndOverwrites) {
    Doc doc(DocOptions{.client_id = 2});
    auto map = doc.get_map("m");
    auto arr = doc.get_array("a");
    doc.transact([&](Transaction& txn) {
        map.set(txn, "k", Any(1));
        map.set(txn, "k", Any("two"));
        map.set(txn, "bin", Any(Bytes{1, 2, 3}));
        map.set(txn, "gone", Any(true));
        map.remove(txn, "gone");
        // The array goes from 1, 2, 3 to 1, x, 2, 3, and removing two from index 2 leaves 1, x.
        arr.insert(txn, 0, {Any(1), Any(2), Any(3)});
        arr.insert(txn, 1, {Any("x")});
        arr.remove_range(txn, 2, 2);
        Text(map.set_type(txn, "nested", TypeRef::Text)).insert(txn, 0, "deep");
    });
    EXPECT_EQ(map.get("k")->any, Any("two"));
    EXPECT_EQ(map.get("bin")->any, Any(Bytes{1, 2, 3}));
    EXPECT_FALSE(map.get("gone"));
    // k, bin and nested: overwriting k adds no entry, and the removed key is not counted.
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(Text(map.get("nested")->type).to_string(), "deep");
    auto values = arr.values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].any, Any(1));
    EXPECT_EQ(values[1].any, Any("x"));
    Doc copy(DocOptions{.client_id = 3});
    ASSERT_TRUE(copy.apply_update(doc.encode_state_as_update()));
    // Equal bytes show that overwritten and removed entries are encoded alike after a reload,
    // which the visible values would not tell.
    EXPECT_EQ(copy.encode_state_as_update(), doc.encode_state_as_update());
    EXPECT_EQ(type_to_json(copy.get_map("m").raw()), type_to_json(map.raw()));
}

}  // namespace
