/*
 * Turns a task into what a card shows, in two steps: TaskCard::from_task copies the needed fields,
 * and CardView's constructor converts them to Qt values and fills in the texts, avatars and pull
 * request to show. The ghost and the sample card go through the same two steps. A CardView is a
 * snapshot: its overdue flag depends on the day passed in and its avatars on the current
 * ui::scale(), so it has to be built again when either changes.
 */
#include "board/card/card.h"

#include <algorithm>
#include <limits>

#include "appearance.h"
#include "avatar.h"
#include "board/card/schedule_text.h"
#include "color.h"

namespace board {

namespace {

// Clamps instead of letting the conversion wrap: with a 32-bit int, 3000000000 becomes 2147483647
// rather than a negative number.
int qml_int(std::int64_t value) {
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Cuts in UTF-32, so the cut cannot split a character's UTF-8 bytes or a surrogate pair.
// "abcdef12-34" gives "ABCDEF12", and a shorter id is kept whole. Upper-casing comes after the cut
// and can lengthen the text, as "ß" becomes "SS".
std::string short_id(std::string_view id) {
    const auto code_points = QString::fromUtf8(id.data(), qsizetype(id.size())).toUcs4();
    const auto head = code_points.mid(0, 8);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(head.constData()), head.size()).toUpper().toStdString();
}

// Whether the task is done is the caller's to say; it is not read from the task. Missing pull
// requests become an empty list, while attributes, assignees and the counts stay optional until
// CardView resolves them. Without with_excerpt, the excerpt keeps its default.
TaskCard TaskCard::from_task(const sdk::Task& task, bool is_done, bool with_excerpt) {
    TaskCard card;
    card.comments_count = task.comments_count;
    card.children_count = task.children_count;
    card.id = task.id;
    card.short_id = board::short_id(task.id);
    card.title = task.title;
    if (with_excerpt) card.excerpt = task.excerpt;
    card.pull_requests = task.pull_requests.value_or(std::vector<sdk::TaskPullRequest>{});
    card.cover_url = task.cover_url;
    card.attributes = task.attributes;
    card.assignees = task.assignees;
    card.start_date = task.start_date;
    card.start_time = task.start_time;
    card.end_date = task.end_date;
    card.end_time = task.end_time;
    card.priority = task.priority;
    card.is_done = is_done;
    return card;
}

bool TaskCard::overdue(QDate today) const {
    return schedule::card_overdue(start_date, end_date, is_done, today);
}

// Picks the one pull request a card has room for: the first open one, else the first merged one,
// else the first in the list. For closed, merged, open it shows the open one, with 2 others. The
// pointers refer to the caller's vector and are not kept past the return.
std::optional<PullRequestSummary> pull_request_summary(const std::vector<sdk::TaskPullRequest>& pull_requests) {
    if (pull_requests.empty()) return std::nullopt;
    auto first_in = [&](sdk::PullRequestState::Value state) -> const sdk::TaskPullRequest* {
        for (const auto& pr : pull_requests)
            if (pr.state == state) return &pr;
        return nullptr;
    };
    const sdk::TaskPullRequest* shown = first_in(sdk::PullRequestState::Open);
    if (!shown) shown = first_in(sdk::PullRequestState::Merged);
    if (!shown) shown = &pull_requests.front();
    return PullRequestSummary{shown->state, shown->label, pull_requests.size() - 1};
}

QString pull_request_icon(const sdk::PullRequestState& state) {
    if (state == sdk::PullRequestState::Merged) return QStringLiteral("git-merge");
    if (state == sdk::PullRequestState::Closed) return QStringLiteral("git-pull-request-closed");
    // Any state other than merged or closed gets the icon of an open pull request, matching the
    // look chosen in CardView.
    return QStringLiteral("git-pull-request");
}

AttributeChip AttributeChip::from(const sdk::TaskType& type) {
    AttributeChip chip;
    chip.attribute_id = QString::fromStdString(type.id);
    chip.name = QString::fromStdString(type.name);
    // A colour that does not parse becomes an invalid QColor, not black, so whoever draws the chip
    // can tell that it has none.
    chip.color = color::parse_hex(type.color).value_or(QColor());
    chip.text_color = color::parse_hex(type.text_color).value_or(QColor());
    return chip;
}

std::vector<CardAttribute> card_attributes(const std::optional<std::vector<sdk::TaskType>>& attributes) {
    std::vector<CardAttribute> out;
    if (!attributes) return out;
    out.reserve(attributes->size());
    for (const auto& type : *attributes) out.push_back({type.id, AttributeChip::from(type)});
    return out;
}

// Keeps the first users in their given order and drops the rest without counting them: 6 users
// with a count of 4 give 4 avatars. The size is passed on unchanged, so the caller applies the
// scale.
std::vector<CardAvatar> card_avatars(const std::vector<sdk::UserBrief>& users, std::size_t count, double size) {
    std::vector<CardAvatar> out;
    out.reserve(std::min(users.size(), count));
    for (std::size_t i = 0; i < users.size() && i < count; ++i) out.push_back({users[i].id, avatar::stack_item(users[i], size)});
    return out;
}

CardView::CardView(const TaskCard& card, QDate today) {
    task_id = QString::fromStdString(card.id);
    short_id = QString::fromStdString(card.short_id);
    title = card.title.empty() ? QStringLiteral("—") : QString::fromStdString(card.title);
    excerpt = QString::fromStdString(card.excerpt);
    cover_url = card.cover_url ? QString::fromStdString(*card.cover_url) : QString();
    priority = qml_int(card.priority);
    shows_priority = card.shows_priority();
    priority_clickable = card.priority_clickable;
    // With no label to show, range_label keeps its default; the schedule is not an error when it
    // is missing.
    if (const auto label = schedule::range_label(card.start_date, card.start_time, card.end_date, card.end_time))
        range_label = QString::fromStdString(*label);
    overdue = card.overdue(today);
    children_count = qml_int(card.children_count.value_or(0));
    comments_count = qml_int(card.comments_count.value_or(0));
    attribute_list = card_attributes(card.attributes);
    // Stack items: AvatarStack rings each in its user's colour.
    if (card.assignees) avatar_list = card_avatars(*card.assignees, 4, 20.0 * ui::scale());
    // Without a pull request none of these fields is set, so has_pull_request tells whether the
    // others mean anything.
    if (const auto summary = pull_request_summary(card.pull_requests)) {
        has_pull_request = true;
        pull_request_icon = board::pull_request_icon(summary->state);
        pull_request_state = summary->state == sdk::PullRequestState::Merged   ? int(pull_request_look::Look::Merged)
                             : summary->state == sdk::PullRequestState::Closed ? int(pull_request_look::Look::Closed)
                                                                               : int(pull_request_look::Look::Open);
        pull_request_label = QString::fromStdString(summary->label);
        pull_request_others = int(summary->others);
    }
}

// Fills most of the optional parts of a card, though not the cover. The dates are today and
// tomorrow, so the range spans two days. The same pull request is listed twice, which gives one
// shown and 1 other.
CardView sample_card_view(QDate today) {
    sdk::Task task;
    task.id = "00000000-sample";
    task.title = "Sample";
    task.excerpt = "Sample";
    task.priority = 5;
    task.start_date = today.toString(Qt::ISODate).toStdString();
    task.end_date = today.addDays(1).toString(Qt::ISODate).toStdString();
    task.comments_count = 1;
    task.children_count = 1;
    task.attributes = std::vector<sdk::TaskType>{{"sample", "Sample", std::nullopt, "#E8E8E8", "#333333"}};
    sdk::TaskPullRequest pull_request;
    pull_request.label = "#1";
    pull_request.state = sdk::PullRequestState::Open;
    task.pull_requests = std::vector{pull_request, pull_request};
    sdk::UserBrief person;
    person.id = "sample";
    person.display_name = "Sample";
    task.assignees = std::vector{person};
    return CardView(TaskCard::from_task(task, false, true), today);
}

// With no task held this gives a default-made view. Otherwise the card is built afresh on each
// call, from the task and flags the ghost holds.
CardView CardGhost::render(QDate today) const {
    if (!task) return {};
    return CardView(TaskCard::from_task(*task, is_done, with_excerpt), today);
}

}  // namespace board
