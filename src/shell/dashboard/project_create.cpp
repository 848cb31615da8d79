/*
 * Holds the state of the new-project form and sends it. The name feeds slug_from_name() until
 * edit_slug() marks the address as the user's own; choose_color() rebuilds the swatch list so that
 * the chosen mark follows. The form's changing properties share the one changed() signal. submit()
 * goes ahead when can_submit() agrees and raises submitting_ for the length of the request; its
 * callback then ends in either created() or an error text.
 */
#include "shell/dashboard/project_create.h"

#include <QColor>

#include "bridge.h"
#include "color.h"
#include "i18n.h"
#include "kit/swatches.h"
#include "view_failure.h"
#include "rich_text/unicode.h"
#include "sdk/api/projects.h"

namespace project_create {

namespace unicode = rich_text::unicode;

std::string transliterate(char32_t c) {
    static constexpr const char* table[] = {"a", "b", "v", "g", "d", "e",  "zh", "z",   "i", "y", "k",  "l",  "m", "n", "o", "p", "r",
                                            "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "",  "y", "", "e", "yu", "ya"};
    // The table runs in code point order from U+0430, so ж (U+0436) takes entry 6, "zh".
    if (c >= U'\u0430' && c <= U'\u044F') return table[c - U'\u0430'];
    // ё lies outside that unbroken range and needs its own case.
    if (c == U'\u0451') return "e";
    return unicode::encode(c);
}

std::string slug_from_name(std::string_view name) {
    // The loops below step by the length a lead byte announces, which needs valid UTF-8.
    if (!unicode::is_valid_utf8(name)) return {};
    const std::string lowered = unicode::to_lower(name);
    std::string latin;
    for (size_t offset = 0; offset < lowered.size();) {
        latin += transliterate(unicode::decode_at(lowered, offset));
        offset += unicode::sequence_length(static_cast<unsigned char>(lowered[offset]));
    }
    std::string slug;
    for (size_t offset = 0; offset < latin.size();) {
        const char32_t c = unicode::decode_at(latin, offset);
        offset += unicode::sequence_length(static_cast<unsigned char>(latin[offset]));
        // A separator is added after a kept character but not after another "-": "Новый проект!"
        // becomes "novyy-proekt-", and the trim that follows drops the last one.
        if ((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z')) slug += static_cast<char>(c);
        else if (!slug.empty() && slug.back() != '-') slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // The cut can leave a "-" in last place, hence the second trim after it.
    if (slug.size() > 64) slug.resize(64);  // every character here is one byte
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug;
}

namespace {
const kit::RecordRoles<Swatch> swatch_roles = {
    kit::role("swatch_color", &Swatch::id),
    kit::role("chosen", &Swatch::chosen),
    kit::role("dark_check", &Swatch::dark_check),
};
}  // namespace

ProjectCreate::ProjectCreate(std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : QObject(parent), api_(std::move(api)), swatches_(swatch_roles, this) {
    show_swatches();
}

void ProjectCreate::show_swatches() {
    std::vector<Swatch> swatches;
    swatches.reserve(kit::swatch_palette.size());
    for (const std::string_view color : kit::swatch_palette) {
        const QString text = QString::fromUtf8(color.data(), qsizetype(color.size()));
        // The chosen mark compares text exactly, so a colour spelled otherwise than in the palette
        // marks no swatch.
        swatches.push_back({std::string(color), text == color_, dark_check(text)});
    }
    swatches_.replace(std::move(swatches));
}

bool ProjectCreate::can_submit() const {
    const std::string name = name_.toStdString();
    const std::string slug = slug_.toStdString();
    return !unicode::trim(name).empty() && unicode::trim(slug).size() > 1 && !submitting_;
}

void ProjectCreate::set_name(const QString& text) {
    name_ = text;
    // A name without usable characters suggests an empty address, and can_submit() then stays
    // false until there is one.
    if (!slug_touched_) slug_ = QString::fromStdString(slug_from_name(text.toStdString()));
    Q_EMIT changed();
}

void ProjectCreate::edit_slug(const QString& text) {
    slug_ = text;
    // Nothing sets this back, so emptying the address does not bring the suggestion back.
    slug_touched_ = true;
    error_.clear();
    Q_EMIT changed();
}

void ProjectCreate::slug_event() {
    error_.clear();
    Q_EMIT changed();
}

void ProjectCreate::choose_color(const QString& color) {
    color_ = color;
    show_swatches();
    Q_EMIT changed();
}

bool ProjectCreate::dark_check(const QString& color) const {
    const auto parsed = color::parse_hex(color.toStdString());
    return parsed && parsed->lightnessF() > 0.6;
}

void ProjectCreate::submit() {
    if (!can_submit() || !api_) return;
    // Set before the request starts, so that a second submit() meanwhile stops at can_submit().
    submitting_ = true;
    Q_EMIT changed();
    sdk::CreateProjectRequest request;
    request.name = std::string(unicode::trim(name_.toStdString()));
    request.slug = std::string(unicode::trim(slug_.toStdString()));
    request.color = color_.toStdString();
    // The request runs on its own copies of the client pointer and the fields, so edits made
    // meanwhile do not reach it.
    bridge::spawn_for(
        this, [api = api_, request] { return sdk::projects::create(api, request); },
        [](ProjectCreate& self, sdk::Result<sdk::Project> result) {
            self.submitting_ = false;
            if (result) {
                // changed() goes first, so listeners can see submitting as false before they act
                // on created().
                Q_EMIT self.changed();
                Q_EMIT self.created(QString::fromStdString(result.value().slug));
                return;
            }
            // The service's own words only: a body without a message gets our text.
            const auto* api = result.error().as_api();
            const bool worded = api && (!api->errors.empty() || (api->body.is_object() && api->body.contains("message") &&
                                                                  api->body["message"].is_string()));
            const auto message = worded ? result.error().user_message() : std::nullopt;
            // Our text also stands in when user_message() returns nothing.
            self.error_ = message ? QString::fromUtf8(message->data(), qsizetype(message->size()))
                                  : QString::fromStdString(i18n::translate("dashboard.project_create_failed"));
            view_failure::handle(result.error(), {.report = view_failure::Report::failure("create a project")});
            Q_EMIT self.changed();
        });
}

}  // namespace project_create
