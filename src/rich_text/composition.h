#pragma once

namespace rich_text {

class EditorCore;

// Ends an input-method composition under way before something other than the input method
// changes the text or moves the caret (a key action, a press, a toolbar button, losing the
// focus). The input method is asked to commit; one that does not answer is reset, and what it
// had typed stays as plain text, so no later pre-edit lands on a stale range.
void end_composition(EditorCore& core);

}  // namespace rich_text
