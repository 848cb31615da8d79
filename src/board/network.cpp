#include "board/network.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "board/model.h"
#include "bridge.h"
#include "realtime/hub.h"
#include "sdk/record.h"

namespace board {

namespace {

// ---- Cards

constexpr std::string_view skipped_members[] = {"body_doc", "comments", "attachments", "reactions"};

constexpr bool kept(std::string_view key) {
    return std::find(std::begin(skipped_members), std::end(skipped_members), key) == std::end(skipped_members);
}

template <std::size_t I>
constexpr auto kept_member() {
    constexpr auto member = std::get<I>(sdk::Task::json_record.members);
    if constexpr (kept(member.key)) return std::tuple(member);
    else return std::tuple<>();
}

template <std::size_t... I>
constexpr auto card_record(std::index_sequence<I...>) {
    return std::apply([](auto... members) { return sdk::record("Task", members...); },
                      std::tuple_cat(kept_member<I>()...));
}

// A task read with the Task table less the skipped members (the record reader passes over
// members its table does not name). `body` is read, so that a record without it fails as a
// task does, and then left empty.
struct CardTask : sdk::Task {
    static constexpr auto json_record =
        card_record(std::make_index_sequence<std::remove_cvref_t<decltype(sdk::Task::json_record)>::size>{});
};

// A page element: the card it reads as.
struct CardSlot {
    CardPtr task;
};

struct CardPageRecord {
    std::vector<CardSlot> tasks;
    bool has_more = false;

    static constexpr auto json_record = sdk::record("ColumnsTasksResult",
        sdk::required("tasks", &CardPageRecord::tasks),
        sdk::required("has_more", &CardPageRecord::has_more));
};

// Whether a key is written as it is between quotes (printable ASCII without quote or backslash).
bool plain_key(std::string_view key) {
    return std::all_of(key.begin(), key.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
    });
}

}  // namespace
}  // namespace board

template <>
struct sdk::JsonCodec<board::CardSlot> {
    static bool read(simdjson::dom::element value, board::CardSlot& out, std::string& error) {
        auto card = std::make_shared<board::CardTask>();
        if (!JsonCodec<board::CardTask>::read(value, *card, error)) return false;
        card->body.clear();  // a card keeps no description text
        out.task = std::move(card);
        return true;
    }
};

namespace board {

sdk::Result<CardPtr> read_card(simdjson::dom::element value) {
    sdk::JsonCodec<CardSlot> codec;
    CardSlot slot;
    std::string error;
    if (!codec.read(value, slot, error)) return sdk::Error::decode(std::move(error));
    return std::move(slot.task);
}

sdk::Result<CardPtr> read_card(const sdk::Json& value) {
    if (!value.is_object()) return read_card(sdk::JsonDocument::from_json(value).root());
    // The kept members written out with one serializer, then read as a page element is.
    std::string text;
    text.reserve(1024);
    nlohmann::detail::serializer<sdk::Json> serializer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                       sdk::Json::error_handler_t::replace);
    text += '{';
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!kept(it.key())) continue;
        if (text.size() > 1) text += ',';
        if (it.key() == "body" && it.value().is_string()) {
            text += R"("body":"")";  // a card keeps no description text; escaping it is costly
            continue;
        }
        if (plain_key(it.key())) {
            text += '"';
            text += it.key();
            text += '"';
        } else {
            serializer.dump(sdk::Json(it.key()), false, false, 0);
        }
        text += ':';
        serializer.dump(it.value(), false, false, 0);
    }
    text += '}';
    const auto document = sdk::JsonDocument::parse(std::string_view(text));
    return read_card(document.root());
}

sdk::Result<CardPage> read_card_page(const Reply& reply) {
    auto page = sdk::decode<CardPageRecord>(reply);
    if (!page) return page.error();
    CardPage out;
    out.has_more = page->has_more;
    out.tasks.reserve(page->tasks.size());
    for (auto& slot : page->tasks) out.tasks.push_back(std::move(slot.task));
    return out;
}

namespace {

QCoro::Task<Reply> send_request(std::shared_ptr<sdk::ApiClient> client, Request request) {
    auto reply = co_await client->send(std::move(request.method), std::move(request.path), std::move(request.query),
                                       std::move(request.body));
    co_return reply;
}

class ApiNetwork final : public Network {
public:
    explicit ApiNetwork(std::shared_ptr<sdk::ApiClient> client) : client_(std::move(client)) {}

    void send(Request request, QObject* owner, std::function<void(Reply)> done) override {
        bridge::spawn_for(
            owner, [client = client_, request = std::move(request)] { return send_request(client, request); },
            [done = std::move(done)](QObject&, Reply reply) { done(std::move(reply)); });
    }

private:
    std::shared_ptr<sdk::ApiClient> client_;
};

class RealtimeHub final : public Hub {
public:
    explicit RealtimeHub(realtime::Realtime& hub) : hub_(&hub) {}

    void subscribe(const std::string& channel) override {
        if (hub_) hub_->subscribe(channel);
    }
    void unsubscribe(const std::string& channel) override {
        if (hub_) hub_->unsubscribe(channel);
    }
    void trigger(const std::string& channel, const std::string& event, sdk::Json data) override {
        if (hub_) hub_->trigger(channel, event, std::move(data));
    }
    QMetaObject::Connection follow(QObject* receiver,
                                   std::function<void(const realtime::RealtimeEvent&)> handler) override {
        if (!hub_) return {};
        return QObject::connect(hub_, &realtime::Realtime::event, receiver, std::move(handler));
    }

private:
    QPointer<realtime::Realtime> hub_;
};

}  // namespace

std::shared_ptr<Network> api_network(std::shared_ptr<sdk::ApiClient> client) {
    return std::make_shared<ApiNetwork>(std::move(client));
}

std::shared_ptr<Hub> realtime_hub(realtime::Realtime& hub) { return std::make_shared<RealtimeHub>(hub); }

}  // namespace board
