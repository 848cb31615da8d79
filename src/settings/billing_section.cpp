/*
 * Presents the plan's price, the subscription, the wallet's entries and the payment for a month.
 * The free functions in billing turn service records into texts for a given locale, while
 * BillingSection holds the last good answer in billing_ and derives its display fields from it in
 * refresh_texts. That function emits nothing, so its callers emit changed() after it. A checkout
 * runs from pay to finish_paying, which either loads again or hands a payment page to the browser.
 * Failures leave the billing already shown in place.
 */
#include "settings/billing_section.h"

#include <QDesktopServices>
#include <QVariantMap>

#include <unordered_map>

#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "sdk/api/settings.h"
#include "settings/money.h"
#include "view_failure.h"

#ifndef VURO_PUBLIC_OFFER_URL
// Applies only when the build has not defined the macro itself; a value given by the build wins.
#define VURO_PUBLIC_OFFER_URL ""
#endif

namespace billing {

std::string public_offer_url() { return VURO_PUBLIC_OFFER_URL; }

// The order of the tests decides the text. With a total of 1000 and a balance of 300 that cannot
// cover it alone, the label names 1000 as the price and 700 for the card, even if a subscription
// is active; the extend wording is reached only without a positive balance.
std::string pay_label(const sdk::SettingsBillingShowResult& billing, std::string_view locale) {
    const std::string& currency = billing.price.currency;
    const std::string price = format_money(billing.price.total, currency, locale);
    if (billing.can_pay_from_wallet) return i18n::translate_with("billing.pay_from_wallet", {{"price", price}});
    if (billing.balance > 0) {
        // The card pays what the wallet leaves (wrapping, never undefined, for amounts no service sends).
        const auto card = std::int64_t(std::uint64_t(billing.price.total) - std::uint64_t(billing.balance));
        return i18n::translate_with("billing.pay_with_wallet",
                                    {{"price", price}, {"card", format_money(card, currency, locale)}});
    }
    if (billing.subscription && billing.subscription->active) {
        return i18n::translate_with("billing.extend", {{"price", price}});
    }
    return i18n::translate_with("billing.pay", {{"price", price}});
}

std::vector<PriceRow> price_rows(const sdk::SettingsBillingShowResultPrice& price, std::string_view locale) {
    const auto money = [&](std::int64_t amount) { return format_money(amount, price.currency, locale); };
    // One seat is left out of the member count. For 4 seats at 200 a member, others is 3: the
    // label carries the single price of 200 and the amount column 600. With 1 seat, others is 0,
    // so the label says there are no members and the amount is zero.
    const std::int64_t others = price.seats - 1;
    std::string members = others == 0 ? i18n::translate("billing.no_members")
                                      : i18n::translate_with("billing.members_line",
                                                             {{"people", i18n::translate_plural("billing.people", others)},
                                                              {"price", money(price.member)}});
    // Wrapping multiplication: a price the service could never send still gives some text.
    const auto members_total = std::int64_t(std::uint64_t(price.member) * std::uint64_t(others));
    // The section's list model takes the icon as the row's key, so the three icons must stay
    // different from each other.
    return {
        {"check", i18n::translate("billing.base_line"), money(price.base)},
        {"users", std::move(members), money(members_total)},
        {"bot", i18n::translate("billing.agents_line"), money(0)},
    };
}

EntryRow entry_row(const sdk::WalletEntry& entry, std::string_view currency, std::string_view locale) {
    using Kind = sdk::WalletEntryKind;
    EntryRow row;
    row.key = entry.id;
    // The default branch takes in the remaining known kinds as well as unrecognized ones, so a new
    // kind gets the undo icon until it has a case of its own.
    switch (entry.kind.value()) {
        case Kind::TopUp: row.icon = "arrow-down-left"; break;
        case Kind::Gift: row.icon = "gift"; break;
        case Kind::SubscriptionCharge: row.icon = "arrow-up-right"; break;
        case Kind::GiftedAccess: row.icon = "ticket"; break;
        default: row.icon = "undo-2"; break;
    }
    // A kind this program does not know is not called a chargeback: it gets a neutral title.
    row.title = entry.kind == Kind::Unrecognized ? i18n::translate("billing.kinds.other")
                                                 : i18n::translate("billing.kinds." + std::string(entry.kind.wire()));
    // Collects only the parts that are present, in the order end date, note, creation date, so the
    // join below never leaves a stray separator: an entry with just a note shows the note alone.
    std::vector<std::string> parts;
    if (entry.covers_until) parts.push_back(i18n::translate_with("billing.until", {{"date", format_date(*entry.covers_until)}}));
    if (entry.note) parts.push_back(*entry.note);
    if (entry.created_at) parts.push_back(format_date(*entry.created_at));
    for (std::size_t i = 0; i < parts.size(); ++i) row.sub_line += (i ? " \u00B7 " : "") + parts[i];
    // An entry with amount 0 leaves amount and balance_after empty, and has_amount tells the view
    // so. Only the plus is added here; a negative amount takes its text from format_money
    // unchanged.
    row.has_amount = entry.amount != 0;
    row.positive = entry.amount > 0;
    if (row.has_amount) {
        row.amount = (row.positive ? "+" : "") + format_money(entry.amount, currency, locale);
        row.balance_after = i18n::translate_with("billing.balance_after",
                                                 {{"balance", format_money(entry.balance_after, currency, locale)}});
    }
    return row;
}

}  // namespace billing

