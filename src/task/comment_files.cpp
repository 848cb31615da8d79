/*
 * Groups a comment's attachments by media kind as pointers, then flattens the groups into
 * independent copies.
 */
#include "task/comment_files.h"

namespace activity {

// Entries point into `attachments`, which must outlive them unmoved.
CommentAttachments split_attachments(const std::vector<sdk::TaskAttachment>& attachments,
                                     const std::function<std::optional<std::uint8_t>(const sdk::TaskAttachment&)>& kind_of) {
    CommentAttachments out;
    for (const auto& attachment : attachments) {
        const auto kind = kind_of(attachment);
        // Kind 1 stays 1 in `tiled`; no kind, or 5, becomes 2 in `other`.
        if (kind && *kind < 2) out.tiled.push_back({&attachment, *kind});
        else out.other.push_back({&attachment, 2});
    }
    return out;
}

std::vector<sdk::TaskAttachment> attachment_list(const std::vector<AttachmentEntry>& tiled,
                                                 const std::vector<AttachmentEntry>& other) {
    std::vector<sdk::TaskAttachment> out;
    out.reserve(tiled.size() + other.size());
    // Entries without an attachment are skipped, so the list can end up shorter than the reserved
    // size.
    for (const auto* list : {&tiled, &other})
        for (const auto& entry : *list)
            if (entry.attachment) out.push_back(*entry.attachment);
    return out;
}

}  // namespace activity
