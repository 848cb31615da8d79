// The pure rules of the self-update: the installation kind, version comparison, the release
// record, file names, the AppImage staging path and the macOS bundle lookup.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app_update/app_update.h"
#include "app_update/install.h"
#include "app_update/release.h"

using app_update::release::Release;

namespace {

// Feeds fixed inputs to the update's small decision functions and compares the returned values,
// with no network or window involved. Rules with many edge cases are tables: each row carries a
// name, the input and the expected result, and one parameterised test runs them all. The smaller
// rules are checked directly with a few paths or names. Most functions depend on their arguments
// alone, but install_kind() and updates_folder() also read the environment, so their tests set the
// variables before each call.
struct KindCase {
    const char* name;
    bool appimage;
    std::optional<std::string> executable;
    std::optional<std::string> kind;
};

class InstallKind : public testing::TestWithParam<KindCase> {};

// The flag and the path are passed in, so the rule can be tested without touching the environment
// or the real executable.
TEST_P(InstallKind, FollowsAppImageThenTheUsrPrefix) {
    const auto& c = GetParam();
    std::optional<std::filesystem::path> executable;
    // Assigned only when the row has a path; otherwise the function receives nullopt, meaning that
    // the executable is unknown.
    if (c.executable) executable = *c.executable;
    EXPECT_EQ(app_update::install_kind(c.appimage, executable), c.kind);
}

// The prefix is compared by whole path components: "/usrlocal/vuro" begins with the letters "/usr"
// but is not inside that folder, while "//usr/bin/vuro" is. A relative path never counts, and no
// match gives nullopt.
INSTANTIATE_TEST_SUITE_P(Table, InstallKind, testing::Values(
    KindCase{"appimage_wins_over_usr", true, "/usr/bin/vuro", "appimage"},
    KindCase{"appimage_without_executable", true, std::nullopt, "appimage"},
    KindCase{"usr_bin", false, "/usr/bin/vuro", "deb"},
    KindCase{"usr_local_bin", false, "/usr/local/bin/vuro", "deb"},
    KindCase{"doubled_slash", false, "//usr/bin/vuro", "deb"},
    KindCase{"usr_as_prefix_of_a_name", false, "/usrlocal/vuro", std::nullopt},
    KindCase{"usr_not_first", false, "/opt/usr/vuro", std::nullopt},
    KindCase{"opt", false, "/opt/vuro/vuro", std::nullopt},
    KindCase{"relative_usr", false, "usr/bin/vuro", std::nullopt},
    KindCase{"unknown_executable", false, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The presence of the variable decides, not its content, so an empty value still means "appimage".
TEST(InstallKindFromEnvironment, EmptyAppImageCounts) {
    ASSERT_EQ(setenv("APPIMAGE", "", 1), 0);
    EXPECT_EQ(app_update::install_kind(), "appimage");
    unsetenv("APPIMAGE");
    // The test binary lives in the build tree, not under /usr.
    EXPECT_EQ(app_update::install_kind(), std::nullopt);
}

// One candidate version, with newer telling whether it beats the running one; the rows are written
// for a running version of 0.1.3.
struct VersionCase {
    const char* name;
    std::optional<std::string> version;
    bool newer;
};

class NewerVersion : public testing::TestWithParam<VersionCase> {};

// A newer version comes back exactly as the release spelled it, so "v0.2.0" keeps its "v".
// Otherwise the result is nullopt, also when the release has no version.
TEST_P(NewerVersion, ComparesNumericPartsAgainstTheRunningVersion) {
    const auto& c = GetParam();
    const Release release{.version = c.version, .size = 1, .download_url = "http://127.0.0.1/x"};
    const auto newer = app_update::newer_version(release);
    if (c.newer) {
        EXPECT_EQ(newer, c.version);
    } else {
        EXPECT_EQ(newer, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NewerVersion, testing::Values(
    VersionCase{"two_digit_patch", "0.1.10", true},
    VersionCase{"trailing_zero_is_equal", "0.1.3.0", false},
    VersionCase{"same", "0.1.3", false},
    VersionCase{"build_number_after_plus", "0.1.3+7", true},
    VersionCase{"pre_release_part_counts_zero", "0.2.0-beta", true},
    VersionCase{"rc_patch_counts_zero", "0.1.4-rc1", false},
    VersionCase{"leading_v_is_not_a_number", "v1.0.0", true},
    VersionCase{"leading_v_same_version", "v0.1.3", false},
    VersionCase{"leading_v_minor", "v0.2.0", true},
    VersionCase{"other_letter_prefix_counts_zero", "x1.0", false},
    VersionCase{"older", "0.1.2", false},
    VersionCase{"next_patch", "0.1.4", true},
    VersionCase{"major", "1", true},
    VersionCase{"shorter_lower", "0.1", false},
    VersionCase{"empty_parts", "0..4", false},
    VersionCase{"beyond_64_bits_counts_zero", "0.1.99999999999999999999999", false},
    VersionCase{"largest_64_bit", "0.1.18446744073709551615", true},
    VersionCase{"empty", "", false},
    VersionCase{"no_version", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsNewer, DecidesAtTheFirstDifferentPart) {
    EXPECT_TRUE(app_update::is_newer("2.0.0", "1.9.9"));
    EXPECT_FALSE(app_update::is_newer("1.9.9", "2.0.0"));
    EXPECT_TRUE(app_update::is_newer("1.0.0.1", "1.0"));
    EXPECT_FALSE(app_update::is_newer("1.0", "1.0.0.1"));
}

// A row expects either a release or an error text; error is ignored when release is set.
struct DecodeCase {
    const char* name;
    const char* body;
    std::optional<Release> release;
    const char* error;  // the decode text when release is none
};

class DecodeRelease : public testing::TestWithParam<DecodeCase> {};

// The ASSERT lines stop the test before a missing value or an error of another sort is read.
TEST_P(DecodeRelease, ReadsTheRecordOrNamesTheFault) {
    const auto& c = GetParam();
    const auto decoded = app_update::release::decode_release(c.body);
    if (c.release) {
        ASSERT_TRUE(decoded) << decoded.error().to_string();
        EXPECT_EQ(*decoded, *c.release);
    } else {
        ASSERT_FALSE(decoded);
        ASSERT_TRUE(decoded.error().is_decode());
        EXPECT_EQ(decoded.error().as_decode()->detail, c.error);
    }
}

// Unknown keys are skipped even when repeated, but a known key given twice is an error, also when
// its first value was null. The size must be a whole number from 0 to 18446744073709551615: -1 is
// reported as an invalid value, 1.5 and "12" as an invalid type. The version may be null or
// absent, whereas size and download_url are required. An empty body is treated like null.
INSTANTIATE_TEST_SUITE_P(Table, DecodeRelease, testing::Values(
    DecodeCase{"full", R"({"version":"0.2.0","size":12,"download_url":"https://x/p.deb"})",
               Release{"0.2.0", 12, "https://x/p.deb"}, ""},
    DecodeCase{"null_version", R"({"version":null,"size":0,"download_url":"u"})", Release{std::nullopt, 0, "u"}, ""},
    DecodeCase{"absent_version_unknown_keys", R"({"size":5,"download_url":"u","notes":"x","notes":"y"})",
               Release{std::nullopt, 5, "u"}, ""},
    DecodeCase{"largest_size", R"({"size":18446744073709551615,"download_url":"u"})",
               Release{std::nullopt, 18446744073709551615ull, "u"}, ""},
    DecodeCase{"negative_size", R"({"size":-1,"download_url":"u"})", std::nullopt,
               "invalid value: integer `-1`, expected u64"},
    DecodeCase{"fractional_size", R"({"size":1.5,"download_url":"u"})", std::nullopt,
               "invalid type: floating point `1.5`, expected u64"},
    DecodeCase{"size_as_text", R"({"size":"12","download_url":"u"})", std::nullopt,
               "invalid type: string \"12\", expected u64"},
    DecodeCase{"missing_size", R"({"download_url":"u"})", std::nullopt, "missing field `size`"},
    DecodeCase{"missing_url", R"({"size":1})", std::nullopt, "missing field `download_url`"},
    DecodeCase{"duplicate_key", R"({"size":1,"download_url":"u","size":2})", std::nullopt,
               "duplicate field `size`"},
    DecodeCase{"duplicate_null_version", R"({"version":null,"version":"1","size":1,"download_url":"u"})",
               std::nullopt, "duplicate field `version`"},
    DecodeCase{"empty_body", "", std::nullopt, "invalid type: null, expected struct Release"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each slash becomes an underscore while dots stay, so "1.0/../x" turns into "1.0_.._x" and cannot
// lead out of the folder. A missing version is written as "latest". The partial name swaps the
// last extension for ".part", leaving the dots of the version alone.
TEST(FileNames, VersionBecomesOneNameInsideTheFolder) {
    using app_update::release::file_name;
    using app_update::release::partial_name;
    EXPECT_EQ(file_name("0.2.0", "deb"), "vuro-0.2.0.deb");
    EXPECT_EQ(partial_name("vuro-0.2.0.deb"), "vuro-0.2.0.part");
    EXPECT_EQ(file_name(std::nullopt, "AppImage"), "vuro-latest.AppImage");
    EXPECT_EQ(partial_name("vuro-latest.AppImage"), "vuro-latest.part");
    EXPECT_EQ(file_name("1.0/../x", "deb"), "vuro-1.0_.._x.deb");
    EXPECT_EQ(partial_name("vuro-1.0_.._x.deb"), "vuro-1.0_.._x.part");
    EXPECT_EQ(file_name("/", "exe"), "vuro-_.exe");
}

TEST(FileNames, UpdatesFolderFollowsTheCacheDirectory) {
    const char* saved_home = std::getenv("HOME");
    // Copied to a string because the pointer from getenv may no longer be valid once setenv
    // changes HOME.
    const std::string home = saved_home ? saved_home : "";
    setenv("XDG_CACHE_HOME", "/var/cache-test", 1);
    EXPECT_EQ(app_update::release::updates_folder(), "/var/cache-test/vuro/updates");
    // A relative XDG_CACHE_HOME is ignored, and the folder falls back to .cache under HOME.
    setenv("XDG_CACHE_HOME", "relative", 1);
    setenv("HOME", "/home/ada", 1);
    EXPECT_EQ(app_update::release::updates_folder(), "/home/ada/.cache/vuro/updates");
    // With neither variable set, the system's temporary folder is the last resort.
    unsetenv("XDG_CACHE_HOME");
    unsetenv("HOME");
    EXPECT_EQ(app_update::release::updates_folder(),
              std::filesystem::temp_directory_path() / "vuro" / "updates");
    if (saved_home) setenv("HOME", home.c_str(), 1);
}

// Just the last extension is replaced, so "vuro.1.2.AppImage" keeps its "1.2". The leading dot of
// ".vuro" belongs to the name and does not start an extension, so ".next" is appended. The result
// stays in the image's own folder.
TEST(Staging, ReplacesTheExtensionOrAppendsOne) {
    EXPECT_EQ(app_update::staging_path("/home/me/Apps/Vuro.AppImage"), "/home/me/Apps/Vuro.next");
    EXPECT_EQ(app_update::staging_path("/opt/vuro"), "/opt/vuro.next");
    EXPECT_EQ(app_update::staging_path("/opt/vuro.1.2.AppImage"), "/opt/vuro.1.2.next");
    EXPECT_EQ(app_update::staging_path("/opt/.vuro"), "/opt/.vuro.next");
}

// The search goes upwards from the executable, so of two nested bundles the inner one is found. A
// folder called just ".app" has no name before the extension and is passed over.
TEST(Bundle, NearestAncestorNamedApp) {
    EXPECT_EQ(app_update::enclosing_bundle("/Applications/Vuro.app/Contents/MacOS/vuro"),
              std::filesystem::path("/Applications/Vuro.app"));
    EXPECT_EQ(app_update::enclosing_bundle("/A/Outer.app/Inner.app/Contents/MacOS/vuro"),
              std::filesystem::path("/A/Outer.app/Inner.app"));
    EXPECT_EQ(app_update::enclosing_bundle("/Applications/.app/Contents/MacOS/vuro"), std::nullopt);
    EXPECT_EQ(app_update::enclosing_bundle("/usr/bin/vuro"), std::nullopt);
}

// Kinds that are not recognised fall back to "exe", as the last line shows.
TEST(Extension, PerKind) {
    EXPECT_EQ(app_update::extension_for("deb"), "deb");
    EXPECT_EQ(app_update::extension_for("appimage"), "AppImage");
    EXPECT_EQ(app_update::extension_for("dmg_arm64"), "dmg");
    EXPECT_EQ(app_update::extension_for("exe_x64"), "exe");
    EXPECT_EQ(app_update::extension_for("anything"), "exe");
}

}  // namespace
