// The reader and writer of the records in ai_connections.h, compiled once here.
#include "sdk/models/ai_connections.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<AiConnectionAgent> = sdk::record("AiConnectionAgent",
    sdk::required("id", &AiConnectionAgent::id),
    sdk::optional_or_null("name", &AiConnectionAgent::name),
    sdk::required("project_name", &AiConnectionAgent::project_name),
    sdk::required("project_slug", &AiConnectionAgent::project_slug));

// The choice of helper decides what an unset member looks like when written: optional_or_null
// keeps the key with null, while plain optional drops it. A connection that was never checked is
// written with "status":null, yet with no "agents_count" key if the count was not sent. Turning an
// optional_or_null row into optional would take away a key that a JSON pointer lookup expects.
template <>
constexpr auto record_table<AiConnection> = sdk::record("AiConnection",
    sdk::required("id", &AiConnection::id),
    sdk::optional_or_null("name", &AiConnection::name),
    sdk::required("provider", &AiConnection::provider),
    sdk::required("provider_label", &AiConnection::provider_label),
    sdk::required("kind", &AiConnection::kind),
    sdk::optional_or_null("hint", &AiConnection::hint),
    sdk::optional_or_null("base_url", &AiConnection::base_url),
    sdk::required("allows_custom_model", &AiConnection::allows_custom_model),
    sdk::required("supports_effort", &AiConnection::supports_effort),
    sdk::optional_or_null("status", &AiConnection::status),
    sdk::optional_or_null("checked_at", &AiConnection::checked_at),
    sdk::optional_or_null("retry_at", &AiConnection::retry_at),
    sdk::defaulted("models", &AiConnection::models),
    sdk::optional("agents_count", &AiConnection::agents_count),
    sdk::optional("agents", &AiConnection::agents),
    sdk::optional("owner_name", &AiConnection::owner_name),
    sdk::optional_or_null("created_at", &AiConnection::created_at));

// Only default_base_url may be missing. The value is read as plain text, unlike the provider of
// AiConnection, which goes through the fixed eleven names of AiProvider.
template <>
constexpr auto record_table<SettingsAiIndexResultProvider> = sdk::record("SettingsAiIndexResultProvider",
    sdk::required("value", &SettingsAiIndexResultProvider::value),
    sdk::required("label", &SettingsAiIndexResultProvider::label),
    sdk::required("kinds", &SettingsAiIndexResultProvider::kinds),
    sdk::optional("default_base_url", &SettingsAiIndexResultProvider::default_base_url),
    sdk::required("requires_base_url", &SettingsAiIndexResultProvider::requires_base_url));

// Both keys are required, so an account without connections is expected to answer with an empty
// list and not with a missing key.
template <>
constexpr auto record_table<SettingsAiIndexResult> = sdk::record("SettingsAiIndexResult",
    sdk::required("connections", &SettingsAiIndexResult::connections),
    sdk::required("providers", &SettingsAiIndexResult::providers));

// Unset name and base_url are left out here, where AiConnection would write them as null. The
// credential is required, so its key goes out whatever the kind: kind None with an empty
// credential and no name or base_url gives "provider", "kind":"none" and "credential":"".
template <>
constexpr auto record_table<CreateAiConnectionRequest> = sdk::record("CreateAiConnectionRequest",
    sdk::optional("name", &CreateAiConnectionRequest::name),
    sdk::required("provider", &CreateAiConnectionRequest::provider),
    sdk::required("kind", &CreateAiConnectionRequest::kind),
    sdk::required("credential", &CreateAiConnectionRequest::credential),
    sdk::optional("base_url", &CreateAiConnectionRequest::base_url));

// The readers and writers.

VURO_SDK_CODEC(AiConnectionAgent)
VURO_SDK_CODEC(AiConnection)
VURO_SDK_CODEC(SettingsAiIndexResultProvider)
VURO_SDK_CODEC(SettingsAiIndexResult)
VURO_SDK_CODEC(CreateAiConnectionRequest)
VURO_SDK_VALUE_CODEC(AiProvider)
VURO_SDK_VALUE_CODEC(AiConnectionProviderLabel)
VURO_SDK_VALUE_CODEC(AiCredentialKind)
VURO_SDK_VALUE_CODEC(AiConnectionStatus)

}  // namespace sdk
