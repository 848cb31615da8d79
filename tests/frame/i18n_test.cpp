/*
 * Covers translation from the packed tables up to the texts shown: packing and unpacking, the
 * fallback between locales, placeholders, plural categories and the built-in English and Russian
 * tables. Lookup rules are tested on a small hand-made store, so they don't depend on the real
 * wording. Further tests scan the program's sources for the keys they use and run the pack_locales
 * tool on broken input. The current locale is shared by the whole process, so the test that
 * changes it ends by setting English again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "i18n.h"
#include "i18n_pack.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

i18n::Store fixture_store() {
    i18n::Store store;
    store.add("en", {{"common.cancel", "Cancel"},
                     {"only.english", "English only"},
                     {"projects.tasks.one", "%{n} task"},
                     {"projects.tasks.few", "%{n} tasks"},
                     {"projects.tasks.many", "%{n} tasks"},
                     {"projects.tasks.other", "%{n} tasks"},
                     {"board.relatives_above.one", "%{n} more above"},
                     {"board.relatives_above.few", "%{n} more above"},
                     {"board.relatives_above.other", "%{n} more above"}});
    store.add("ru", {{"common.cancel", "Отмена"},
                     {"projects.tasks.one", "%{n} задача"},
                     {"projects.tasks.few", "%{n} задачи"},
                     {"projects.tasks.many", "%{n} задач"},
                     {"projects.tasks.other", "%{n} задач"},
                     {"board.relatives_above.one", "ещё %{n} выше"},
                     {"board.relatives_above.few", "ещё %{n} выше (few)"},
                     {"board.relatives_above.other", "ещё %{n} выше (other)"}});
    store.add("de-x", {{"common.cancel", "Abbrechen (de-x)"}});
    return store;
}

// Gives an empty text when the file cannot be opened, so a generator run that left no output fails
// on the content check.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

TEST(I18nPack, RoundTripsKeysAndValuesHoldingSeparators) {
    const std::map<std::string, std::string> entries = {
        {"a;b", "x,y"}, {"multi", "line one\nline two"}, {"ru", "Задачи"}, {"z", ""}};
    // The table starts with the number of entries. Each entry then gives the lengths of its key
    // and value, followed by both texts without a separator. The first entry is 3,3; and then
    // a;bx,y, so semicolons and commas inside the texts need no escaping.
    const std::string packed = i18n::pack_table(entries);
    EXPECT_EQ(packed.substr(0, 8), "4;3,3;a;");
    const auto back = i18n::unpack_table(packed);
    ASSERT_TRUE(back.has_value());
    // Counted before the copy into a map, because the map would silently drop a repeated key.
    ASSERT_EQ(back->size(), 4u);
    std::map<std::string, std::string> again;
    for (const auto& [k, v] : *back) again.emplace(k, v);
    EXPECT_EQ(again, entries);
}

TEST(I18nPack, RefusesMalformedTables) {
    // Among these, "1;3,1;ab" promises four bytes where two follow, "1;1,1;abc" leaves one byte
    // over, "2;1,1;ab" lacks its second entry, "1;1;1;ab" has a semicolon in place of the comma,
    // and the last has a negative length.
    for (const char* bad : {"", "x;", "1;", "1;3,1;ab", "1;1,1;abc", "2;1,1;ab", "1;1;1;ab", "1;-1,1;ab"}) {
        EXPECT_FALSE(i18n::unpack_table(bad).has_value()) << bad;
    }
}

TEST(I18nLookup, FallsBackAlongTheChainThenToEnglish) {
    const auto store = fixture_store();
    // There is no ru-RU table, so the region is cut off and the text comes from ru. The next key
    // is missing there too and comes from English.
    EXPECT_EQ(store.translate("ru-RU", "common.cancel"), "Отмена");
    EXPECT_EQ(store.translate("ru-RU", "only.english"), "English only");
    EXPECT_EQ(store.translate("de", "common.cancel"), "Cancel");
    // de-x-y is cut to de-x, and the trailing -x is dropped at once: de-x itself is skipped.
    EXPECT_EQ(store.translate("de-x-y", "common.cancel"), "Cancel");
    EXPECT_EQ(store.translate("de-x", "common.cancel"), "Abbrechen (de-x)");
    EXPECT_EQ(store.translate("", "common.cancel"), "Cancel");
    // A key found in no table is returned itself, so a missing text stays visible. try_translate
    // reports the same case as no value.
    EXPECT_EQ(store.translate("ru", "board.column_new"), "board.column_new");
    EXPECT_FALSE(store.try_translate("ru", "board.column_new").has_value());
    // Cutting the last part gives a-x-x, and then every trailing -x goes too, leaving a.
    EXPECT_EQ(i18n::parent_locale("a-x-x-b"), "a");
    EXPECT_FALSE(i18n::parent_locale("ru").has_value());
}

TEST(I18nPlaceholders, FillsOnlyGivenNamesAndDoesNotRescan) {
    // A name without a value keeps its placeholder, so the gap can be seen in the result.
    EXPECT_EQ(i18n::fill_placeholders("%{names} and %{count} more", {{"names", "Ann"}}),
              "Ann and %{count} more");
    // The value put in for a looks like a placeholder but is left alone. Only the second %{b} of
    // the pattern becomes x, which gives %{b}x.
    EXPECT_EQ(i18n::fill_placeholders("%{a}%{b}", {{"a", "%{b}"}, {"b", "x"}}), "%{b}x");
    // A lone percent sign and an unclosed %{ are ordinary text.
    EXPECT_EQ(i18n::fill_placeholders("100% sure %{", {{"a", "x"}}), "100% sure %{");
}

// One count with the category expected for it; the locale and number are printed on failure.
struct PluralCase {
    const char* locale;
    std::int64_t n;
    const char* category;
};

class I18nPlural : public testing::TestWithParam<PluralCase> {};

TEST_P(I18nPlural, ChoosesTheCategory) {
    const auto& c = GetParam();
    EXPECT_EQ(i18n::plural_category(c.locale, c.n), c.category) << c.locale << " " << c.n;
}

// In Russian the last digits decide: 1 gives "one" except in 11, and 2 to 4 give "few" except in
// 12 to 14. So 21 and 101 are "one", while 111 ends in 11 and is "many". The sign is ignored.
// INT64_MIN has no positive counterpart in 64 bits, yet has to work: it ends in 808 and is "many".
// German 21 is "other", so the rule for endings is not applied there.
INSTANTIATE_TEST_SUITE_P(
    Table, I18nPlural,
    testing::Values(PluralCase{"ru", 1, "one"}, PluralCase{"ru", 21, "one"}, PluralCase{"ru", 101, "one"},
                    PluralCase{"ru", -1, "one"}, PluralCase{"ru", 2, "few"}, PluralCase{"ru", 4, "few"},
                    PluralCase{"ru", 22, "few"}, PluralCase{"ru-RU", 3, "few"}, PluralCase{"ru", 0, "many"},
                    PluralCase{"ru", 5, "many"}, PluralCase{"ru", 11, "many"}, PluralCase{"ru", 12, "many"},
                    PluralCase{"ru", 14, "many"}, PluralCase{"ru", 25, "many"}, PluralCase{"ru", 111, "many"},
                    PluralCase{"ru", INT64_MIN, "many"}, PluralCase{"en", 1, "one"},
                    PluralCase{"en", -1, "one"}, PluralCase{"en", 0, "other"}, PluralCase{"en", 2, "other"},
                    PluralCase{"de", 21, "other"}));

TEST(I18nPluralText, FillsNAndFallsBackToOther) {
    const auto store = fixture_store();
    // 21 falls in "one", so projects.tasks.one is looked up and its %{n} is filled with the
    // number.
    EXPECT_EQ(store.translate_plural("ru", "projects.tasks", 21), "21 задача");
    EXPECT_EQ(store.translate_plural("ru", "projects.tasks", 3), "3 задачи");
    EXPECT_EQ(store.translate_plural("ru", "projects.tasks", 5), "5 задач");
    // The category ignores the sign, but the text keeps it.
    EXPECT_EQ(store.translate_plural("ru", "projects.tasks", -1), "-1 задача");
    EXPECT_EQ(store.translate_plural("en", "projects.tasks", 1), "1 task");
    EXPECT_EQ(store.translate_plural("en", "projects.tasks", 0), "0 tasks");
    // The family has no .many: Russian "many" counts take .other.
    EXPECT_EQ(store.translate_plural("ru", "board.relatives_above", 5), "ещё 5 выше (other)");
    EXPECT_EQ(store.translate_plural("ru", "board.relatives_above", 2), "ещё 2 выше (few)");
    // With neither the category nor .other present, the .other key itself is returned.
    EXPECT_EQ(store.translate_plural("ru", "missing.family", 5), "missing.family.other");
}

TEST(I18nBuiltIn, TablesAreWellFormedSortedAndHoldTheSameKeys) {
    for (const char* locale : {"en", "ru"}) {
        const auto entries = i18n::unpack_table(i18n::packed_table(locale));
        ASSERT_TRUE(entries.has_value()) << locale;
        for (std::size_t i = 1; i < entries->size(); ++i) {
            // Strictly less also rules out duplicate keys, which a mere sorted check would let
            // through.
            EXPECT_LT((*entries)[i - 1].first, (*entries)[i].first) << locale;
        }
    }
    auto en = i18n::store().keys("en");
    auto ru = i18n::store().keys("ru");
    // Sorted first so that the comparison tests which keys exist, whatever order keys() gives them
    // in.
    std::sort(en.begin(), en.end());
    std::sort(ru.begin(), ru.end());
    EXPECT_EQ(en, ru);
    EXPECT_EQ(i18n::store().translate("en", "auth.title"), "Tasks for people\nand AI agents");
    EXPECT_EQ(i18n::store().translate("ru", "auth.title"), "Задачи для людей\nи AI-агентов");
}

TEST(I18nBuiltIn, CurrentLocaleDrivesTheLookups) {
    i18n::set_current_locale("ru");
    EXPECT_EQ(i18n::current_locale(), "ru");
    EXPECT_EQ(i18n::translate("common.cancel"), "Отмена");
    EXPECT_EQ(i18n::translate_with("auth.waiting", {{"code", "AB-12"}}), "Подтвердите вход в браузере. Код: AB-12");
    i18n::set_current_locale("");
    // An empty locale finds its text in English.
    EXPECT_EQ(i18n::translate("common.cancel"), "Cancel");
    i18n::set_current_locale("en");
}

// Every key that the code looks up with a literal exists in both tables: the translations, and
// the keys that notices and toasts translate when they show.
TEST(I18nBuiltIn, EveryKeyTheCodeUsesExists) {
    const fs::path root = test_support::source_dir().toStdString();
    // Four groups tell the lookups apart: 1 holds keys passed to the translate functions, notices
    // and toasts, 2 a family given to translate_plural, 3 a key in I18n.texts and 4 a family in
    // I18n.plurals. For try_translate and view_notice::show the first argument is skipped up to
    // its comma. A new lookup function has to be added here, or its keys go unchecked.
    const std::regex call(
        R"re((?:translate|translate_with|try_translate\s*\([^,()]*,|view_notice::show\s*\([^,()]*,|Toast::text|Toast::field_message)\s*\(?\s*"([^"]+)"|translate_plural\s*\(\s*"([^"]+)"|I18n\s*\.\s*texts\s*\[\s*"([^"]+)"|I18n\s*\.\s*plurals\s*\[\s*"([^"]+)")re");
    // Families are kept apart because they lack the category ending that the tables carry.
    std::set<std::string> keys, families;
    int files = 0;
    for (const char* top : {"src", "kit", "sdk"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& item : fs::recursive_directory_iterator(root / top)) {
            const auto ext = item.path().extension();
            if (!item.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".qml")) continue;
            ++files;
            // Comment lines hold examples, not lookups.
            std::string text;
            std::istringstream lines(read(item.path()));
            for (std::string line; std::getline(lines, line);) {
                const auto first = line.find_first_not_of(" \t");
                // Skips lines whose first visible characters are // or *. A comment after code on
                // the same line is still searched.
                if (first != std::string::npos && (line.compare(first, 2, "//") == 0 || line[first] == '*')) continue;
                // The lines are joined again before the search, because a call may be split over
                // two lines and \s also matches the newline.
                text += line;
                text += '\n';
            }
            for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
                // Each match fills one of the four groups. The others must be skipped, or an empty
                // key would enter the set.
                if ((*it)[1].matched) keys.insert((*it)[1]);
                if ((*it)[3].matched) keys.insert((*it)[3]);
                if ((*it)[2].matched) families.insert((*it)[2]);
                if ((*it)[4].matched) families.insert((*it)[4]);
            }
        }
    }
    // With no files the key set would be empty and the loop below would pass without checking
    // anything.
    ASSERT_GT(files, 0) << "no sources found under " << root;
    // .other is the form that plural lookup falls back to, so it is the one required of each
    // family.
    for (const auto& family : families) keys.insert(family + ".other");
    for (const auto& key : keys) {
        for (const char* locale : {"en", "ru"}) {
            // Looks in each table directly. translate would hide a missing Russian text by falling
            // back to English.
            const auto entries = i18n::unpack_table(i18n::packed_table(locale));
            ASSERT_TRUE(entries.has_value());
            // A literal ending in "." is the start of keys made at run time: some key must begin so.
            const bool prefix = key.back() == '.';
            const bool found = std::any_of(entries->begin(), entries->end(), [&](const auto& entry) {
                return prefix ? entry.first.rfind(key, 0) == 0 : entry.first == key;
            });
            EXPECT_TRUE(found) << "\"" << key << "\" is used in the code but missing in " << locale;
        }
    }
}

namespace {

// A pair of source files for the generator with the outcome expected from them.
struct GeneratorCase {
    const char* name;
    const char* en;
    const char* ru;
    const char* message;  // part of the refusal; empty: accepted
};

class I18nGenerator : public testing::TestWithParam<GeneratorCase> {};

}  // namespace

TEST_P(I18nGenerator, RefusesBrokenSources) {
    const auto& c = GetParam();
    const char* binary_dir = std::getenv("VURO_BINARY_DIR");
    // The variable must be set by whoever starts the tests. Stopping here comes before any folder
    // is made, so nothing is left behind.
    ASSERT_NE(binary_dir, nullptr);
    const fs::path tool = fs::path(binary_dir) / "locales" / "pack_locales";
    const fs::path dir = fs::temp_directory_path() / ("vuro-locales-" + std::to_string(::getpid()) + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "en");
    fs::create_directories(dir / "ru");
    std::ofstream(dir / "en" / "a.json") << c.en;
    std::ofstream(dir / "ru" / "a.json") << c.ru;
    // The tool takes the folder of sources and the output file as arguments. Its stderr goes to a
    // file so that the message can be checked afterwards.
    const std::string command = "'" + tool.string() + "' '" + dir.string() + "' '" + (dir / "out.cpp").string() +
                                "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    const std::string err = read(dir / "err.txt");
    if (std::string_view(c.message).empty()) {
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(read(dir / "out.cpp").find("namespace i18n::tables"), std::string::npos);
    } else {
        // A refusal needs both a failing exit status and the expected message, so a crash or a
        // refusal for another reason does not pass.
        EXPECT_NE(status, 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    fs::remove_all(dir);
}

// Nested objects and dotted names mean the same key: {"a": {"b": ...}} is a.b. The first case
// writes the two forms the opposite way round in each language and is accepted. In
// same_key_two_ways both forms meet in one file and are refused. The bad_json case lacks its
// closing brace.
INSTANTIATE_TEST_SUITE_P(
    Table, I18nGenerator,
    testing::Values(
        GeneratorCase{"nested_and_flat", R"({"a": {"b": "x"}, "a.c": "y"})", R"({"a.b": "x", "a": {"c": "y"}})", ""},
        GeneratorCase{"repeated_key", R"({"a": {"b": "x", "b": "y"}})", R"({"a.b": "x"})", "given twice"},
        GeneratorCase{"same_key_two_ways", R"({"a": {"b": "x"}, "a.b": "y"})", R"({"a.b": "x"})", "also given"},
        GeneratorCase{"english_only", R"({"a.b": "x", "a.c": "y"})", R"({"a.b": "x"})", "no Russian text"},
        GeneratorCase{"placeholders_differ", R"({"a.b": "%{n} x"})", R"({"a.b": "%{count} x"})",
                      "different placeholders"},
        GeneratorCase{"number_value", R"({"a.b": 1})", R"({"a.b": "x"})", "must be a text"},
        GeneratorCase{"bad_json", R"({"a.b": "x")", R"({"a.b": "x"})", "invalid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });
