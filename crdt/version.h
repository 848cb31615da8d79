#pragma once

namespace crdt {
// Version 1 of the shared-document update format is the only one read and written.
inline constexpr int update_format_version = 1;
}  // namespace crdt
