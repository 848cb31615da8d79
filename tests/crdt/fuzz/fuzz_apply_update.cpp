// libFuzzer: apply_update on a document with content. A refused update must leave the document
// exactly as it was; an accepted one must leave a state that loads into a fresh document.
#include <cstdlib>

#include "crdt/doc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    crdt::Doc doc(crdt::DocOptions{.client_id = 7});
    auto text = doc.get_text("text");
    text.insert(0, "hello world");
    text.format(0, 5, crdt::Attributes{{"bold", crdt::Any(true)}});
    text.remove_range(3, 2);
    crdt::Bytes before = doc.encode_state_as_update();
    auto r = doc.apply_update(data, size);
    crdt::Bytes after = doc.encode_state_as_update();
    if (!r) {
        if (after != before) std::abort();
        return 0;
    }
    crdt::Doc copy(crdt::DocOptions{.client_id = 8});
    if (!copy.apply_update(after)) std::abort();
    // Pending structs that overlap known clocks are sliced when the state is encoded, as
    // peers slice them, and may then integrate on the other side; compare only without them.
    if (!doc.has_pending() && copy.encode_state_vector() != doc.encode_state_vector()) std::abort();
    return 0;
}
