// The session's pure functions: the service origin, the person label, and reading the records
// and the device-code answer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sdk/device_auth.h"
#include "session.h"

namespace {

// Sets VURO_API_URL for the life of the guard and puts the former state back on exit. Null unsets
// the variable, while "" sets it to an empty value; the two lead to different origins below. The
// environment belongs to the whole process, so guards must end in reverse order, which the inner
// blocks ensure.
struct EnvGuard {
    explicit EnvGuard(const char* value) {
        // Copied into a string before the change, because the pointer from getenv may stop being
        // valid once setenv or unsetenv runs.
        if (const char* old = std::getenv("VURO_API_URL")) saved = old;
        value ? ::setenv("VURO_API_URL", value, 1) : ::unsetenv("VURO_API_URL");
    }
    ~EnvGuard() { saved ? ::setenv("VURO_API_URL", saved->c_str(), 1) : ::unsetenv("VURO_API_URL"); }
    std::optional<std::string> saved;
};

TEST(ApiBaseUrl, FollowsTheEnvironment) {
    {
        EnvGuard env("http://127.0.0.1:8080//");
        EXPECT_EQ(session::api_base_url(), "http://127.0.0.1:8080");
        EXPECT_EQ(session::Session::api_base_for(session::api_base_url()), "http://127.0.0.1:8080/api/v1");
    }
    {
        EnvGuard env("");  // used as it is, not replaced by the built-in origin
        EXPECT_EQ(session::api_base_url(), "");
    }
    {
        EnvGuard env("\xff\xfe");  // not valid text
        EXPECT_EQ(session::api_base_url(), session::builtin_origin);
    }
    {
        EnvGuard env(nullptr);
        EXPECT_EQ(session::api_base_url(), session::builtin_origin);
    }
}

// origin goes into the environment, address is the argument, and same is the expected answer.
struct OriginCase {
    const char* name;
    const char* origin;
    const char* address;
    bool same;
};

class IsApiOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(IsApiOrigin, ComparesSchemeHostAndPort) {
    // The origin reaches is_api_origin only through the environment, so the guard has to outlive
    // the call.
    EnvGuard env(GetParam().origin);
    EXPECT_EQ(session::is_api_origin(GetParam().address), GetParam().same) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Table, IsApiOrigin, testing::Values(
    OriginCase{"same", "https://vuro.test", "https://vuro.test/api/v1/files/1", true},
    OriginCase{"explicit_default_port", "https://vuro.test", "https://vuro.test:443/x", true},
    OriginCase{"origin_with_default_port", "http://vuro.test:80", "http://vuro.test/x", true},
    OriginCase{"host_case", "https://vuro.test", "https://VURO.test/x", true},
    OriginCase{"other_port", "https://vuro.test", "https://vuro.test:8443/x", false},
    OriginCase{"other_scheme", "https://vuro.test", "http://vuro.test/x", false},
    OriginCase{"other_host", "https://vuro.test", "https://evil.test/x", false},
    OriginCase{"suffix_host", "https://vuro.test", "https://vuro.test.evil.test/x", false},
    OriginCase{"userinfo_trick", "https://vuro.test", "https://vuro.test@evil.test/x", false},
    OriginCase{"not_a_url", "https://vuro.test", "not a url", false},
    OriginCase{"custom_scheme", "vuro://app", "vuro://app/x", false},
    OriginCase{"relative", "https://vuro.test", "/api/v1/x", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CodeCase {
    const char* name;
    const char* answer;
    const char* user_code;
    std::int64_t expires_in;
    std::int64_t interval;
};

class DeviceCodeAnswer : public testing::TestWithParam<CodeCase> {};

// A member that is absent or unusable takes its default without an exception and without spoiling
// the others.
TEST_P(DeviceCodeAnswer, ReadsEachMemberOnItsOwn) {
    const auto code = sdk::auth::DeviceCode::from_json(sdk::Json::parse(GetParam().answer));
    EXPECT_EQ(code.user_code, GetParam().user_code);
    EXPECT_EQ(code.expires_in.count(), GetParam().expires_in);
    EXPECT_EQ(code.interval.count(), GetParam().interval);
}

// The defaults are "", 600 and 5. The text "900" is not converted to a number, and -5 and 1.5 are
// refused, giving 600 and 5, but 0 is a real value and stays 0.
INSTANTIATE_TEST_SUITE_P(Table, DeviceCodeAnswer, testing::Values(
    CodeCase{"complete", R"({"device_code":"d","user_code":"AB-CD","expires_in":900,"interval":3})", "AB-CD", 900, 3},
    CodeCase{"defaults", R"({})", "", 600, 5},
    CodeCase{"not_an_object", R"(null)", "", 600, 5},
    CodeCase{"wrong_types", R"({"user_code":7,"expires_in":"900","interval":true})", "", 600, 5},
    CodeCase{"negative_and_fraction", R"({"expires_in":-5,"interval":1.5})", "", 600, 5},
    CodeCase{"zero_is_a_value", R"({"expires_in":0,"interval":0})", "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
