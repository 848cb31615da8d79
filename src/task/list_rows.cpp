/*
 * Both builders turn plain values into finished row texts and ids, translated at the moment of the
 * call, so a row keeps its wording until it is built again.
 */
#include "task/list_rows.h"

#include <algorithm>

#include "i18n.h"

namespace list_rows {

PendingChangeRow pending_change_row(const std::string& type, const std::optional<std::string>& value) {
    PendingChangeRow row;
    row.type = QString::fromStdString(type);
    // One text per type: "settings.pending.email", ".password", ".username".
    const std::string key = "settings.pending." + type;
    row.text = QString::fromStdString(i18n::translate_with(key, {{"value", value.value_or("")}}));
    row.cancel_id = QStringLiteral("cancel-") + row.type;
    row.cancel_label = QString::fromStdString(i18n::translate("settings.cancel"));
    return row;
}

CandidateRow candidate_row(const std::string& title, const std::string& head_branch, std::int64_t number,
                           const std::vector<std::int64_t>& picked) {
    CandidateRow row;
    // The id is made from the integer, not from the double stored below, so it stays exact.
    row.pick_id = QStringLiteral("pull-request-pick-%1").arg(number);
    row.number = double(number);
    // The tick is worked out once from the numbers passed in; a later pick shows only in a newly
    // built row.
    row.ticked = std::find(picked.begin(), picked.end(), number) != picked.end();
    row.title_line = QString::fromStdString(title + "  #" + std::to_string(number));
    row.branch = QString::fromStdString(head_branch);
    return row;
}

}  // namespace list_rows
