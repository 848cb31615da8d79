/*
 * Makes the two API requests of an upload and finds a MIME type from a file name. create registers
 * the upload and sign returns an address as plain text; both are POSTs, which the client does not
 * retry. content_type is independent of them: it needs no client and works on the name alone,
 * never on the file's bytes.
 */
#include "sdk/api/uploads.h"

#include <array>
#include <utility>

#include <QString>

#include "sdk/record_table.h"

namespace sdk::uploads {

QCoro::Task<Result<ProjectUploadsCreateResult>> create(std::shared_ptr<ApiClient> client,
                                                       UploadCreateRequest request) {
    auto answer = co_await client->send("POST", "/uploads", QueryList(), to_json(request));
    co_return from_member<ProjectUploadsCreateResult>(std::move(answer), "upload");
}

QCoro::Task<Result<std::string>> sign(std::shared_ptr<ApiClient> client, UploadPartRequest request) {
    auto answer = co_await client->send("POST", "/uploads/signatures", QueryList(), to_json(request));
    co_return from_member<std::string>(std::move(answer), "url");
}

std::string_view content_type(std::string_view file_name) {
    // The size must equal the number of rows: a larger one would add empty pairs, and a name
    // ending in a dot would then match an empty key and get an empty type. Keys must be
    // lower-case, as they are compared with lowered text. The returned views point to string
    // literals, so they stay valid after the call.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 25> types{{
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"heic", "image/heic"},
        {"avif", "image/avif"},
        {"svg", "image/svg+xml"},
        {"bmp", "image/bmp"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"ico", "image/x-icon"},
        {"pdf", "application/pdf"},
        {"txt", "text/plain"},
        {"log", "text/plain"},
        {"md", "text/markdown"},
        {"csv", "text/csv"},
        {"json", "application/json"},
        {"zip", "application/zip"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
        {"mp3", "audio/mpeg"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    }};
    constexpr std::string_view fallback = "application/octet-stream";
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return fallback;
    // "Scan.v2.JPG" gives "JPG", which is lowered to "jpg" and found as image/jpeg. ".png" counts
    // as a PNG. For "archive." the start equals the length, which substr allows, and the empty
    // result matches no row.
    const auto extension = file_name.substr(dot + 1);
    // Full Unicode lower-casing, as a name may hold any script.
    const std::string lowered =
        QString::fromUtf8(extension.data(), qsizetype(extension.size())).toLower().toStdString();
    for (const auto& [known, type] : types)
        if (known == lowered) return type;
    return fallback;
}

}  // namespace sdk::uploads
