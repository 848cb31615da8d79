#pragma once

// The key bindings of the "RichText" key context and the glue from keymap actions to an
// editor's handlers.

#include <string>
#include <tuple>
#include <vector>

namespace kit {
class Keymap;
class KeyContext;
}  // namespace kit

namespace rich_text {
class EditorCore;

inline constexpr const char* key_context = "RichText";
// The word-wise keys use this modifier ("ctrl-left", "ctrl-backspace").
inline constexpr const char* word_modifier = "ctrl";

// The 48 action names ("rich_text::MoveLeft" ...), in the order of the binding table.
const std::vector<std::string>& action_names();
// The 51 bindings: keystroke text, action, context.
std::vector<std::tuple<std::string, std::string, std::string>> bindings();

// Registers one listener per action on the editor's key context.
void attach_actions(kit::KeyContext& context, EditorCore& editor);

}  // namespace rich_text

namespace key_bindings {
// Called once at start-up: hands the 51 bindings to the keymap in one call.
void register_rich_text(kit::Keymap& keymap);
void register_rich_text();
}  // namespace key_bindings
