#pragma once

// The other participants' carets and selections, from the awareness states into an editor.

#include "rich_text/collab/presence.h"
#include "rich_text/editor_view.h"

namespace rich_text::collab {

// Replaces the editor's remote cursors with those of the other clients that resolve in its
// blocks; an unchanged list leaves the editor alone (no redraw).
void refresh_remote_cursors(RichEditor& editor, const Presence& presence, crdt::Doc& doc);

}  // namespace rich_text::collab
