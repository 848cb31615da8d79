/*
 * Shows the attachment cache's size and limits, stores a chosen limit and empties the cache. The
 * card keeps no copy of the preferences: limit and originals read them at each call, and changed
 * tells QML to read again. Clearing and measuring run as coroutines that end in clear_finished and
 * set_used; a finished clear starts a new measurement. The functions in storage only make the
 * texts.
 */
#include "settings/storage_card.h"

#include <QCoreApplication>

#include <cstdio>

#include "attachment_cache/mod.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "prefs.h"
#include "view_failure.h"
#include "view_notice.h"

namespace storage {

std::string format_size(std::optional<std::uint64_t> bytes) {
    if (!bytes) return "…";
    const std::uint64_t n = *bytes;
    // Bytes and kilobytes are cut, not rounded: 2047 bytes give "1 KB", and one byte below a
    // megabyte gives "1023 KB".
    if (n < 1024) return std::to_string(n) + " B";
    if (n < 1024 * 1024) return std::to_string(n / 1024) + " KB";
    // Tenths of a megabyte in whole numbers: the C library's formatting would take its decimal
    // mark from the process locale ("1,5 MB" under a Russian one).
    const std::uint64_t tenths = (n * 10 + 512 * 1024) / (1024 * 1024);
    // Half a megabyte was added before the division to round to the nearest tenth: 1572864 bytes
    // give 15 tenths, shown as "1.5 MB".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::string limit_label(std::uint32_t gigabytes) {
    if (gigabytes == 0) return i18n::translate("storage.no_limit");
    return i18n::translate_with("storage.gigabytes", {{"count", std::to_string(gigabytes)}});
}

std::string originals_label(std::uint32_t megabytes) {
    if (megabytes == 0) return i18n::translate("storage.on_request");
    return i18n::translate_with("storage.up_to_megabytes", {{"count", std::to_string(megabytes)}});
}

}  // namespace storage

namespace settings {

namespace {

// Keeps the order of the values, so the list passed in sets the order of the pills.
QVariantList options(std::initializer_list<std::uint32_t> values, std::string (*label)(std::uint32_t)) {
    QVariantList out;
    for (const auto value : values) {
        out.append(QVariantMap{{QStringLiteral("value"), int(value)},
                               {QStringLiteral("label"), QString::fromStdString(label(value))}});
    }
    return out;
}

QCoro::Task<> run_clear(QPointer<StorageCard> card, QPointer<attachment_cache::AttachmentCache> cache) {
    // The coroutine runs at once up to its first co_await, so the caller's null check of the cache
    // still holds here.
    auto pending = cache->clear();
    auto result = co_await std::move(pending);
    // The card can be destroyed during the wait, and while the application closes nothing more is
    // to be shown.
    if (!card || QCoreApplication::closingDown()) co_return;
    card->clear_finished(result.has_value() ? std::string() : result.error().text);
}

QCoro::Task<> run_measure(QPointer<StorageCard> card, QPointer<attachment_cache::AttachmentCache> cache) {
    auto pending = cache->measure();
    const std::uint64_t bytes = co_await std::move(pending);
    if (!card || QCoreApplication::closingDown()) co_return;
    card->set_used(bytes);
}

}  // namespace

StorageCard::StorageCard(attachment_cache::AttachmentCache* cache, QObject* parent) : QObject(parent), cache_(cache) {
    // The texts are translated as they are read, so a new language needs only the signal.
    i18n::on_language_changed(this, [this] { Q_EMIT changed(); });
    refresh_size();
}

QString StorageCard::used_text() const {
    return QString::fromStdString(i18n::translate_with("storage.used", {{"size", storage::format_size(used_)}}));
}

QVariantList StorageCard::limit_options() const { return options({1, 5, 15, 50, 0}, &storage::limit_label); }

QVariantList StorageCard::originals_options() const { return options({0, 1, 5, 20}, &storage::originals_label); }

int StorageCard::limit() const { return int(prefs::current().cache_limit_gb); }

int StorageCard::originals() const { return int(prefs::current().auto_original_mb); }

void StorageCard::choose_limit(int gigabytes) {
    // Checked before the cast to unsigned, where -1 would turn into 4294967295.
    if (gigabytes < 0) return;
    prefs::update([](prefs::Prefs& p, std::uint32_t value) { p.cache_limit_gb = value; }, std::uint32_t(gigabytes));
    // Trimmed after the preference is stored, so that the new limit is already in force.
    if (cache_) cache_->trim();
    Q_EMIT changed();
}

void StorageCard::choose_originals(int megabytes) {
    if (megabytes < 0) return;
    prefs::update([](prefs::Prefs& p, std::uint32_t value) { p.auto_original_mb = value; }, std::uint32_t(megabytes));
    if (cache_) cache_->trim();
    Q_EMIT changed();
}

void StorageCard::clear() {
    // Without a cache no answer would come to set clearing_ back.
    if (!cache_) return;
    clearing_ = true;
    Q_EMIT changed();
    run_clear(this, cache_);
}

void StorageCard::clear_finished(const std::string& failure) {
    clearing_ = false;
    if (failure.empty()) {
        view_notice::show(view_notice::Kind::Success, "storage.cleared");
    } else {
        view_failure::handle_text(failure, {.report = view_failure::Report::failure("empty the attachment cache"),
                                            .toast = view_failure::Toast::text("storage.clear_failed")});
    }
    Q_EMIT changed();
    // Measured after a failure too, as the size shown may no longer hold.
    refresh_size();
}

void StorageCard::refresh_size() {
    if (!cache_) return;
    run_measure(this, cache_);
}

void StorageCard::set_used(std::uint64_t bytes) {
    used_ = bytes;
    Q_EMIT changed();
    Q_EMIT measured();
}

}  // namespace settings
