#include "query_cache/binding.h"

namespace query_cache::detail {

Forwarder::Forwarder() : guard_(std::make_shared<Guard>()) { guard_->target = this; }

Forwarder::~Forwarder() {
    // The subclass halted already; this only covers a forwarder that never got that far.
    std::lock_guard lock(guard_->lock);
    guard_->target = nullptr;
}

void Forwarder::halt() {
    if (!running_) return;
    running_ = false;
    {
        // After this no waker can queue a call to us; one queued before is dropped with us
        // or finds running_ false.
        std::lock_guard lock(guard_->lock);
        guard_->target = nullptr;
    }
    receiver().cancel_wait();
    on_stopped();
}

void Forwarder::pump() {
    while (running_) {
        auto waker = [guard = guard_] {
            std::lock_guard lock(guard->lock);
            if (Forwarder* target = guard->target) {
                QMetaObject::invokeMethod(target, [target] { target->pump(); }, Qt::QueuedConnection);
            }
        };
        switch (receiver().poll_change(std::move(waker))) {
        case SnapshotReceiver::Poll::Changed:
            // Reads the newest snapshot: several publications since the last run coalesce.
            if (!deliver()) halt();
            break;
        case SnapshotReceiver::Poll::Closed:
            halt();
            return;
        case SnapshotReceiver::Poll::Waiting:
            return;
        }
    }
}

}  // namespace query_cache::detail
