// The account sections' pieces without a window: money and dates, the pay button's label, the
// plan's price rows, wallet rows, the profile's and the security card's request bodies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "i18n.h"
#include "sdk/json.h"
#include "sdk/record.h"
#include "settings/billing_section.h"
#include "settings/money.h"
#include "settings/profile_section.h"
#include "settings/security.h"
#include "settings/sessions_section.h"

namespace {

// Written as an escape because a no-break space looks like a plain one in the source. It stands
// before the currency and, in Russian, between groups of digits.
const std::string nbsp = "\u00A0";
// Replaces the code only for "RUB" in capitals; "USD" and "rub" are printed as they come.
const std::string rub = "\u20BD";

struct MoneyCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // In hundredths of the currency: 1001 is written 10.01.
    std::int64_t amount;
    const char* currency;
    const char* locale;
    std::string text;
};

class FormatMoney : public testing::TestWithParam<MoneyCase> {};

TEST_P(FormatMoney, WritesSignGroupsCentsAndCurrency) {
    const auto& c = GetParam();
    EXPECT_EQ(billing::format_money(c.amount, c.currency, c.locale), c.text);
}

// Cents appear only when they are not zero: 100100 gives 1,001 but 1001 gives 10.01. The Russian
// style needs a locale that starts with "ru"; the single letter "r" gets the English one. The
// lowest 64-bit amount is here because its positive counterpart does not fit the type, so simply
// negating it before taking digits would overflow.
INSTANTIATE_TEST_SUITE_P(Table, FormatMoney, testing::Values(
    MoneyCase{"grouped_en", 123456789, "RUB", "en", "1,234,567.89" + nbsp + rub},
    MoneyCase{"grouped_ru", 123456789, "RUB", "ru", "1" + nbsp + "234" + nbsp + "567,89" + nbsp + rub},
    MoneyCase{"ru_region", 100100, "RUB", "ru-RU", "1" + nbsp + "001" + nbsp + rub},
    MoneyCase{"one_character_locale", 100100, "RUB", "r", "1,001" + nbsp + rub},
    MoneyCase{"whole_only", 500000, "RUB", "en", "5,000" + nbsp + rub},
    MoneyCase{"ten_exactly", 1000, "RUB", "en", "10" + nbsp + rub},
    MoneyCase{"one_cent_en", 1001, "RUB", "en", "10.01" + nbsp + rub},
    MoneyCase{"one_cent_ru", 1001, "RUB", "ru", "10,01" + nbsp + rub},
    MoneyCase{"groups_from_the_right", 99999999, "RUB", "en", "999,999.99" + nbsp + rub},
    MoneyCase{"negative", -1505, "RUB", "en", "-15.05" + nbsp + rub},
    MoneyCase{"cents_only", 5, "RUB", "ru", "0,05" + nbsp + rub},
    MoneyCase{"zero", 0, "RUB", "en", "0" + nbsp + rub},
    MoneyCase{"other_currency", 100000, "USD", "en", "1,000" + nbsp + "USD"},
    MoneyCase{"lower_case_rub_unchanged", 100, "rub", "en", "1" + nbsp + "rub"},
    MoneyCase{"most_negative", std::numeric_limits<std::int64_t>::min(), "RUB", "en",
              "-92,233,720,368,547,758.08" + nbsp + rub},
    MoneyCase{"most_positive", std::numeric_limits<std::int64_t>::max(), "RUB", "en",
              "92,233,720,368,547,758.07" + nbsp + rub}),
    [](const auto& info) { return std::string(info.param.name); });

// Dates are read in a zone three hours east of UTC.
class LocalDates : public testing::Test {
protected:
    // The zone belongs to the whole process, so it is saved here and put back in TearDown for the
    // tests that follow.
    void SetUp() override {
        const char* before = std::getenv("TZ");
        // Copied into a string, since the pointer from getenv may not survive the setenv below.
        saved_ = before ? std::optional<std::string>(before) : std::nullopt;
        // In this notation the sign is reversed: -3 means local time is UTC plus three hours.
        setenv("TZ", "MSK-3", 1);
        // Makes the C library take up the changed variable.
        tzset();
    }
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // Empty means the variable was not set at all, which TearDown restores by unsetting it rather
    // than by writing "".
    std::optional<std::string> saved_;
};

TEST_F(LocalDates, LocalCalendarDateOrNothing) {
    // The first case is 22:30 UTC, which is 01:30 on 1 March locally. The second is 08:00 UTC and
    // 11:00 local, so its day stays. Text without a time or an offset names no exact moment and
    // gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-02-28T22:30:00Z", "01.03.2026"},      // the next local day
        {"2025-03-04 10:00:00+02:00", "04.03.2025"},  // a space for "T"
        {"2026-02-28", ""},                          // a bare date
        {"2026-02-28T22:30:00", ""},                 // no offset
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(billing::format_date(text), date) << text;
    EXPECT_EQ(sessions::format_date(std::nullopt), "");
    EXPECT_EQ(sessions::format_date(std::string("2025-03-04T23:30:00Z")), "05.03.2025");
}

