#pragma once

// The newest release of an installation kind, and the download of its package. Both run on the
// network runtime (hand them to bridge::spawn_network) with a plain client of their own: no API
// headers, no token, no time-out and no retry, so that a slow mirror is never cut short.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app_update/failure.h"
#include "realtime/channel.h"
#include "sdk/decode_text.h"
#include "sdk/record.h"

namespace sdk {

// A byte count: a non-negative whole number up to the largest 64-bit value.
template <>
struct JsonCodec<std::uint64_t> {
    static bool read(simdjson::dom::element value, std::uint64_t& out, std::string& error) {
        switch (value.type()) {
        case simdjson::dom::element_type::UINT64: out = value.get_uint64().value_unsafe(); return true;
        case simdjson::dom::element_type::INT64: {
            const std::int64_t number = value.get_int64().value_unsafe();
            if (number >= 0) {
                out = static_cast<std::uint64_t>(number);
                return true;
            }
            error = invalid_value_text(describe_value(value), "u64");
            return false;
        }
        default: error = invalid_type(value, "u64"); return false;
        }
    }
    static Json write(std::uint64_t value) { return Json(value); }
};

}  // namespace sdk

namespace app_update::release {

// What GET /api/v1/releases/<kind> answers.
struct Release {
    std::optional<std::string> version;  // none: the server did not say
    std::uint64_t size = 0;              // the package size in bytes
    std::string download_url;            // absolute, used unchanged

    bool operator==(const Release&) const = default;

    static constexpr auto json_record = sdk::record("Release",
        sdk::optional("version", &Release::version),
        sdk::required("size", &Release::size),
        sdk::required("download_url", &Release::download_url));
};

// Reads a release from a response body. Unknown keys are ignored; a known key given twice is an
// error ("duplicate field `size`") rather than a silent pick of one of the values.
sdk::Result<Release> decode_release(std::string_view body);

// The newest release of `kind`: none when the service has none (404).
QCoro::Task<Result<std::optional<Release>>> fetch_latest(std::string kind);
// <origin>/api/v1/releases/<kind>
std::string latest_url(std::string_view kind);

// (received bytes so far, total bytes), once per chunk.
struct Progress {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    bool operator==(const Progress&) const = default;
};
using ProgressSender = realtime::Sender<Progress>;
using ProgressReceiver = realtime::Receiver<Progress>;

// Streams the package into "<final>.part" in the updates folder, checks the byte count against
// the release's size and renames the file to its final name; yields the final path.
QCoro::Task<Result<std::string>> download(Release release, std::string extension, ProgressSender progress);

// "updates" in the program's cache folder ($XDG_CACHE_HOME or ~/.cache, then "vuro"), or in the
// system temporary folder when there is no cache folder. Read on every call.
std::filesystem::path updates_folder();
// "vuro-<version>.<extension>", "latest" without a version; "/" in the version becomes "_".
std::string file_name(const std::optional<std::string>& version, std::string_view extension);
// The name with the text after its last dot replaced by "part".
std::string partial_name(std::string_view final_name);

}  // namespace app_update::release
