#include "board/network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "board/model.h"
#include "bridge.h"
#include "realtime/hub.h"
#include "sdk/models/task_table.h"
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
    constexpr auto member = std::get<I>(sdk::record_table<sdk::Task>.members);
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
        card_record(std::make_index_sequence<std::remove_cvref_t<decltype(sdk::record_table<sdk::Task>)>::size>{});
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

// JSON text of held values, written for the record reader to read back. Strings of valid UTF-8
// (checked only when they hold more than ASCII) are escaped here, numbers written by std::to_chars (the shortest text that reads back as the
// same value; a whole double keeps its ".0", so it still reads as a double), and anything else
// (invalid UTF-8, binary values) goes through nlohmann's serializer, which replaces what it
// cannot write. Far quicker than that serializer, which checks every byte of every string.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out)
        : out_(out), fallback_(nlohmann::detail::output_adapter<char>(out), ' ', sdk::Json::error_handler_t::replace) {}

    void value(const sdk::Json& value) {
        switch (value.type()) {
        case sdk::Json::value_t::null: out_ += "null"; return;
        case sdk::Json::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; return;
        case sdk::Json::value_t::number_integer: number(value.get<std::int64_t>()); return;
        case sdk::Json::value_t::number_unsigned: number(value.get<std::uint64_t>()); return;
        case sdk::Json::value_t::number_float: real(value.get<double>()); return;
        case sdk::Json::value_t::string: string(value.get_ref<const std::string&>()); return;
        case sdk::Json::value_t::array: {
            out_ += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out_ += ',';
                first = false;
                this->value(item);
            }
            out_ += ']';
            return;
        }
        case sdk::Json::value_t::object: {
            out_ += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out_ += ',';
                first = false;
                member(it.key(), it.value());
            }
            out_ += '}';
            return;
        }
        default: fallback_.dump(value, false, false, 0); return;
        }
    }

    void member(const std::string& key, const sdk::Json& item) {
        string(key);
        out_ += ':';
        value(item);
    }

    void string(const std::string& text) {
        const std::size_t start = out_.size();
        out_ += '"';
        std::size_t plain_from = 0;
        unsigned char seen = 0;  // the bits of every byte: the top one tells of non-ASCII text
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Eight plain ASCII bytes at a time are passed over whole.
            if (i % 8 == 0) {
                while (i + 8 <= text.size() && plain_word(text.data() + i)) i += 8;
                if (i == text.size()) break;
            }
            const auto byte = static_cast<unsigned char>(text[i]);
            seen |= byte;
            if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
            out_.append(text, plain_from, i - plain_from);
            plain_from = i + 1;
            switch (byte) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\t': out_ += "\\t"; break;
            case '\r': out_ += "\\r"; break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[byte >> 4];
                out_ += hex[byte & 0xf];
            }
            }
        }
        out_.append(text, plain_from, text.size() - plain_from);
        out_ += '"';
        if ((seen & 0x80) && !simdjson::validate_utf8(text.data(), text.size())) {
            out_.resize(start);
            fallback_.dump(sdk::Json(text), false, false, 0);
        }
    }

private:
    // Whether none of eight bytes is a control character, a quote, a backslash or non-ASCII.
    static bool plain_word(const char* bytes) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        const std::uint64_t below_space = (word - 0x20 * ones) & ~word & highs;
        return ((word & highs) | below_space | has_zero(word ^ ('"' * ones)) | has_zero(word ^ ('\\' * ones))) == 0;
    }

    template <class Number>
    void number(Number n) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
        out_.append(buffer, end);
    }

    void real(double n) {
        if (!std::isfinite(n)) {
            out_ += "null";  // as nlohmann writes it
            return;
        }
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
        const std::string_view text(buffer, std::size_t(end - buffer));
        out_ += text;
        if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
    }

    std::string& out_;
    nlohmann::detail::serializer<sdk::Json> fallback_;
};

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
    // The kept members written out, then read as a page element is.
    std::string text;
    text.reserve(1024);
    JsonWriter writer(text);
    text += '{';
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!kept(it.key())) continue;
        if (text.size() > 1) text += ',';
        if (it.key() == "body" && it.value().is_string()) {
            text += R"("body":"")";  // a card keeps no description text; escaping it is costly
            continue;
        }
        writer.member(it.key(), it.value());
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
    auto sent = sdk::api::send(client, std::move(request));
    auto reply = co_await std::move(sent);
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
