#include "board/card.h"

#include "rich_text/unicode.h"

namespace card {

std::string short_id(std::string_view task_id) {
    std::size_t end = 0;
    int characters = 0;
    while (end < task_id.size() && characters < 8) {
        // Step over one UTF-8 sequence: a lead byte, then its continuation bytes.
        ++end;
        while (end < task_id.size() && (static_cast<unsigned char>(task_id[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return rich_text::unicode::to_upper(task_id.substr(0, end));
}

}  // namespace card
