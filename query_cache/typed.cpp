#include "query_cache/typed.h"

#include <QObject>

namespace query_cache::detail {

ChangeWait::~ChangeWait() {
    if (!guard_) return;
    QObject* target = nullptr;
    {
        std::lock_guard lock(guard_->lock);
        target = std::exchange(guard_->target, nullptr);
        guard_->armed = false;  // a resume already queued finds it disarmed
    }
    receiver_->cancel_wait();
    // This may run inside the target's own queued call (the resumed coroutine finishing its
    // co_await): it is deleted by its event loop, never here.
    if (target) target->deleteLater();
}

bool ChangeWait::ready() const { return receiver_->has_changed() || receiver_->is_closed(); }

bool ChangeWait::suspend(std::coroutine_handle<> awaiting) {
    guard_ = std::make_shared<Guard>();
    guard_->target = new QObject;
    guard_->armed = true;
    auto waker = [guard = guard_, awaiting] {
        std::lock_guard lock(guard->lock);
        if (!guard->target) return;
        QMetaObject::invokeMethod(
            guard->target,
            [guard, awaiting] {
                {
                    std::lock_guard lock(guard->lock);
                    if (!std::exchange(guard->armed, false)) return;
                }
                awaiting.resume();
            },
            Qt::QueuedConnection);
    };
    return receiver_->poll_change(std::move(waker)) == SnapshotReceiver::Poll::Waiting;
}

bool ChangeWait::resume() {
    if (receiver_->has_changed()) {
        (void)receiver_->borrow_and_update();
        return true;
    }
    return false;
}

QCoro::Task<bool> wait_for_change(SnapshotReceiver* receiver) {
    ChangeWait wait(*receiver);
    const bool changed = co_await wait;
    co_return changed;
}

}  // namespace query_cache::detail
