/*
 * Creates invitations to a project and prepares their request from the text of the form. The
 * preparing step only trims white space and needs no client; its result can be handed to create,
 * which posts it and reads the new invitation from the member "invite".
 */
#include "sdk/api/project_invites.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_invites {

QCoro::Task<Result<ProjectInvite>> create(std::shared_ptr<ApiClient> client, std::string project,
                                          CreateInviteRequest request) {
    auto answer = co_await client->send("POST", api::path("/p/{}/invites", project), QueryList(), to_json(request));
    co_return from_member<ProjectInvite>(std::move(answer), "invite");
}

CreateInviteRequest request_from_form(std::string_view email_field) {
    // Unicode White_Space, whose members in UTF-8 are ASCII space and controls, U+0085, U+00A0,
    // U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
    auto space_before = [](std::string_view text) -> std::size_t {
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        if (text.empty()) return 0;
        if (b(0) == 0x20 || (b(0) >= 0x09 && b(0) <= 0x0D)) return 1;
        if (text.size() >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
        if (text.size() >= 3) {
            // Packs three bytes into one number so that a whole UTF-8 sequence is compared at
            // once: U+3000 is E3 80 80, giving 0xE38080.
            const unsigned c = (b(0) << 16) | (b(1) << 8) | b(2);
            if (c == 0xE19A80 || (c >= 0xE28080 && c <= 0xE2808A) || c == 0xE280A8 || c == 0xE280A9 ||
                c == 0xE280AF || c == 0xE2819F || c == 0xE38080)
                return 3;
        }
        return 0;
    };
    // Tries the last one, two and three bytes, and the space must fill the whole piece. For a
    // trailing U+00A0 the lone byte A0 does not match, then C2 A0 does and gives 2.
    auto space_after = [&](std::string_view text) -> std::size_t {
        for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n)
            if (space_before(text.substr(text.size() - n)) == n) return n;
        return 0;
    };
    std::string_view email = email_field;
    while (std::size_t n = space_before(email)) email.remove_prefix(n);
    while (std::size_t n = space_after(email)) email.remove_suffix(n);
    CreateInviteRequest request;
    if (!email.empty()) request.email = std::string(email);
    return request;
}

}  // namespace sdk::project_invites
