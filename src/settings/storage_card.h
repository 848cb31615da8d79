#pragma once

// The storage card of the application section: how much disk the attachment cache may take,
// how large picture originals load at once, how much the cache holds now, and emptying it.
//
//   auto* card = new settings::StorageCard(attachment_cache::AttachmentCache::global());
//   card->choose_limit(5);   // stored, saved, the cache trimmed to 5 GB
//   card->clear();           // emptied, toasted, measured again

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

namespace attachment_cache {
class AttachmentCache;
}

namespace storage {

// "512 B", "1023 KB", "1.5 MB" (no larger unit); "…" while nothing was measured.
std::string format_size(std::optional<std::uint64_t> bytes);
// The pills' label keys with their count: 0 is "storage.no_limit" / "storage.on_request".
std::string limit_label(std::uint32_t gigabytes);
std::string originals_label(std::uint32_t megabytes);

}  // namespace storage

namespace settings {

class StorageCard final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // "In use: …" with the last measured size.
    Q_PROPERTY(QString used_text READ used_text NOTIFY changed)
    Q_PROPERTY(bool clearing READ clearing NOTIFY changed)
    // The pills ({ value, label }) and the preferences' current values.
    Q_PROPERTY(QVariantList limit_options READ limit_options NOTIFY changed)
    Q_PROPERTY(QVariantList originals_options READ originals_options NOTIFY changed)
    Q_PROPERTY(int limit READ limit NOTIFY changed)
    Q_PROPERTY(int originals READ originals NOTIFY changed)

public:
    // Starts measuring the cache at once. Without a cache nothing is measured or cleared.
    explicit StorageCard(attachment_cache::AttachmentCache* cache, QObject* parent = nullptr);

    std::optional<std::uint64_t> used() const { return used_; }
    QString used_text() const;
    bool clearing() const { return clearing_; }
    QVariantList limit_options() const;
    QVariantList originals_options() const;
    int limit() const;
    int originals() const;

    // A pill: the preference stored (also when it is the current one), the cache trimmed.
    Q_INVOKABLE void choose_limit(int gigabytes);
    Q_INVOKABLE void choose_originals(int megabytes);
    // Empties the cache; a toast tells how it went, then the cache is measured again.
    Q_INVOKABLE void clear();
    void refresh_size();
    // The ends of the cache's work: a failure's text, empty on success; the bytes measured.
    void clear_finished(const std::string& failure);
    void set_used(std::uint64_t bytes);

Q_SIGNALS:
    void changed();
    // A measurement arrived (tests wait on it).
    void measured();

private:
    QPointer<attachment_cache::AttachmentCache> cache_;
    std::optional<std::uint64_t> used_;
    bool clearing_ = false;
};

}  // namespace settings
