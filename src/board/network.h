#pragma once

// How the board reaches the service: one request at a time, answered later on the UI thread.
// The board sends the sdk's calls (the `*_call` functions of sdk/api) and reads the answers with
// the sdk's record readers; tests put a recording fake in place of the service.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "sdk/api/call.h"
#include "sdk/api_client.h"
#include "sdk/http.h"
#include "sdk/json.h"
#include "sdk/json_document.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace board {

using Request = sdk::api::Call;

using Reply = sdk::Result<sdk::JsonDocument>;

class Network {
public:
    virtual ~Network() = default;
    // Sends the request; `done` runs on the calling (UI) thread with the answer, and only while
    // `owner` lives. A request whose owner is gone may be abandoned.
    virtual void send(Request request, QObject* owner, std::function<void(Reply)> done) = 0;
};

// The service through the API client, on the network runtime.
std::shared_ptr<Network> api_network(std::shared_ptr<sdk::ApiClient> client);

// ---- Task records as the board keeps them
//
// A card needs neither the description (`body_doc`) nor the comments, attachments or reactions
// of a task record, and reading them is most of the cost of a page or an event: the readers
// below pass over those members (a page of 500 records reads in a fraction of the time), leave
// `body` empty, and read every other member as `sdk::Task` does, with the same failures.

using CardPtr = std::shared_ptr<const sdk::Task>;

// One element of a page or an event as a card.
sdk::Result<CardPtr> read_card(simdjson::dom::element value);
// An event's task (JSON held as sdk::Json): the members read by read_card, written out and read.
sdk::Result<CardPtr> read_card(const sdk::Json& value);

// A page of a column's tasks: {"tasks": [...], "has_more": bool}.
struct CardPage {
    std::vector<CardPtr> tasks;
    bool has_more = false;
};
sdk::Result<CardPage> read_card_page(const Reply& reply);

}  // namespace board
