// The reader and writer of the records in billing.h, compiled once here.
#include "sdk/models/billing.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<SettingsBillingShowResultPrice> = sdk::record("SettingsBillingShowResultPrice",
    sdk::required("seats", &SettingsBillingShowResultPrice::seats),
    sdk::required("base", &SettingsBillingShowResultPrice::base),
    sdk::required("member", &SettingsBillingShowResultPrice::member),
    sdk::required("total", &SettingsBillingShowResultPrice::total),
    sdk::required("currency", &SettingsBillingShowResultPrice::currency));

// All three keys must come together; having no subscription is expressed one level up, by the
// optional "subscription" of SettingsBillingShowResult. Nothing here derives active from
// paid_until, so the two are read independently.
template <>
constexpr auto record_table<SettingsBillingShowResultSubscription> = sdk::record("SettingsBillingShowResultSubscription",
    sdk::required("paid_until", &SettingsBillingShowResultSubscription::paid_until),
    sdk::required("seats", &SettingsBillingShowResultSubscription::seats),
    sdk::required("active", &SettingsBillingShowResultSubscription::active));

// The kind is matched by the wire names of WalletEntryKind, so "top_up" becomes TopUp. Both amount
// and balance_after are taken as sent, and no running balance is worked out here.
template <>
constexpr auto record_table<WalletEntry> = sdk::record("WalletEntry",
    sdk::required("id", &WalletEntry::id),
    sdk::required("kind", &WalletEntry::kind),
    sdk::required("amount", &WalletEntry::amount),
    sdk::required("balance_after", &WalletEntry::balance_after),
    sdk::optional("covers_until", &WalletEntry::covers_until),
    sdk::optional("note", &WalletEntry::note),
    sdk::optional("created_at", &WalletEntry::created_at));

// A payment can be read before it is paid, because paid_at and pay_url may be missing while
// status, price and amount may not. The status and paid_at are separate rows, so neither is filled
// in from the other.
template <>
constexpr auto record_table<Payment> = sdk::record("Payment",
    sdk::required("id", &Payment::id),
    sdk::required("status", &Payment::status),
    sdk::required("price", &Payment::price),
    sdk::required("amount", &Payment::amount),
    sdk::required("currency", &Payment::currency),
    sdk::required("seats", &Payment::seats),
    sdk::optional("pay_url", &Payment::pay_url),
    sdk::optional("paid_at", &Payment::paid_at),
    sdk::optional("created_at", &Payment::created_at));

// The nested records are read through their own tables above. An empty wallet history still needs
// "entries":[], whereas subscription and payment may be left out. The balance has its own key and
// is not summed from the entries.
template <>
constexpr auto record_table<SettingsBillingShowResult> = sdk::record("SettingsBillingShowResult",
    sdk::required("price", &SettingsBillingShowResult::price),
    sdk::required("can_pay", &SettingsBillingShowResult::can_pay),
    sdk::required("can_pay_from_wallet", &SettingsBillingShowResult::can_pay_from_wallet),
    sdk::optional("subscription", &SettingsBillingShowResult::subscription),
    sdk::required("balance", &SettingsBillingShowResult::balance),
    sdk::required("entries", &SettingsBillingShowResult::entries),
    sdk::optional("payment", &SettingsBillingShowResult::payment));

// The readers and writers.

VURO_SDK_CODEC(SettingsBillingShowResultPrice)
VURO_SDK_CODEC(SettingsBillingShowResultSubscription)
VURO_SDK_CODEC(WalletEntry)
VURO_SDK_CODEC(Payment)
VURO_SDK_CODEC(SettingsBillingShowResult)
VURO_SDK_VALUE_CODEC(WalletEntryKind)
VURO_SDK_VALUE_CODEC(PaymentStatus)

}  // namespace sdk