TEST_F(LocalDates, TokenRowsJoinTheirDates) {
    i18n::set_current_locale("en");
    // The id is 2^53 + 1, the first whole number a double cannot hold. The expiry is set only to
    // show that the row leaves it out.
    sdk::SettingsTokensIndexResult token{.id = 9007199254740993, .name = "CLI", .is_current = false,
                                         .created_at = "2025-03-04T23:30:00Z", .last_used_at = std::nullopt,
                                         .expires_at = "2026-01-01T00:00:00Z"};
    auto row = sessions::token_row(token);
    EXPECT_EQ(row.id_text.toStdString(), "9007199254740993");  // exact, beyond a double's integers
    EXPECT_EQ(row.meta, "Created 05.03.2025");                   // no separator, no expiry
    token.last_used_at = "yesterday";
    token.created_at = std::nullopt;
    // An unreadable last use keeps its label with an empty date, whereas an absent one drops the
    // part and its separator. An absent creation date still leaves "Created ", hence the two
    // spaces before the dot.
    EXPECT_EQ(sessions::token_row(token).meta, "Created  \u00B7 Last used ");
}

// The price is the same in each case, so only the flags, balance and subscription decide the
// label. An empty active means no subscription at all, which differs from one that is inactive.
sdk::SettingsBillingShowResult billing_with(bool can_pay, bool from_wallet, std::int64_t balance,
                                            std::optional<bool> active) {
    sdk::SettingsBillingShowResult b;
    // The total is given as it is, not worked out from the parts; the pay label prints this 120000
    // as 1,200.
    b.price = {.seats = 4, .base = 90000, .member = 30000, .total = 120000, .currency = "RUB"};
    b.can_pay = can_pay;
    b.can_pay_from_wallet = from_wallet;
    b.balance = balance;
    if (active) b.subscription = sdk::SettingsBillingShowResultSubscription{.paid_until = "2026-03-01T00:00:00Z",
                                                                            .seats = 4, .active = *active};
    return b;
}

TEST(PayLabel, FirstThatAppliesInOrder) {
    i18n::set_current_locale("en");
    const std::string price = "1,200" + nbsp + rub;
    // The wallet wins although the balance is positive and the subscription active, so it must be
    // tested first.
    EXPECT_EQ(billing::pay_label(billing_with(false, true, 500000, true), "en"),
              "Pay for a month from the wallet \u2014 " + price);
    // A positive balance beats an active subscription; the card pays the rest.
    EXPECT_EQ(billing::pay_label(billing_with(true, false, 50000, true), "en"),
              "Pay for a month \u2014 " + price + ", 700" + nbsp + rub + " by card");
    EXPECT_EQ(billing::pay_label(billing_with(true, false, 0, true), "en"), "Extend for a month \u2014 " + price);
    // A negative balance is not added to the price: the label falls through to the plain form.
    EXPECT_EQ(billing::pay_label(billing_with(true, false, -100, false), "en"), "Pay for a month \u2014 " + price);
    EXPECT_EQ(billing::pay_label(billing_with(true, false, 0, std::nullopt), "en"), "Pay for a month \u2014 " + price);
}

TEST(PriceRows, MembersBeyondTheFirst) {
    i18n::set_current_locale("en");
    auto price = billing_with(true, false, 0, std::nullopt).price;
    auto rows = billing::price_rows(price, "en");
    // An assertion rather than an expectation, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 3u);
    // One seat is not counted as another person: 4 - 1 = 3 people, and 3 × 300 = 900.
    EXPECT_EQ(rows[1].label, "3 people in your projects \u00D7 300" + nbsp + rub);
    EXPECT_EQ(rows[1].amount, "900" + nbsp + rub);
    EXPECT_EQ(rows[2].amount, "0" + nbsp + rub);
    price.seats = 2;
    EXPECT_EQ(billing::price_rows(price, "en")[1].label, "1 person in your projects \u00D7 300" + nbsp + rub);
    price.seats = 1;
    rows = billing::price_rows(price, "en");
    // With one seat nobody else is left, so a sentence replaces "0 people × 300" and the amount is
    // 0.
    EXPECT_EQ(rows[1].label, "No other people in your projects");
    EXPECT_EQ(rows[1].amount, "0" + nbsp + rub);
    i18n::set_current_locale("ru");
    price.seats = 6;
    // Six seats leave five people, which takes a different Russian plural form from one person.
    EXPECT_EQ(billing::price_rows(price, "ru")[1].label, "5 человек в ваших проектах \u00D7 300" + nbsp + rub);
    // The locale is shared by the whole process, so it goes back to English for later tests.
    i18n::set_current_locale("en");
}

