#pragma once

// Saving the account's appearance settings (language, theme) on the service without waiting.
//
// The theme and language setters each send one PATCH /settings/account. Sent as independent
// detached requests, two quick changes could reach the service in either order and leave the
// older value in force; so the saves go through one queue, one request at a time, in the order
// they were asked for. A queued save that a later one fully covers (the later one sets every
// member it sets) is dropped: the last one wins either way and one request is saved.
//
//   general::save_account_settings_in_order(session_api, update);   // UI thread, never waits

#include <memory>

#include <qcoro/qcorotask.h>

#include "sdk/api_client.h"
#include "sdk/models/account.h"

namespace general {

// The network job: PATCH /settings/account; the answer is dropped; a failure is reported as
// "save the account settings" (a connection failure on standard error only). Never retried.
QCoro::Task<> save_account_settings(std::shared_ptr<sdk::ApiClient> client, sdk::AccountSettingsUpdate update);

// The queue behind save_account_settings_in_order; tests make their own.
class AccountSettingsSaves {
public:
    AccountSettingsSaves();
    ~AccountSettingsSaves();
    AccountSettingsSaves(const AccountSettingsSaves&) = delete;
    AccountSettingsSaves& operator=(const AccountSettingsSaves&) = delete;

    // Queues the save and returns at once; the saves run on the network runtime in call order.
    void save(std::shared_ptr<sdk::ApiClient> client, sdk::AccountSettingsUpdate update);
    // Nothing queued and nothing in flight.
    bool idle() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// save() on the program's one queue.
void save_account_settings_in_order(std::shared_ptr<sdk::ApiClient> client, sdk::AccountSettingsUpdate update);

}  // namespace general
