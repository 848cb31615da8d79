#pragma once

// The one way a view handles a failed call: the view states its choice and the helper carries it
// out in a fixed order, so that every view reports and words failures alike.
//
//   view_failure::handle(result.error(), {
//       .report = view_failure::Report::api("save the project notification settings"),
//       .toast = view_failure::Toast::text("settings.save_failed"),
//       .rollback = [kept, weak] { if (weak) weak->restore(kept); },
//   });
//
// Order: the report (any thread, at once), then the rollback, then the toast (both on the UI
// thread: from another thread they are handed to it). A view that is gone before its answer
// arrives does not call this at all: no report, no toast. A request stopped by its owner (the
// view closed, the program quits) failed only because of the stop: that is no failure, so a
// view passes the request's stop token and a stopped one is left alone.
//
// A view whose load failed keeps the kind of the failure for its picture:
//   load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "kit/load_state.h"

namespace sdk {
class Error;
}

namespace view_failure {

// How the failure is reported (report.h). The action says what was being attempted.
struct Report {
    enum class Kind {
        None,
        Failure,  // report::report_failure: the line and a crash report, whatever the error
        Api,      // report::report_api_error: a connection failure as a line only
    };
    Kind kind = Kind::None;
    std::string action;

    static Report none() { return {}; }
    static Report failure(std::string action) { return {Kind::Failure, std::move(action)}; }
    static Report api(std::string action) { return {Kind::Api, std::move(action)}; }
};

// What the user reads: an error toast of the kit (kit::Toasts) with a localised text.
struct Toast {
    enum class Kind {
        None,
        Text,          // the translation of `key`
        UserMessage,   // the error's own user message (sdk::Error::user_message), else `key`'s text
        FieldMessage,  // the first message of the error's fields (never its general message), else
                       // `key`'s text
        DisplayText,   // the error's display text (sdk::Error::to_string; a text failure: its text)
        OwnWords,      // the error's own user message when it has one, else its display text
    };
    Kind kind = Kind::None;
    std::string key;

    static Toast none() { return {}; }
    static Toast text(std::string key) { return {Kind::Text, std::move(key)}; }
    static Toast user_message(std::string fallback_key) { return {Kind::UserMessage, std::move(fallback_key)}; }
    static Toast field_message(std::string fallback_key) { return {Kind::FieldMessage, std::move(fallback_key)}; }
    static Toast display_text() { return {Kind::DisplayText, {}}; }
    static Toast own_words() { return {Kind::OwnWords, {}}; }
};

struct Options {
    Report report{};
    Toast toast{};
    // Puts back what an optimistic change altered (or reloads); empty: nothing to undo.
    std::function<void()> rollback{};
    // The stop token of the request that failed: when it was stopped, nothing is done.
    std::stop_token stop{};
};

// The kind of failure a failed load shows: Offline for a connection failure, Lost for 404,
// Forbidden for 403, Server for anything else.
kit::LoadState::Failure failure_kind(const sdk::Error& error);

// Carries out the view's choice for an API error.
void handle(const sdk::Error& error, Options options);
// The same for a failure known only by its text (a file, an installer): reported with
// report::report_failure whatever the Report kind; a UserMessage toast shows the key's text.
void handle_text(std::string_view error, Options options);

// The toast of a failure already reported, shown later by the view its model told (a model
// emits a notice of the failure, its view shows it here).
void show(const Toast& toast);

// The toast's text for the error under this choice; empty for Toast::none().
std::string toast_text(const sdk::Error* error, const Toast& toast);

}  // namespace view_failure
