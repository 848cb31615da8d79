#pragma once

// The signed-in shell. Until its views are built it shows an empty main area; it already takes
// the deep links the root view hands over, newest last.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "deep_link.h"

namespace shell {

class Shell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
public:
    using QObject::QObject;
    void open_link(const deep_link::DeepLink& link) { last_link_ = link; }
    const std::optional<deep_link::DeepLink>& last_link() const { return last_link_; }

private:
    std::optional<deep_link::DeepLink> last_link_;
};

}  // namespace shell
