#pragma once

// A shared document in the Yjs model, reading and writing version 1 of its update format.
//
//   crdt::Doc doc({.client_id = 42});
//   auto fragment = doc.get_xml_fragment("default");
//   doc.transact([&](crdt::Transaction& txn) { ... });
//   crdt::Bytes update = doc.encode_state_as_update();
//   auto applied = other.apply_update(update);  // Result<Ok>: refused updates change nothing

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crdt/result.h"
#include "crdt/list_index.h"
#include "crdt/store.h"

namespace crdt {

class Doc;
class Transaction;
class Text;
class XmlText;
class XmlElement;
class XmlFragment;
class Map;
class Array;

// A value held by a Map, an Array or an XML attribute: a plain value or a shared type.
struct Value {
    Any any;
    Type* type = nullptr;
    bool is_type() const { return type != nullptr; }
};

// Formatting attributes in the order they came into force.
using Attributes = std::vector<std::pair<std::string, Any>>;

// One insert of a text's delta: a string, an embedded value or a shared type, with the
// formatting attributes in force over it.
struct DeltaInsert {
    std::optional<std::string> text;
    std::optional<Any> embed;
    Type* type = nullptr;
    Attributes attributes;
};

// One operation of a delta handed to Text::apply_delta.
struct DeltaOp {
    enum Kind { Insert, Retain, Delete } kind = Insert;
    std::string text;                 // Insert of a string
    std::optional<Any> embed;         // Insert of an embedded value instead of text
    std::uint32_t length = 0;         // Retain and Delete, in UTF-16 code units
    Attributes attributes;            // Insert and Retain; a null value removes an attribute
};

// A shared type: the common state of every kind. Use the typed handles below.
class Type {
public:
    // A remembered position of the list: the item `p` starts at `index`.
    struct SearchMarker {
        Item* p = nullptr;
        std::uint32_t index = 0;
        std::uint64_t timestamp = 0;
    };

    Type(Doc* doc, TypeRef ref, std::string name = {}) : doc_(doc), ref_(ref), name_(std::move(name)) {}
    ~Type();
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    TypeRef kind() const { return ref_; }
    Doc* doc() const { return doc_; }
    // Item that holds this type inside its parent; null for a root.
    Item* item() const { return collected_ ? nullptr : item_; }
    // Name of a root type; tag of an XML element.
    const std::string& name() const { return name_; }
    Type* parent() const { return item_ && !collected_ ? item_->parent : nullptr; }
    // Number of countable units in the list part (UTF-16 code units for text).
    std::uint32_t length() const { return length_; }
    Item* start() const { return start_; }
    // A deleted type stays valid to ask (handles may outlive its content), but holds nothing.
    bool deleted() const { return collected_ || (item_ && item_->deleted()); }
    bool has_formatting() const { return has_formatting_; }

    // Current value of a map entry (null when absent or deleted).
    Item* map_item(std::string_view key) const;
    // Keys in the order they were first set.
    std::vector<std::string> map_keys() const;

private:
    friend class Doc;
    friend class Transaction;
    friend struct Internals;
    Doc* doc_;
    TypeRef ref_;
    std::string name_;
    Item* item_ = nullptr;
    Item* start_ = nullptr;
    std::uint32_t length_ = 0;
    std::unordered_map<std::string, Item*> map_;
    std::vector<const std::string*> map_order_;
    // Whether formatting was integrated since this type got its kind (peers forget formatting
    // that arrived while a root's kind was unknown, and so does their clean-up).
    bool has_formatting_ = false;
    bool formats_seen_ = false;  // a formatting item was ever integrated here
    // Search markers, kept exactly as peers keep them only where they change what local edits
    // write: a text root that got its kind while holding formatting and has received none since.
    std::optional<std::vector<SearchMarker>> markers_;
    bool collected_ = false;  // its item was garbage-collected; kept alive for stale handles
    // Finds list positions by index; built on first use.
    std::unique_ptr<ListIndex> index_;
};

// A group of changes. Every change happens inside one; observers hear of it when the outermost
// transaction ends.
class Transaction {
public:
    Doc& doc() const { return *doc_; }
    // True for changes made through this API, false for applied updates.
    bool local() const { return local_; }
    const std::string& origin() const { return origin_; }
    // Types whose content changed, each with the map keys that changed (nullopt: the list part).
    const std::unordered_map<Type*, std::set<std::optional<std::string>>>& changed() const { return changed_; }
    const DeleteSet& delete_set() const { return delete_set_; }
    const StateVector& before_state() const { return before_state_; }
    const StateVector& after_state() const { return after_state_; }
    // The update holding just this transaction's changes; valid in after-transaction observers.
    Bytes encode_update() const;
    // Whether the transaction changed anything at all.
    bool has_changes() const;

private:
    friend class Doc;
    friend struct Internals;
    Transaction(Doc* doc, bool local, std::string origin);
    Doc* doc_;
    bool local_;
    std::string origin_;
    std::unordered_map<Type*, std::set<std::optional<std::string>>> changed_;
    DeleteSet delete_set_;
    StateVector before_state_;
    StateVector after_state_;
    std::vector<Item*> merge_structs_;
    std::vector<ClientId> delete_order_;  // clients in the order of their first deletion
};

struct DocOptions {
    std::optional<ClientId> client_id;  // random 53-bit when not given
    std::string guid;                   // random version-4 UUID when empty
    bool gc = true;                     // drop the content of deleted items
};

// A client id drawn at random: 53 bits, as every peer can represent it.
ClientId random_client_id();
std::string random_uuid_v4();

class Doc {
public:
    explicit Doc(DocOptions options = {});
    ~Doc();
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    ClientId client_id() const { return client_id_; }
    const std::string& guid() const { return guid_; }

