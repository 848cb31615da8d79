#pragma once

// The billing section: the single plan with what a month costs for the people in the user's
// projects, the subscription's state, the pay button (from the wallet, part wallet and part
// card, extend, or pay), the notice after a payment attempt, the public offer and the wallet's
// transactions. Every amount is shown in the price's currency.
//
//   auto* section = new settings::BillingSection(api);   // loads at once
//   section->pay();       // POST /settings/billing/checkout: "paid" reloads; another status opens
//                         // the payment page (http and https only) in the browser
//   section->refresh();   // clears the notice and loads again
//   BillingSectionView.qml { section: section }           the view

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/models/billing.h"
#include "sdk/result.h"

namespace sdk {
class ApiClient;
}

namespace billing {

// The public offer's address the program was built with (empty: no offer button).
std::string public_offer_url();

// The pay button's text, the first that applies: from the wallet; part from the wallet and the
// rest by card (a positive balance); extend (an active subscription); pay.
std::string pay_label(const sdk::SettingsBillingShowResult& billing, std::string_view locale);

// One of the plan card's three price rows.
struct PriceRow {
    std::string icon;  // a name of the icon set: "check"
    std::string label;
    std::string amount;
    bool operator==(const PriceRow&) const = default;
};
std::vector<PriceRow> price_rows(const sdk::SettingsBillingShowResultPrice& price, std::string_view locale);

// The subscription's state in the footer.
enum class Status : std::uint8_t { None, Active, Ended };

// One wallet entry as its row shows it.
struct EntryRow {
    std::string key;  // the row's identity (unique even when an id repeats)
    std::string icon;
    std::string title;
    std::string sub_line;       // "until 01.03.2026 · note · 28.02.2026"
    bool has_amount = false;    // amount 0: no amount column
    bool positive = false;      // shown with "+" in the emphasis colour
    std::string amount;         // "+500 ₽", "-1,200 ₽"
    std::string balance_after;  // "500 ₽ left"
    bool operator==(const EntryRow&) const = default;
};
EntryRow entry_row(const sdk::WalletEntry& entry, std::string_view currency, std::string_view locale);

}  // namespace billing

namespace settings {

class BillingSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(QString price_line READ price_line NOTIFY changed)
    // The plan card's three rows. Roles: icon, label, amount.
    Q_PROPERTY(kit::RecordListModelBase* price_rows READ price_rows CONSTANT)
    Q_PROPERTY(int status READ status NOTIFY changed)  // billing::Status
    Q_PROPERTY(QString status_text READ status_text NOTIFY changed)
    // Card or wallet payment is possible: the pay button, else the coming-soon text.
    Q_PROPERTY(bool can_pay READ can_pay NOTIFY changed)
    Q_PROPERTY(QString pay_label READ pay_label NOTIFY changed)
    Q_PROPERTY(bool paying READ paying NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)  // empty: none
    Q_PROPERTY(bool offer_shown READ offer_shown NOTIFY changed)
    // "Wallet balance: …"
    Q_PROPERTY(QString balance_text READ balance_text NOTIFY changed)
    // Roles: key, icon, title, sub_line, has_amount, positive, amount, balance_after.
    Q_PROPERTY(kit::RecordListModelBase* entries READ entries CONSTANT)

public:
    // Starts the first load at once. The offer button follows the build's address.
    explicit BillingSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);

    kit::LoadState load_state() const { return load_; }
    const std::optional<sdk::SettingsBillingShowResult>& billing() const { return billing_; }
    QString price_line() const { return price_line_; }
    kit::RecordListModelBase* price_rows() { return &price_rows_; }
    const std::vector<billing::PriceRow>& price_records() const { return price_rows_.records(); }
    int status() const { return int(status_); }
    QString status_text() const { return status_text_; }
    bool can_pay() const;
    QString pay_label() const { return pay_label_; }
    bool paying() const { return paying_; }
    QString notice() const { return notice_; }
    bool offer_shown() const { return !offer_url_.empty(); }
    QString balance_text() const { return balance_text_; }
    kit::RecordListModelBase* entries() { return &entries_; }
    const std::vector<billing::EntryRow>& entry_records() const { return entries_.records(); }

    // Opens addresses in the browser (the desktop's opener, http and https only, unless a test
    // sets another); true when the address went out.
    void set_opener(std::function<bool(const QUrl&)> open) { open_ = std::move(open); }
    void set_offer_url(std::string url);

    // GET /settings/billing; a failure is reported and keeps what is shown.
    Q_INVOKABLE void load();
    // The checkout; nothing while one is on its way.
    Q_INVOKABLE void pay();
    // Clears the notice and loads again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open_offer();

    void apply_billing(sdk::Result<sdk::SettingsBillingShowResult> result);
    void finish_paying(sdk::Result<sdk::Payment> result);

Q_SIGNALS:
    void changed();

private:
    void refresh_texts();

    std::shared_ptr<sdk::ApiClient> api_;
    std::optional<sdk::SettingsBillingShowResult> billing_;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    bool paying_ = false;
    QString notice_;
    std::string offer_url_;
    std::function<bool(const QUrl&)> open_;

    QString price_line_;
    kit::RecordListModel<billing::PriceRow, &billing::PriceRow::icon> price_rows_;
    billing::Status status_ = billing::Status::None;
    QString status_text_;
    QString pay_label_;
    QString balance_text_;
    kit::RecordListModel<billing::EntryRow, &billing::EntryRow::key> entries_;
};

}  // namespace settings
