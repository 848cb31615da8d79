#pragma once

// The user's AI connections (API keys, subscriptions, self-hosted model servers), the providers a
// connection can be made for, and the body that adds one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/enums.h"
#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/json_document.h"
#include "sdk/record_table.h"
#include "sdk/result.h"

namespace sdk {

struct AiProvider : StringEnum<AiProvider> {
    enum Value : std::uint16_t {
        Anthropic, Openai, Mimo, Google, Sourcecraft, Deepseek, Qwen, Kimi, Glm, Grok, Ollama, Unrecognized
    };
    static constexpr std::array<std::string_view, 11> wire_names{
        "anthropic", "openai", "mimo", "google", "sourcecraft", "deepseek", "qwen", "kimi", "glm", "grok", "ollama"};
    using StringEnum::StringEnum;
};

// The display name of a connection's provider as the service sends it (U+00B7 between the parts).
struct AiConnectionProviderLabel : StringEnum<AiConnectionProviderLabel> {
    enum Value : std::uint16_t {
        Anthropic, Openai, Mimo, Google, Sourcecraft, Deepseek, Qwen, Kimi, Glm, Grok, Ollama, Unrecognized
    };
    static constexpr std::array<std::string_view, 11> wire_names{
        "Anthropic \u00b7 Claude",
        "OpenAI \u00b7 GPT",
        "Xiaomi \u00b7 MiMo",
        "Google \u00b7 Gemini",
        "SourceCraft \u00b7 Code Assistant",
        "DeepSeek",
        "Alibaba \u00b7 Qwen",
        "Moonshot \u00b7 Kimi",
        "Zhipu \u00b7 GLM",
        "xAI \u00b7 Grok",
        "Ollama"};
    using StringEnum::StringEnum;
};

struct AiCredentialKind : StringEnum<AiCredentialKind> {
    enum Value : std::uint16_t { ApiKey, Subscription, None, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"api_key", "subscription", "none"};
    using StringEnum::StringEnum;
};

struct AiConnectionStatus : StringEnum<AiConnectionStatus> {
    enum Value : std::uint16_t {
        Ready, InvalidCredential, NoCredit, Misconfigured, RateLimited, Unavailable, Unrecognized
    };
    static constexpr std::array<std::string_view, 6> wire_names{
        "ready", "invalid_credential", "no_credit", "misconfigured", "rate_limited", "unavailable"};
    using StringEnum::StringEnum;
};

// One agent that runs on a connection.
struct AiConnectionAgent {
    std::string id;
    std::optional<std::string> name;
    std::string project_name;
    std::string project_slug;

    using R = AiConnectionAgent;
    bool operator==(const R&) const = default;
};

// One connection. Written whole (the agent editor reads the written objects by JSON pointer):
// absent members are written as null, except agents_count, agents and owner_name.
struct AiConnection {
    std::string id;
    std::optional<std::string> name;
    AiProvider provider;
    AiConnectionProviderLabel provider_label;
    AiCredentialKind kind;
    std::optional<std::string> hint;
    std::optional<std::string> base_url;
    bool allows_custom_model = false;
    bool supports_effort = false;
    std::optional<AiConnectionStatus> status;  // none while never checked
    std::optional<Instant> checked_at;
    std::optional<Instant> retry_at;
    Json models;  // whatever the service sends, null when missing
    std::optional<std::int64_t> agents_count;
    std::optional<std::vector<AiConnectionAgent>> agents;
    std::optional<std::string> owner_name;
    std::optional<Instant> created_at;

    using R = AiConnection;

    // The member `key` of an answer as a connection; an absent member reads as null.
    static Result<AiConnection> from_member(const Result<JsonDocument>& answer, std::string_view key) {
        return sdk::from_member<AiConnection>(answer, key);
    }
};

// A provider a connection can be added for; `value` and `kinds` stay plain strings.
struct SettingsAiIndexResultProvider {
    std::string value;
    std::string label;
    std::vector<std::string> kinds;
    std::optional<std::string> default_base_url;
    bool requires_base_url = false;

    using R = SettingsAiIndexResultProvider;
    bool operator==(const R&) const = default;
};

struct SettingsAiIndexResult {
    std::vector<AiConnection> connections;
    std::vector<SettingsAiIndexResultProvider> providers;
};

// Body of POST /settings/ai.
struct CreateAiConnectionRequest {
    std::optional<std::string> name;
    AiProvider provider;
    AiCredentialKind kind;
    std::string credential;  // sent also when empty
    std::optional<std::string> base_url;
};

// Read and written by sdk/models/ai_connections.cpp.
VURO_SDK_EXTERN_CODEC(AiConnectionAgent)
VURO_SDK_EXTERN_CODEC(AiConnection)
VURO_SDK_EXTERN_CODEC(SettingsAiIndexResultProvider)
VURO_SDK_EXTERN_CODEC(SettingsAiIndexResult)
VURO_SDK_EXTERN_CODEC(CreateAiConnectionRequest)
VURO_SDK_EXTERN_VALUE_CODEC(AiProvider)
VURO_SDK_EXTERN_VALUE_CODEC(AiConnectionProviderLabel)
VURO_SDK_EXTERN_VALUE_CODEC(AiCredentialKind)
VURO_SDK_EXTERN_VALUE_CODEC(AiConnectionStatus)

}  // namespace sdk
