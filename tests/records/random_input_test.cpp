// Deterministic random inputs through the record reader and the date-time parser, with the same
// properties as the libFuzzer targets (tests/records/fuzz).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "records/fuzz/checks.h"

namespace {

// Makes one to four random edits: replace, insert or erase bytes, cut the end, or copy a piece of
// the text to another place. The alphabet holds JSON punctuation and bytes that can break UTF-8.
// Editing stops once the text is empty, because a position is taken modulo its size; the result
// may therefore be empty.
std::string mutate(std::string text, std::mt19937& random) {
    static const std::string alphabet = "{}[]\",:0123456789-+.eEtrufalsn \\u\xff\xc3\xa9x";
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = random() % text.size();
        switch (random() % 5) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 2: text.erase(at, 1 + random() % 8); break;
        case 3: text.resize(at); break;  // a cut body
        case 4: text.insert(at, text.substr(random() % text.size(), random() % 40)); break;
        }
    }
    return text;
}

TEST(RandomInput, MutatedPagesNeverBreakTheReader) {
    // A fixed seed makes the generator give the same numbers on each run, so a failing body can be
    // met again.
    std::mt19937 random(20240501);
    const std::string page = records_test::make_board_page(3, 11);
    int read = 0;
    int refused = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string body = mutate(page, random);
        const std::string problem = records_test::check_body(body);
        ASSERT_EQ(problem, "") << body;
        (sdk::decode<records_test::LikeColumnPage>(sdk::JsonDocument::parse(body)) ? read : refused)++;
    }
    // Both outcomes are exercised, so the properties were checked on records that read.
    EXPECT_GT(read, 50);
    // Guards the other side: if no mutation were refused, the failure half of the properties would
    // go untested.
    EXPECT_GT(refused, 50);
}

// Joins whole JSON tokens instead of single bytes, which reaches nested shapes and known member
// names more often than random characters would.
TEST(RandomInput, RandomBytesNeverBreakTheReader) {
    std::mt19937 random(7);
    static const std::string pieces[] = {"{", "}", "[", "]", ",", ":", "\"id\"", "\"count\"", "\"status\"", "\"tasks\"",
                                         "null", "true", "1", "-0", "1.5e3", "18446744073709551616", "\"s\"",
                                         "\"running\"", "\"2024-01-01T00:00:00Z\"", " ", "\xff", "\"\\u00e9\""};
    for (int round = 0; round < 4000; ++round) {
        std::string body;
        // Gives 0 to 29 pieces, so the empty body is among the inputs.
        const int n = static_cast<int>(random() % 30);
        for (int i = 0; i < n; ++i) body += pieces[random() % std::size(pieces)];
        ASSERT_EQ(records_test::check_body(body), "") << body;
    }
}

TEST(RandomInput, DeepNestingIsRefusedWithoutCrashing) {
    // The depths lie on both sides of the parser's limit of 127 and far beyond it. A refused body
    // still has to satisfy the checks, since it reads as a null document.
    for (int depth : {126, 127, 128, 5000, 100000}) {
        std::string body = std::string(depth, '[') + std::string(depth, ']');
        EXPECT_EQ(records_test::check_body(body), "") << depth;
        std::string objects;
        for (int i = 0; i < depth; ++i) objects += "{\"tasks\":";
        // The innermost empty array adds a level, so a depth of 127 makes 128 levels here.
        objects += "[]" + std::string(depth, '}');
        EXPECT_EQ(records_test::check_body(objects), "") << depth;
    }
}

TEST(RandomInput, RandomDateTimesParseOrRefuse) {
    std::mt19937 random(3339);
    static const std::string alphabet = "0123456789-:TtZz+ .Uuc\t";
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = "2024-05-01T10:00:00.5+03:00";
        // Either a mutation of a valid text or digits and separators at random.
        if (random() % 2) {
            text = mutate(text, random);
        } else {
            text.clear();
            // Draws a length from 0 to 31 once and counts it down.
            for (int i = static_cast<int>(random() % 32); i > 0; --i) text += alphabet[random() % alphabet.size()];
        }
        ASSERT_EQ(records_test::check_instant(text), "") << text;
        parsed += sdk::Instant::parse(text).has_value();
    }
    // Without this floor the test could pass with each text refused and the round trip never
    // tried.
    EXPECT_GT(parsed, 100);
}

}  // namespace
