#pragma once

// What the attachment viewer makes of an attachment: how it is shown (a picture, a video for the
// desktop's player, Markdown, plain text, or nothing inside the window), whether the client
// draws the picture itself and when its full original is worth fetching, and the small numbers
// of the window (zoom steps, size texts).

#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/models/tasks.h"

namespace task::viewer {

enum class ViewKind : std::uint8_t { Image = 0, Video = 1, Markdown = 2, Text = 3, Other = 4 };

// The part of the name after its last ".", fully lower-cased; empty without a dot.
std::string extension_of(std::string_view filename);
ViewKind view_kind(const sdk::TaskAttachment& attachment);
// Whether the client decodes this picture format itself (artifacts never: only their previews).
bool is_drawable_picture(const sdk::TaskAttachment& attachment);

inline constexpr std::uint64_t bytes_per_mib = 1'048'576;
// Whether the viewer shows the full original: a drawable picture within the preference's limit,
// zoomed in, or asked for.
bool uses_original(const sdk::TaskAttachment& attachment, std::uint32_t auto_original_mb, float zoom, bool asked);

inline constexpr float min_zoom = 1.0f;
inline constexpr float max_zoom = 8.0f;
inline constexpr float zoom_in_factor = 1.25f;
inline constexpr float zoom_out_factor = 0.8f;
inline constexpr float wheel_in_factor = 1.15f;
inline constexpr float wheel_out_factor = 0.8695652f;
inline constexpr float wheel_line_pixels = 20.0f;
// zoom × factor kept within 1.0 and 8.0.
float zoomed(float zoom, float factor);

// "512 B", "1023 KB", "1.5 MB".
std::string size_label(std::int64_t size);
// "100%", "125%", "156%".
std::string zoom_label(float zoom);

}  // namespace task::viewer
