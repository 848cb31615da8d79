/*
 * Declares the value types that one billing answer is read into. SettingsBillingShowResult is the
 * root and holds the price, the balance with its wallet entries, and possibly a subscription and a
 * payment. The JSON keys are paired with the members in billing.cpp, so a new member needs a row
 * there as well. The records compare member by member, which lets a caller tell whether a fresh
 * answer differs from the one it holds.
 */
#pragma once

// The account's billing as the service reports it: prices, the subscription, the wallet and a
// payment. Only read. Money counts hundredths of the currency unit; dates stay the service's text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/enums.h"
#include "sdk/record_table.h"

namespace sdk {

struct WalletEntryKind : StringEnum<WalletEntryKind> {
    // The order must follow wire_names: SubscriptionCharge is 2 and wire_names[2] is
    // "subscription_charge". Unrecognized comes last, at 6, one past the final name, so a new kind
    // goes before it and the array size grows too.
    enum Value : std::uint16_t { TopUp, Gift, SubscriptionCharge, GiftedAccess, Refund, Chargeback, Unrecognized };
    static constexpr std::array<std::string_view, 6> wire_names{
        "top_up", "gift", "subscription_charge", "gifted_access", "refund", "chargeback"};
    using StringEnum::StringEnum;
};

// "canceled" with one l; "cancelled" is not a status the service sends.
struct PaymentStatus : StringEnum<PaymentStatus> {
    // Same pairing by position as WalletEntryKind: Canceled is 3, as is "canceled", and
    // Unrecognized is 7, just past the names.
    enum Value : std::uint16_t { Created, Processing, Paid, Canceled, Expired, Refunded, Chargeback, Unrecognized };
    static constexpr std::array<std::string_view, 7> wire_names{
        "created", "processing", "paid", "canceled", "expired", "refunded", "chargeback"};
    using StringEnum::StringEnum;
};

struct SettingsBillingShowResultPrice {
    std::int64_t seats = 0;
    std::int64_t base = 0;
    std::int64_t member = 0;
    // In hundredths like the other sums, so 1250 stands for 12.50 of the currency.
    std::int64_t total = 0;
    std::string currency;

    using R = SettingsBillingShowResultPrice;
    bool operator==(const R&) const = default;
};

struct SettingsBillingShowResultSubscription {
    std::string paid_until;
    std::int64_t seats = 0;
    bool active = false;

    using R = SettingsBillingShowResultSubscription;
    bool operator==(const R&) const = default;
};

struct WalletEntry {
    std::string id;
    WalletEntryKind kind;
    std::int64_t amount = 0;
    std::int64_t balance_after = 0;
    std::optional<std::string> covers_until;
    std::optional<std::string> note;
    std::optional<std::string> created_at;

    using R = WalletEntry;
    bool operator==(const R&) const = default;
};

struct Payment {
    std::string id;
    PaymentStatus status;
    std::int64_t price = 0;
    std::int64_t amount = 0;
    std::string currency;
    std::int64_t seats = 0;
    std::optional<std::string> pay_url;
    std::optional<std::string> paid_at;
    std::optional<std::string> created_at;

    using R = Payment;
    bool operator==(const R&) const = default;
};

struct SettingsBillingShowResult {
    SettingsBillingShowResultPrice price;
    bool can_pay = false;
    bool can_pay_from_wallet = false;
    // Empty when the answer has no such key, so test it before reading paid_until or active.
    std::optional<SettingsBillingShowResultSubscription> subscription;
    std::int64_t balance = 0;
    std::vector<WalletEntry> entries;
    std::optional<Payment> payment;

    using R = SettingsBillingShowResult;
    // Compares the nested records too, and the entries in order, so the same entries in another
    // order count as a change.
    bool operator==(const R&) const = default;
};

// Read and written by sdk/models/billing.cpp.
VURO_SDK_EXTERN_CODEC(SettingsBillingShowResultPrice)
VURO_SDK_EXTERN_CODEC(SettingsBillingShowResultSubscription)
VURO_SDK_EXTERN_CODEC(WalletEntry)
VURO_SDK_EXTERN_CODEC(Payment)
VURO_SDK_EXTERN_CODEC(SettingsBillingShowResult)
VURO_SDK_EXTERN_VALUE_CODEC(WalletEntryKind)
VURO_SDK_EXTERN_VALUE_CODEC(PaymentStatus)

}  // namespace sdk
