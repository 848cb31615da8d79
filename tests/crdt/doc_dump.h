#pragma once

// The same canonical JSON view of a document that peer/peer.js produces, and the same random
// edits, executed on this side.

#include <nlohmann/json.hpp>
#include <random>

#include "crdt/doc.h"
#include "peer_process.h"

namespace crdt_test {

json any_to_json(const crdt::Any& a);

// The XML tree of the root "xml": the root and its elements in document order, and its texts.
struct XmlNodes {
    std::vector<crdt::Type*> containers;
    std::vector<crdt::Type*> texts;
};
XmlNodes xml_nodes(crdt::Doc& doc);
crdt::Any json_to_any(const json& j);
json dump_type(const crdt::Type* t);
json dump_doc(crdt::Doc& doc);

// Applies one edit as peer.js does, in its own transaction.
void apply_edit(crdt::Doc& doc, const json& op);

// A random edit touching text, XML, map or array.
json random_edit(std::mt19937& rng);

}  // namespace crdt_test
