/*
 * Fetches the invitation behind a token and turns the answer into the texts and flags that the
 * view binds to. load() stores the answer in result_, and the getters compute from it on each
 * read, so one changed() signal refreshes them all. join() sends the acceptance, while
 * open_board() uses the project already loaded; both end in finished() with a slug. Until a first
 * answer is stored, the getters give empty texts, the status Other and available() false.
 */
#include "shell/invite/invite_page.h"

#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "qml_prepare.h"
#include "rich_text/unicode.h"
#include "sdk/api/invites.h"
#include "view_failure.h"

namespace shell {

namespace {
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
}  // namespace

InvitePage::InvitePage(std::string token, std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : Page(qml_plugins::view_url("InviteView", "Shell"), parent), token_(std::move(token)), api_(std::move(api)) {
    // The byline and the notice are made on reading: a change of language re-reads them.
    i18n::on_language_changed(this, [this] { Q_EMIT changed(); });
}

void InvitePage::load() {
    load_ = kit::LoadState::started();
    // Each answer carries the number of its load. If a second load starts while the first is under
    // way, the first returns with 1 against a counter of 2 and is dropped, whichever arrives
    // first.
    const std::uint64_t generation = ++load_generation_;
    Q_EMIT changed();
    if (!api_) return;
    // The request works on its own copies of the client and the token, so it does not read the
    // page while it runs.
    bridge::spawn_for(
        this, [api = api_, token = token_] { return sdk::invites::get(api, token); },
        [generation](InvitePage& self, sdk::Result<sdk::InvitesGetResult> result) {
            if (generation != self.load_generation_) return;
            if (result) {
                self.result_ = std::move(result.value());
                self.load_ = kit::LoadState::done();
            } else {
                // result_ is left alone here: after a failed reload the getters still describe the
                // earlier answer, and load_state alone tells of the failure.
                self.load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
                view_failure::handle(result.error(), {.report = view_failure::Report::failure("load an invite")});
            }
            Q_EMIT self.changed();
        });
}

void InvitePage::join() {
    // A second click while a request is under way is ignored; joining_ falls back on success and
    // failure alike, so a failed join can be tried again.
    if (joining_ || !api_) return;
    joining_ = true;
    Q_EMIT changed();
    bridge::spawn_for(
        this, [api = api_, token = token_] { return sdk::invites::accept(api, token); },
        [](InvitePage& self, sdk::Result<sdk::InvitesAcceptResult> result) {
            self.joining_ = false;
            if (result) {
                Q_EMIT self.changed();
                // Sent last, once the page's own state is settled, because the shell leaves for
                // the board on this signal.
                Q_EMIT self.finished(result.value().slug);
                return;
            }
            Q_EMIT self.changed();
            view_failure::handle(result.error(), {
                .report = view_failure::Report::failure("accept an invite"),
                .toast = view_failure::Toast::text("invite.join_failed"),
            });
        });
}

void InvitePage::open_board() {
    if (result_ && result_->project) Q_EMIT finished(result_->project->slug);
}

bool InvitePage::available() const {
    // An expired or used invitation still counts as available when it names a project; notice()
    // then explains its state.
    return result_ && result_->project && result_->status.value() != sdk::InvitesGetResultStatus::Invalid;
}

InvitePage::Status InvitePage::status() const {
    if (!result_) return Status::Other;
    using S = sdk::InvitesGetResultStatus;
    switch (result_->status.value()) {
    case S::Valid: return Status::Valid;
    case S::Expired: return Status::Expired;
    case S::Used: return Status::Used;
    case S::WrongRecipient: return Status::WrongRecipient;
    case S::AlreadyMember: return Status::AlreadyMember;
    case S::Invalid: return Status::Invalid;
    default: break;
    }
    return Status::Other;
}

QString InvitePage::project_name() const { return result_ && result_->project ? q(result_->project->name) : QString(); }

QString InvitePage::project_color() const {
    return result_ && result_->project && result_->project->color ? q(*result_->project->color) : QString();
}

QString InvitePage::description() const {
    if (!result_ || !result_->project || !result_->project->description) return {};
    const std::string& text = *result_->project->description;
    // Trimming serves only to detect a blank description; other text is shown with its own
    // spacing.
    return rich_text::unicode::trim(text).empty() ? QString() : q(text);
}

QString InvitePage::byline() const {
    if (!result_ || !result_->project) return {};
    const QString members = q(i18n::translate_plural("invite.members", result_->project->members_count));
    if (!result_->invited_by) return members;
    return q(i18n::translate_with("invite.invited_by", {{"name", result_->invited_by->name}})) + QStringLiteral(" \u00B7 ") + members;
}

QString InvitePage::notice() const {
    switch (status()) {
    case Status::AlreadyMember: return q(i18n::translate("invite.already_member"));
    case Status::Expired: return q(i18n::translate("invite.expired"));
    case Status::Used: return q(i18n::translate("invite.used"));
    case Status::WrongRecipient: {
        const std::string email = result_->email.value_or("");
        return q(i18n::translate_with("invite.wrong_recipient", {{"email", email}}));
    }
    // Valid, Invalid and Other have no notice.
    default: return {};
    }
}

}  // namespace shell
