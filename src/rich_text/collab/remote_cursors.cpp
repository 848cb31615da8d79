/*
 * Works out the cursors against the editor's blocks as they stand at the call, then hands them
 * over.
 */
#include "rich_text/collab/remote_cursors.h"

#include "rich_text/collab/cursors.h"

namespace rich_text::collab {

void refresh_remote_cursors(RichEditor& editor, const Presence& presence, crdt::Doc& doc) {
    editor.set_remote_cursors(cursors::remote_cursors(presence, doc, editor.core().document.blocks));
}

}  // namespace rich_text::collab