namespace settings {

namespace {

using billing::EntryRow;

kit::RecordRoles<billing::PriceRow> price_roles() {
    return {
        kit::role("icon", &billing::PriceRow::icon),
        kit::role("label", &billing::PriceRow::label),
        kit::role("amount", &billing::PriceRow::amount),
    };
}

kit::RecordRoles<EntryRow> entry_roles() {
    return {
        kit::role("key", &EntryRow::key),
        kit::role("icon", &EntryRow::icon),
        kit::role("title", &EntryRow::title),
        kit::role("sub_line", &EntryRow::sub_line),
        kit::role("has_amount", &EntryRow::has_amount),
        kit::role("positive", &EntryRow::positive),
        kit::role("amount", &EntryRow::amount),
        kit::role("balance_after", &EntryRow::balance_after),
    };
}

// Guards what is handed to the desktop opener, which would otherwise also launch handlers for
// other schemes such as file or mailto. QUrl lowercases the scheme, so "HTTPS" passes too; an
// address without a host is refused.
bool web_address(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString qtext(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

BillingSection::BillingSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      offer_url_(billing::public_offer_url()),
      open_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      price_rows_(price_roles()),
      entries_(entry_roles()) {
    // Amounts and dates depend on the locale as well as the words, so the texts are rebuilt from
    // billing_ before changed() makes the view read them again.
    i18n::on_language_changed(this, [this] {
        refresh_texts();
        Q_EMIT changed();
    });
    load();
}

bool BillingSection::can_pay() const { return billing_ && (billing_->can_pay || billing_->can_pay_from_wallet); }

void BillingSection::set_offer_url(std::string url) {
    offer_url_ = std::move(url);
    Q_EMIT changed();
}

void BillingSection::load() {
    if (!api_) return;
    // Numbers this request so that only the latest answer counts: if refresh starts load 2 while
    // load 1 is still out, answer 1 no longer matches and is ignored.
    const std::uint64_t generation = ++load_generation_;
    // The loading state is shown only while there is no billing yet; later loads run behind what
    // is on screen.
    if (!billing_) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_] { return sdk::settings::billing_show(api, std::nullopt); },
        [generation](BillingSection& self, sdk::Result<sdk::SettingsBillingShowResult> result) {
            if (generation == self.load_generation_) self.apply_billing(std::move(result));
        });
}

void BillingSection::apply_billing(sdk::Result<sdk::SettingsBillingShowResult> result) {
    if (result) {
        billing_ = std::move(*result);
        load_ = kit::LoadState::done();
        // The texts must be rebuilt from the new billing_ before the changed() at the end, or the
        // view would read the old ones.
        refresh_texts();
    } else {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load the billing")});
        // A failed reload leaves load_ ready, since the earlier billing is still on display; only
        // a section without any billing turns to failed.
        if (!billing_) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
    }
    Q_EMIT changed();
}

void BillingSection::pay() {
    if (paying_ || !api_ || !can_pay()) return;
    // Set before the request starts, so a second press meets the guard above and cannot begin
    // another checkout. finish_paying clears it on every outcome.
    paying_ = true;
    Q_EMIT changed();
    bridge::spawn_for(
        this, [api = api_] { return sdk::settings::billing_checkout(api); },
        [](BillingSection& self, sdk::Result<sdk::Payment> result) { self.finish_paying(std::move(result)); });
}

void BillingSection::finish_paying(sdk::Result<sdk::Payment> result) {
    paying_ = false;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("start paying for a month")});
        notice_ = qtext(i18n::translate("billing.pay_failed"));
    } else if (result->status == sdk::PaymentStatus::Paid) {
        notice_ = qtext(i18n::translate("billing.paid"));
        // The payment has changed the subscription or the wallet, so the billing is fetched again.
        // The notice stays, because load does not touch it; refresh is what clears it.
        load();
    } else {
        // "Opened in the browser" only when a payment page really went to the browser.
        const QUrl page = result->pay_url ? QUrl(qtext(*result->pay_url), QUrl::StrictMode) : QUrl();
        // The order matters: the address is checked first, then that an opener is set, and only
        // then is it called. Strict parsing makes a malformed address invalid instead of repairing
        // it, and a missing pay_url gives an empty QUrl, which fails the same check.
        if (web_address(page) && open_ && open_(page)) {
            notice_ = qtext(i18n::translate("billing.pay_in_browser"));
        } else {
            view_failure::handle_text("the payment came without a page to open",
                                      {.report = view_failure::Report::failure("start paying for a month")});
            notice_ = qtext(i18n::translate("billing.pay_failed"));
        }
    }
    Q_EMIT changed();
}