TEST_F(LocalDates, WalletRows) {
    i18n::set_current_locale("en");
    // Leaves the note and both dates unset; the cases below add just the ones they are about.
    const auto entry = [](const char* kind, std::int64_t amount, std::int64_t after) {
        sdk::WalletEntry e;
        e.id = "w1";
        e.kind = sdk::WalletEntryKind::from_wire(kind);
        e.amount = amount;
        e.balance_after = after;
        return e;
    };
    auto top_up = billing::entry_row(entry("top_up", 50000, 50000), "RUB", "en");
    EXPECT_EQ(top_up.title, "Top-up");
    EXPECT_EQ(top_up.icon, "arrow-down-left");
    EXPECT_TRUE(top_up.positive);
    EXPECT_EQ(top_up.amount, "+500" + nbsp + rub);
    EXPECT_EQ(top_up.balance_after, "500" + nbsp + rub + " left");
    EXPECT_EQ(top_up.sub_line, "");

    auto charge_entry = entry("subscription_charge", -120000, 0);
    charge_entry.covers_until = "2026-02-28T22:30:00Z";
    charge_entry.created_at = "2026-01-31T10:00:00Z";
    const auto charge = billing::entry_row(charge_entry, "RUB", "en");
    // The end of the paid period comes before the entry's own date. The first is 22:30 UTC on 28
    // February, already 1 March locally.
    EXPECT_EQ(charge.sub_line, "until 01.03.2026 \u00B7 31.01.2026");
    EXPECT_FALSE(charge.positive);
    EXPECT_EQ(charge.amount, "-1,200" + nbsp + rub);

    auto noted = entry("gift", 100, 100);
    noted.note = "Welcome";
    noted.created_at = "2026-02-28";  // a bare date: an empty part, still joined
    EXPECT_EQ(billing::entry_row(noted, "RUB", "en").sub_line, "Welcome \u00B7 ");

    const auto gifted = billing::entry_row(entry("gifted_access", 0, 0), "RUB", "en");
    // An entry of this kind shows neither an amount nor a balance, rather than zeros.
    EXPECT_FALSE(gifted.has_amount);
    EXPECT_EQ(gifted.amount, "");
    EXPECT_EQ(gifted.balance_after, "");

    // A kind this program does not know is not called a chargeback.
    const auto unknown = billing::entry_row(entry("bonus", 100, 100), "RUB", "en");
    // The wire value is accepted even when unknown, and the row falls back to a neutral title.
    EXPECT_EQ(unknown.icon, "undo-2");
    EXPECT_EQ(unknown.title, "Other wallet entry");
    EXPECT_EQ(billing::entry_row(entry("chargeback", -100, 0), "RUB", "en").title, "Chargeback by the bank");
}

// Comparing the serialized text also checks the order of the keys and that an unset field leaves
// no key behind.
std::string body_of(const auto& request) { return sdk::to_json(request).dump(); }

TEST(ProfileBodies, TrimmedNameAndAboutAlwaysSentColourWhenChosen) {
    // Trimming covers the no-break space and the newline, not just plain spaces.
    EXPECT_EQ(body_of(profile::update_body("  Dana Avery\u00A0", " Builds boards.\n", "#12a594")),
              R"({"display_name":"Dana Avery","bio":"Builds boards.","color":"#12a594"})");
    // An emptied about text is sent as "" so that it clears; no colour chosen: no key.
    EXPECT_EQ(body_of(profile::update_body(" ", " \t ", std::nullopt)), R"({"display_name":"","bio":""})");
}

TEST(SecurityBodies, CurrentPasswordOnlyWithAPasswordAndUntrimmed) {
    sdk::SettingsProfileShowResult with;
    with.has_password = true;
    sdk::SettingsProfileShowResult without;
    // Three states matter: no profile loaded, a profile without a password, and one with it. Only
    // the last yields a value.
    EXPECT_EQ(security::current_password(std::nullopt, "x"), std::nullopt);
    EXPECT_EQ(security::current_password(without, "typed"), std::nullopt);
    // An empty input is still a value, so the key is sent as "" instead of being left out.
    EXPECT_EQ(security::current_password(with, ""), std::string(""));
    // The username is trimmed, but spaces in a password are part of it and stay.
    EXPECT_EQ(body_of(security::username_body(security::current_password(with, " pw "), "  dana.a  ")),
              R"({"current_password":" pw ","username":"dana.a"})");
    EXPECT_EQ(body_of(security::email_body(security::current_password(without, "pw"), " d@example.test ")),
              R"({"email":"d@example.test"})");
    // The two new passwords differ and both are sent as typed; the body builder does not compare
    // them.
    EXPECT_EQ(body_of(security::password_body(security::current_password(with, ""), " new one ", "other")),
              R"({"current_password":"","password":" new one ","password_confirmation":"other"})");
}

TEST(SecurityOutcome, ChangedAtOnceIsSaved) {
    EXPECT_EQ(security::outcome_of(sdk::SettingsEmailUpdateResult::from_wire("changed")), security::Outcome::Saved);
    EXPECT_EQ(security::outcome_of(sdk::SettingsEmailUpdateResult::from_wire("change-confirmation-sent")),
              security::Outcome::LinkSent);
    // Only "changed" counts as saved. Any other status, even an unknown one, is treated as a link
    // sent, so an unconfirmed change is not announced as done.
    EXPECT_EQ(security::outcome_of(sdk::SettingsPasswordUpdateResult::from_wire("something-new")),
              security::Outcome::LinkSent);
    // This is a translation key, not the text shown to the user.
    EXPECT_EQ(security::toast_key(security::Outcome::Saved), "settings.saved");
}

}  // namespace
