#pragma once

// The toasts on show, read and cleared by tests through the kit's one list.

#include <QStringList>

#include "kit/layers.h"

namespace test_support {

// The texts of the toasts on show, oldest first.
inline QStringList toast_texts() {
    QStringList texts;
    for (const auto& toast : kit::Toasts::instance().records()) texts << toast.text;
    return texts;
}

// Dismisses every toast on show.
inline void clear_toasts() {
    const auto toasts = kit::Toasts::instance().records();
    for (const auto& toast : toasts) kit::Toasts::instance().dismiss(toast.id);
}

}  // namespace test_support
