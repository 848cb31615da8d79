#include "query_cache/typed.h"

#include <QObject>

namespace query_cache::detail {

ChangeAwaiter::~ChangeAwaiter() {
    if (!guard_) return;
    QObject* target = nullptr;
    {
        std::lock_guard lock(guard_->lock);
        target = std::exchange(guard_->target, nullptr);
    }
    receiver_.cancel_wait();
    delete target;  // drops a resume already queued for it
}

bool ChangeAwaiter::await_ready() const { return receiver_.has_changed() || receiver_.is_closed(); }

bool ChangeAwaiter::await_suspend(std::coroutine_handle<> awaiting) {
    guard_ = std::make_shared<Guard>();
    guard_->target = new QObject;
    auto waker = [guard = guard_, awaiting] {
        std::lock_guard lock(guard->lock);
        if (guard->target) QMetaObject::invokeMethod(guard->target, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    };
    return receiver_.poll_change(std::move(waker)) == SnapshotReceiver::Poll::Waiting;
}

bool ChangeAwaiter::await_resume() {
    if (receiver_.has_changed()) {
        (void)receiver_.borrow_and_update();
        return true;
    }
    return false;
}

}  // namespace query_cache::detail
