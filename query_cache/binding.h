#pragma once

#include <memory>
#include <mutex>

#include <QObject>

#include "query_cache/typed.h"

namespace query_cache {

// The UI entity of a bound query: holds the newest QueryState (in QueryEntity<T, E>) and
// emits changed() after each replacement. Lives on the UI thread.
class QueryEntityBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool is_loading READ is_loading NOTIFY changed)
    Q_PROPERTY(bool is_fetching READ is_fetching NOTIFY changed)
    Q_PROPERTY(bool has_data READ has_data NOTIFY changed)
    Q_PROPERTY(bool has_error READ has_error NOTIFY changed)
public:
    using QObject::QObject;
    virtual bool is_loading() const = 0;
    virtual bool is_fetching() const = 0;
    virtual bool has_data() const = 0;
    virtual bool has_error() const = 0;

Q_SIGNALS:
    void changed();

protected:
    void notify() { Q_EMIT changed(); }
};

template <class T, class E>
class QueryEntity final : public QueryEntityBase {
public:
    explicit QueryEntity(QueryState<T, E> state) : state_(std::move(state)) {}

    const QueryState<T, E>& state() const { return state_; }

    // Replaces the whole state (the old data and error references go) and notifies.
    void replace(QueryState<T, E> state) {
        state_ = std::move(state);
        notify();
    }

    bool is_loading() const override { return state_.is_loading; }
    bool is_fetching() const override { return state_.is_fetching; }
    bool has_data() const override { return state_.data != nullptr; }
    bool has_error() const override { return state_.error != nullptr; }

private:
    QueryState<T, E> state_;
};

namespace detail {

// The forwarding work of a binding, on the thread that made it. It is woken by the snapshot
// channel from any thread through a guard: once the forwarder is stopped or destroyed, no
// wake-up reaches it, so dropping a binding really ends the forwarding.
class Forwarder {
public:
    Forwarder();
    virtual ~Forwarder();
    Forwarder(const Forwarder&) = delete;
    Forwarder& operator=(const Forwarder&) = delete;

    bool is_running() const { return running_; }

protected:
    // Looks for news and delivers it; re-arms the wake-up when there is none.
    void pump();
    // Ends the forwarding for good; the subclass then releases its subscription.
    void halt();

    virtual SnapshotReceiver& receiver() = 0;
    // Delivers the newest state; false when the entity is gone.
    virtual bool deliver() = 0;
    virtual void on_stopped() = 0;

private:
    struct Guard {
        std::mutex lock;
        QObject* context = nullptr;    // receives the queued wake-ups, on the forwarder's thread
        Forwarder* target = nullptr;   // null once the forwarding has stopped
    };
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool running_ = true;
};

template <class T, class E>
class TypedForwarder final : public Forwarder {
public:
    TypedForwarder(QueryHandle<T, E> handle, std::weak_ptr<QueryEntity<T, E>> entity)
        : handle_(std::move(handle)), entity_(std::move(entity)) {}
    ~TypedForwarder() override { halt(); }

    void start() { pump(); }

private:
    SnapshotReceiver& receiver() override { return handle_.receiver(); }
    bool deliver() override {
        auto entity = entity_.lock();
        if (!entity) return false;
        entity->replace(handle_.take_state());
        return true;
    }
    void on_stopped() override { handle_.release(); }

    QueryHandle<T, E> handle_;
    std::weak_ptr<QueryEntity<T, E>> entity_;
};

}  // namespace detail

// A typed query bound to a UI entity. Dropping it stops the forwarding and ends the
// subscription (Unsubscribe when the client still exists); the entity, if someone else still
// holds it, keeps its last state.
template <class T, class E>
class QueryBinding {
public:
    QueryBinding(std::unique_ptr<detail::TypedForwarder<T, E>> task, std::shared_ptr<QueryEntity<T, E>> entity,
                 QueryKey key, std::weak_ptr<QueryClient> client)
        : entity_(std::move(entity)), key_(std::move(key)), client_(std::move(client)), task_(std::move(task)) {}
    QueryBinding(QueryBinding&&) noexcept = default;
    QueryBinding& operator=(QueryBinding&&) noexcept = default;

    const std::shared_ptr<QueryEntity<T, E>>& entity() const { return entity_; }
    const QueryState<T, E>& state() const { return entity_->state(); }
    const QueryKey& key() const { return key_; }
    std::shared_ptr<QueryClient> client() const { return client_.lock(); }
    // Whether snapshots still reach the entity.
    bool is_forwarding() const { return task_ && task_->is_running(); }

private:
    std::shared_ptr<QueryEntity<T, E>> entity_;
    QueryKey key_;
    std::weak_ptr<QueryClient> client_;
    std::unique_ptr<detail::TypedForwarder<T, E>> task_;  // declared last: stopped first
};

template <class T, class E>
QueryBinding<T, E> QueryHandle<T, E>::bind_entity(const std::shared_ptr<QueryClient>& client) && {
    auto entity = std::make_shared<QueryEntity<T, E>>(take_state());
    QueryKey key = key_;
    auto task = std::make_unique<detail::TypedForwarder<T, E>>(std::move(*this), entity);
    task->start();
    return QueryBinding<T, E>(std::move(task), std::move(entity), std::move(key), client);
}

}  // namespace query_cache