    // Root types, created on first use. Asking for a root a peer wrote fixes its kind.
    Text get_text(const std::string& name);
    XmlText get_xml_text(const std::string& name);
    XmlFragment get_xml_fragment(const std::string& name);
    XmlElement get_xml_element(const std::string& name);
    Map get_map(const std::string& name);
    Array get_array(const std::string& name);
    Type* get(const std::string& name, TypeRef kind);
    // Roots in the order they were created.
    std::vector<std::pair<std::string, Type*>> roots() const;
    Type* find_root(const std::string& name) const;

    // Runs `fn` in a transaction (joining one already open).
    void transact(const std::function<void(Transaction&)>& fn, std::string origin = {});
    bool in_transaction() const { return current_ != nullptr; }

    // Decodes completely before touching the document: a malformed update is refused and the
    // document is left as it was. Structs that arrive before what they depend on wait as pending.
    Result<Ok> apply_update(const Bytes& update, std::string origin = "remote");
    Result<Ok> apply_update(const std::uint8_t* data, std::size_t size, std::string origin = "remote");

    Bytes encode_state_vector() const;
    StateVector state_vector() const;
    // Everything the document holds (pending structs included) beyond `state_vector`. A
    // malformed state vector (say, from a peer) gives no bytes at all: check peers' vectors with
    // try_encode_state_as_update, which reports it.
    Bytes encode_state_as_update(const Bytes& state_vector = {}) const;
    Result<Bytes> try_encode_state_as_update(const Bytes& state_vector) const;
    DeleteSet delete_set() const;

    bool has_pending() const { return pending_ != nullptr || !pending_ds_.empty(); }

    // Called after every outermost transaction that changed something.
    using Observer = std::function<void(const Transaction&)>;
    int observe_after_transaction(Observer fn);
    void unobserve(int handle);

    // Store access for the types and tools of this library.
    const std::unordered_map<ClientId, std::vector<Item*>>& clients() const { return clients_; }
    Item* find_item(Id id) const;  // the struct containing id, or null

private:
    friend struct Internals;
    friend class Transaction;

    ClientId client_id_;
    std::string guid_;
    bool gc_;
    std::unordered_map<ClientId, std::vector<Item*>> clients_;
    std::vector<std::pair<std::string, std::unique_ptr<Type>>> roots_;
    std::unordered_map<std::string, Type*> root_index_;
    std::vector<std::unique_ptr<Type>> collected_types_;
    // Formatting left redundant by a remote change, tidied in a transaction of its own.
    struct FormatCleanup {
        std::vector<Type*> full;
        std::vector<Id> gaps;
    };
    std::optional<FormatCleanup> format_cleanup_;
    void run_format_cleanup();
    std::unique_ptr<ParsedUpdate> pending_;
    StateVector pending_missing_;
    DeleteSet pending_ds_;
    Transaction* current_ = nullptr;
    std::vector<std::pair<int, Observer>> observers_;
    int next_observer_ = 1;
    struct Pool;
    std::unique_ptr<Pool> pool_;
};

// Thin handles on a shared type; copying one copies the reference.
class TypeHandle {
public:
    TypeHandle() = default;
    explicit TypeHandle(Type* t) : t_(t) {}
    Type* raw() const { return t_; }
    explicit operator bool() const { return t_ != nullptr; }
    Doc& doc() const { return *t_->doc(); }
    bool operator==(const TypeHandle& o) const { return t_ == o.t_; }

protected:
    Type* t_ = nullptr;
};

class Text : public TypeHandle {
public:
    using TypeHandle::TypeHandle;
    std::uint32_t length() const { return t_->length(); }  // UTF-16 code units
    std::string to_string() const;
    // Inserts at a UTF-16 index; an index inside a surrogate pair moves before the pair.
    // Without attributes the text takes the formatting in force on its left (so typing at the
    // end of a bold run stays bold). Attribute values are compared as a JavaScript peer does:
    // objects by identity in some places, shallowly in others; every value handed in here is a
    // new object.
    void insert(Transaction& txn, std::uint32_t index, std::string_view text,
                const std::optional<Attributes>& attributes = std::nullopt);
    // Without attributes an embed is unformatted: the formatting around it is closed and reopened.
    void insert_embed(Transaction& txn, std::uint32_t index, const Any& embed,
                      const std::optional<Attributes>& attributes = std::nullopt);
    void remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length);
    // Sets (a null value removes) formatting attributes over a range.
    void format(Transaction& txn, std::uint32_t index, std::uint32_t length, const Attributes& attributes);
    std::vector<DeltaInsert> to_delta() const;
    void apply_delta(Transaction& txn, const std::vector<DeltaOp>& delta);

