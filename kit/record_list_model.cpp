/*
 * Merges neighbouring changed rows with equal role lists into one dataChanged range; only rows
 * listed in ascending order merge, so rows 3, 4 and 5 give one signal for 3 to 5.
 */
#include "kit/record_list_model.h"

namespace kit {

void RecordListModelBase::emit_changes(const std::vector<std::pair<int, QList<int>>>& changed_rows) {
    for (std::size_t i = 0; i < changed_rows.size();) {
        const auto& [first, roles] = changed_rows[i];
        std::size_t end = i + 1;
        while (end < changed_rows.size() && changed_rows[end].first == first + int(end - i) &&
               changed_rows[end].second == roles) {
            ++end;
        }
        const int last = first + int(end - i) - 1;
        Q_EMIT dataChanged(index(first), index(last), roles);
        i = end;
    }
}

}  // namespace kit