void BillingSection::refresh() {
    notice_.clear();
    Q_EMIT changed();
    load();
}

void BillingSection::open_offer() {
    const QUrl url(qtext(offer_url_), QUrl::StrictMode);
    if (web_address(url) && open_) open_(url);
}

// Derives every text, status and row from billing_ and the current locale, so it can be run again
// at will. Without billing it returns early and leaves the fields untouched.
void BillingSection::refresh_texts() {
    if (!billing_) return;
    const std::string locale = i18n::current_locale();
    const auto& price = billing_->price;
    price_line_ = qtext(i18n::translate_with("billing.per_month",
                                            {{"price", billing::format_money(price.total, price.currency, locale)}}));
    price_rows_.replace(billing::price_rows(price, locale));
    const auto& subscription = billing_->subscription;
    if (!subscription) {
        status_ = billing::Status::None;
        status_text_ = qtext(i18n::translate("billing.none"));
    } else {
        // A subscription that exists but is no longer active counts as Ended; None is kept for
        // having no subscription at all.
        status_ = subscription->active ? billing::Status::Active : billing::Status::Ended;
        status_text_ = qtext(i18n::translate_with(subscription->active ? "billing.active" : "billing.ended",
                                                 {{"date", billing::format_date(subscription->paid_until)}}));
    }
    pay_label_ = qtext(billing::pay_label(*billing_, locale));
    balance_text_ = qtext(i18n::translate_with(
        "billing.balance", {{"balance", billing::format_money(billing_->balance, price.currency, locale)}}));
    std::vector<EntryRow> rows;
    rows.reserve(billing_->entries.size());
    std::unordered_map<std::string, int> seen;
    for (const auto& entry : billing_->entries) {
        auto row = billing::entry_row(entry, price.currency, locale);
        // Counts by the original id, before a suffix is added. Three entries with id "a" get the
        // keys "a", "a#1" and "a#2", so the list model can tell the repeats apart.
        const int n = seen[row.key]++;
        if (n > 0) row.key += "#" + std::to_string(n);
        rows.push_back(std::move(row));
    }
    entries_.replace(std::move(rows));
}

}  // namespace settings