    // Each opens its own transaction.
    void insert(std::uint32_t index, std::string_view text, const std::optional<Attributes>& attributes = std::nullopt);
    void remove_range(std::uint32_t index, std::uint32_t length);
    void format(std::uint32_t index, std::uint32_t length, const Attributes& attributes);
};

class XmlText : public Text {
public:
    using Text::Text;
    // Attributes of the text node itself (rarely used).
    void set_attribute(Transaction& txn, const std::string& name, const Any& value);
    std::optional<Any> get_attribute(const std::string& name) const;
};

class XmlFragment : public TypeHandle {
public:
    using TypeHandle::TypeHandle;
    std::uint32_t length() const { return t_->length(); }
    // Children in order: XML elements, XML texts (and, from peers, fragments or hooks).
    std::vector<Type*> children() const;
    Type* get(std::uint32_t index) const;
    XmlElement insert_element(Transaction& txn, std::uint32_t index, const std::string& tag);
    XmlText insert_text(Transaction& txn, std::uint32_t index);
    void remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length);
    // XML serialisation of the children, as a peer's toString gives it.
    std::string to_string() const;
};

class XmlElement : public XmlFragment {
public:
    using XmlFragment::XmlFragment;
    const std::string& tag() const { return t_->name(); }
    void set_attribute(Transaction& txn, const std::string& name, const Any& value);
    void remove_attribute(Transaction& txn, const std::string& name);
    std::optional<Value> get_attribute(const std::string& name) const;
    // Present attributes in the order their names were first set.
    std::vector<std::pair<std::string, Value>> attributes() const;
    std::vector<std::pair<std::string, Value>> get_attributes() const { return attributes(); }
};

class Map : public TypeHandle {
public:
    using TypeHandle::TypeHandle;
    void set(Transaction& txn, const std::string& key, const Any& value);
    // Creates a nested type under `key`.
    Type* set_type(Transaction& txn, const std::string& key, TypeRef kind, const std::string& tag = {});
    void remove(Transaction& txn, const std::string& key);
    std::optional<Value> get(const std::string& key) const;
    std::vector<std::pair<std::string, Value>> entries() const;
    std::size_t size() const;
};

class Array : public TypeHandle {
public:
    using TypeHandle::TypeHandle;
    std::uint32_t length() const { return t_->length(); }
    void insert(Transaction& txn, std::uint32_t index, const std::vector<Any>& values);
    Type* insert_type(Transaction& txn, std::uint32_t index, TypeRef kind, const std::string& tag = {});
    // After the last item of the list (deleted or not), as peers append.
    void push(Transaction& txn, const std::vector<Any>& values);
    void remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length);
    std::vector<Value> values() const;
};

// JSON text of any shared type, in the form a peer's toJSON gives (strings for texts, XML
// strings for XML types).
std::string type_to_json(const Type* t);

// The document-level calls under their usual free-function names.
inline Result<Ok> apply_update(Doc& doc, const Bytes& update, std::string origin = "remote") {
    return doc.apply_update(update, std::move(origin));
}
inline Bytes encode_state_as_update(const Doc& doc, const Bytes& state_vector = {}) {
    return doc.encode_state_as_update(state_vector);
}
inline Bytes encode_state_vector(const Doc& doc) { return doc.encode_state_vector(); }

// Free functions on update bytes, without a document.
Result<Bytes> merge_updates(const std::vector<Bytes>& updates);
Result<Bytes> diff_update(const Bytes& update, const Bytes& state_vector);
Result<Bytes> encode_state_vector_from_update(const Bytes& update);
Result<StateVector> decode_state_vector(const Bytes& bytes);
Bytes encode_state_vector(const StateVector& sv);

}  // namespace crdt
