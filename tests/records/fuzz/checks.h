#pragma once

// Properties that must hold for any input, shared by the libFuzzer targets and the
// deterministic random-input test. Each returns an empty string when the property holds, else a
// description of the violation.

#include <string>
#include <string_view>

#include "records/task_like.h"
#include "records/test_records.h"
#include "sdk/instant.h"
#include "sdk/json_equal.h"
#include "sdk/record.h"

namespace records_test {

// Reading a record either fails with a non-empty text or gives a record that writes back to
// JSON which reads again as the same record.
template <class R>
std::string check_record(const sdk::JsonDocument& document) {
    const auto first = sdk::decode<R>(document);
    if (!first) {
        if (!first.error().is_decode()) return "a failure that is not Error::Decode";
        const std::string& text = first.error().as_decode()->detail;
        if (text.empty()) return "an empty decode text";
        if (sdk::decode_text_for_report(text).size() > text.size() + 3) return "the report text grew";
        return {};
    }
    const sdk::Json written = sdk::to_json(*first);
    const auto second = sdk::decode<R>(written);
    if (!second) return "a written record does not read back: " + second.error().as_decode()->detail;
    if (!sdk::json_equal(sdk::to_json(*second), written)) return "a record changed on a round trip: " + written.dump();
    return {};
}

inline std::string check_body(std::string_view body) {
    const auto document = sdk::JsonDocument::parse(body);
    // The document's own copy must parse back to an equal value.
    const sdk::Json value = document.to_json();
    if (!sdk::json_equal(sdk::JsonDocument::from_json(value).to_json(), value)) return "to_json does not read back";
    for (auto problem : {check_record<LikeColumnPage>(document), check_record<LikeTask>(document),
                         check_record<Sample>(document), check_record<sdk::MapOrList<sdk::Json>>(document),
                         check_record<std::vector<RunStatus>>(document)}) {
        if (!problem.empty()) return problem;
    }
    return {};
}

// A text that parses writes back to a text that parses to the same instant.
inline std::string check_instant(std::string_view text) {
    const auto parsed = sdk::Instant::parse(text);
    if (!parsed) return sdk::to_string(parsed.error()).empty() ? "an empty refusal text" : "";
    const std::string written = parsed->to_rfc3339();
    const auto again = sdk::Instant::parse(written);
    if (!again) return "the written form " + written + " does not parse";
    if (*again != *parsed) return "the written form " + written + " reads as another instant";
    return {};
}

}  // namespace records_test
