#include "query_cache/binding.h"

namespace query_cache::detail {

Forwarder::Forwarder() : guard_(std::make_shared<Guard>()) {
    guard_->context = new QObject;
    guard_->target = this;
}

Forwarder::~Forwarder() {
    QObject* context = nullptr;
    {
        std::lock_guard lock(guard_->lock);
        guard_->target = nullptr;
        context = std::exchange(guard_->context, nullptr);
    }
    // The forwarder may be dropped from inside a delivery that the context's queued call
    // started (a slot of the entity's changed()): the context goes with its event loop.
    context->deleteLater();
}

void Forwarder::halt() {
    if (!running_) return;
    running_ = false;
    {
        // After this no waker queues a call for us, and a call queued before finds no target.
        std::lock_guard lock(guard_->lock);
        guard_->target = nullptr;
    }
    receiver().cancel_wait();
    on_stopped();
}

void Forwarder::pump() {
    const std::weak_ptr<bool> alive = alive_;
    while (running_) {
        auto waker = [guard = guard_] {
            std::lock_guard lock(guard->lock);
            if (!guard->target) return;
            QMetaObject::invokeMethod(
                guard->context,
                [guard] {
                    // On the forwarder's thread, where it is also destroyed: no race here.
                    Forwarder* target = nullptr;
                    {
                        std::lock_guard lock(guard->lock);
                        target = guard->target;
                    }
                    if (target) target->pump();
                },
                Qt::QueuedConnection);
        };
        switch (receiver().poll_change(std::move(waker))) {
        case SnapshotReceiver::Poll::Changed: {
            // Reads the newest snapshot: several publications since the last run coalesce.
            const bool delivered = deliver();
            if (alive.expired()) return;  // a receiver of the notification dropped the binding
            if (!delivered) halt();
            break;
        }
        case SnapshotReceiver::Poll::Closed:
            halt();
            return;
        case SnapshotReceiver::Poll::Waiting:
            return;
        }
    }
}

}  // namespace query_cache::detail
