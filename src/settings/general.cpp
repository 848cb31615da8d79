/*
 * Sends account settings in the background through a queue that one drain coroutine empties at a
 * time. save() adds to the queue and starts a drain if none runs; both sides share the state under
 * its lock.
 */
#include "settings/general.h"

#include <deque>
#include <mutex>
#include <utility>

#include "sdk/api/settings.h"
#include "bridge.h"
#include "view_failure.h"

namespace general {

QCoro::Task<> save_account_settings(std::shared_ptr<sdk::ApiClient> client, sdk::AccountSettingsUpdate update) {
    auto saved = co_await sdk::settings::update_account(std::move(client), std::move(update));
    // The failure ends here, so drain() goes on to the next save.
    if (!saved) view_failure::handle(saved.error(), {.report = view_failure::Report::api("save the account settings")});
}

struct AccountSettingsSaves::State {
    struct Pending {
        std::shared_ptr<sdk::ApiClient> client;
        sdk::AccountSettingsUpdate update;
    };
    mutable std::mutex lock;
    std::deque<Pending> queue;
    bool running = false;  // a drain is on the network runtime
};

namespace {

bool covers(const sdk::AccountSettingsUpdate& later, const sdk::AccountSettingsUpdate& earlier) {
    // A theme save covers an earlier theme save but not an earlier locale save.
    return (!earlier.theme || later.theme) && (!earlier.color_scheme || later.color_scheme) &&
           (!earlier.locale || later.locale);
}

QCoro::Task<> drain(std::shared_ptr<AccountSettingsSaves::State> state) {
    for (;;) {
        AccountSettingsSaves::State::Pending next;
        {
            // The check and the clearing of `running` share one lock, or a save queued between
            // them would find a drain running and be left waiting. The lock is released before the
            // co_await below.
            std::lock_guard guard(state->lock);
            if (state->queue.empty()) {
                state->running = false;
                co_return;
            }
            next = std::move(state->queue.front());
            state->queue.pop_front();
        }
        co_await save_account_settings(std::move(next.client), std::move(next.update));
    }
}

}  // namespace

AccountSettingsSaves::AccountSettingsSaves() : state_(std::make_shared<State>()) {}
AccountSettingsSaves::~AccountSettingsSaves() = default;

void AccountSettingsSaves::save(std::shared_ptr<sdk::ApiClient> client, sdk::AccountSettingsUpdate update) {
    bool start = false;
    {
        std::lock_guard guard(state_->lock);
        // Reaches waiting saves only, as the one in flight has left the queue. With theme light
        // and a locale waiting, theme dark leaves the locale, then dark.
        std::erase_if(state_->queue, [&](const State::Pending& pending) {
            return pending.client == client && covers(update, pending.update);
        });
        state_->queue.push_back({std::move(client), std::move(update)});
        if (!state_->running) {
            state_->running = true;
            start = true;
        }
    }
    // The drain holds its own reference to the state, so the queue may outlive this object.
    if (start) bridge::spawn_detached([state = state_] { return drain(state); });
}

bool AccountSettingsSaves::idle() const {
    std::lock_guard guard(state_->lock);
    return !state_->running && state_->queue.empty();
}

void save_account_settings_in_order(std::shared_ptr<sdk::ApiClient> client, sdk::AccountSettingsUpdate update) {
    static AccountSettingsSaves saves;
    saves.save(std::move(client), std::move(update));
}

}  // namespace general
