#pragma once

// A comment's attachments as its item shows them: pictures and videos as tiles, other files
// apart, and one list for the viewer that steps through them all (the tiles first).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sdk/models/tasks.h"

namespace activity {

// 0 a picture, 1 a playable video (both tiles), 2 any other file.
struct AttachmentEntry {
    const sdk::TaskAttachment* attachment = nullptr;
    std::uint8_t media_kind = 2;
};

struct CommentAttachments {
    std::vector<AttachmentEntry> tiled;  // kinds 0 and 1, in the comment's order
    std::vector<AttachmentEntry> other;  // kind 2, in the comment's order
};

// Splits the comment's attachments by `kind_of` (0 picture, 1 video, nothing: another file).
CommentAttachments split_attachments(const std::vector<sdk::TaskAttachment>& attachments,
                                     const std::function<std::optional<std::uint8_t>(const sdk::TaskAttachment&)>& kind_of);

// The viewer's list: copies of the tiled entries, then of the others, each in order.
std::vector<sdk::TaskAttachment> attachment_list(const std::vector<AttachmentEntry>& tiled,
                                                 const std::vector<AttachmentEntry>& other);

}  // namespace activity
