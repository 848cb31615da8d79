// libFuzzer: merge_updates, diff_update and encode_state_vector_from_update on input split in
// two updates; a merge that succeeds must decode again.
#include <cstdlib>

#include "crdt/doc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::size_t cut = data[0] % (size);
    crdt::Bytes a(data + 1, data + 1 + std::min(cut, size - 1));
    crdt::Bytes b(data + 1 + std::min(cut, size - 1), data + size);
    auto merged = crdt::merge_updates({a, b});
    if (merged) {
        if (!crdt::encode_state_vector_from_update(*merged)) std::abort();
        auto again = crdt::merge_updates({*merged, *merged});
        if (!again) std::abort();
        (void)crdt::diff_update(*merged, crdt::Bytes{0});
    }
    (void)crdt::diff_update(a, b);
    return 0;
}
