#pragma once

// The state-cell layer: observable values that screens and logic share.
//
//   read()        current value, no subscription
//   watch(cb)     cb(value) whenever the value is replaced by a different one
//   listen(cb)    cb(value) on every replacement, equal or not
//   narrow(f, cb) cb(f(value)) only when the selected part changes
//   write(v)      replace the value
//
// Every subscription is a Subscription object (ended by its destructor) or is
// tied to a QObject context (ended when the context is destroyed), so a
// destroyed screen is never called. Derived cells recompute from their inputs
// once per input change.

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tavelo {

namespace detail {

struct SlotTable {
    std::map<quint64, std::function<void()>> handlers;
    quint64 nextId = 1;

    // Calls the handlers present now; a slot removed by an earlier one is skipped.
    void fire()
    {
        std::vector<quint64> ids;
        ids.reserve(handlers.size());
        for (const auto &entry : handlers)
            ids.push_back(entry.first);
        for (quint64 id : ids) {
            auto it = handlers.find(id);
            if (it != handlers.end()) {
                auto fn = it->second; // the slot may end itself while running
                fn();
            }
        }
    }
};

} // namespace detail

// Ends a subscription when destroyed. Move-only.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SlotTable> table, quint64 id)
        : m_table(std::move(table))
        , m_id(id)
    {
    }
    Subscription(Subscription &&other) noexcept { *this = std::move(other); }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_table = std::move(other.m_table);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto table = m_table.lock())
            table->handlers.erase(m_id);
        m_table.reset();
        m_id = 0;
    }
    bool active() const { return !m_table.expired() && m_id != 0; }

    // Hands the subscription to a QObject: it ends when the object is destroyed.
    void bindTo(QObject *owner);

private:
    std::weak_ptr<detail::SlotTable> m_table;
    quint64 m_id = 0;
};

namespace detail {
// A child object that ends a subscription together with its parent.
class SubscriptionHolder : public QObject {
public:
    SubscriptionHolder(Subscription sub, QObject *parent)
        : QObject(parent)
        , m_sub(std::move(sub))
    {
    }

private:
    Subscription m_sub;
};
} // namespace detail

inline void Subscription::bindTo(QObject *owner)
{
    new detail::SubscriptionHolder(std::move(*this), owner);
}

template <typename T> class Cell {
public:
    using Equal = std::function<bool(const T &, const T &)>;

    explicit Cell(T initial = T {}, Equal equal = std::equal_to<T> {})
        : m_value(std::move(initial))
        , m_equal(std::move(equal))
        , m_any(std::make_shared<detail::SlotTable>())
        , m_changed(std::make_shared<detail::SlotTable>())
    {
    }
    Cell(const Cell &) = delete;
    Cell &operator=(const Cell &) = delete;
    virtual ~Cell() = default;

    const T &read() const { return m_value; }

    void write(T value)
    {
        const bool changed = !m_equal(m_value, value);
        m_value = std::move(value);
        if (changed)
            m_changed->fire();
        m_any->fire();
    }

    // Told of every replacement by a different value.
    [[nodiscard]] Subscription watch(std::function<void(const T &)> cb)
    {
        return add(m_changed, [this, cb = std::move(cb)] { cb(m_value); });
    }
    void watch(QObject *context, std::function<void(const T &)> cb) { watch(std::move(cb)).bindTo(context); }

    // Told of every replacement, also by an equal value.
    [[nodiscard]] Subscription listen(std::function<void(const T &)> cb)
    {
        return add(m_any, [this, cb = std::move(cb)] { cb(m_value); });
    }
    void listen(QObject *context, std::function<void(const T &)> cb) { listen(std::move(cb)).bindTo(context); }

    // Told only when the part picked by `select` changes.
    template <typename Select, typename Callback> [[nodiscard]] Subscription narrow(Select select, Callback cb)
    {
        using Part = std::decay_t<decltype(select(std::declval<const T &>()))>;
        auto last = std::make_shared<Part>(select(m_value));
        return add(m_changed, [this, select, cb, last] {
            Part part = select(m_value);
            if (part == *last)
                return;
            *last = std::move(part);
            cb(*last);
        });
    }
    template <typename Select, typename Callback> void narrow(QObject *context, Select select, Callback cb)
    {
        narrow(std::move(select), std::move(cb)).bindTo(context);
    }

private:
    Subscription add(const std::shared_ptr<detail::SlotTable> &table, std::function<void()> fn)
    {
        const quint64 id = table->nextId++;
        table->handlers.emplace(id, std::move(fn));
        return Subscription(table, id);
    }

    T m_value;
    Equal m_equal;
    std::shared_ptr<detail::SlotTable> m_any;
    std::shared_ptr<detail::SlotTable> m_changed;
};

// A cell computed from other cells. It recomputes once for each change of an
// input and tells its own watchers only when the result differs.
template <typename T> class DerivedCell : public Cell<T> {
public:
    template <typename Compute, typename... Inputs>
    DerivedCell(Compute compute, Inputs &...inputs)
        : Cell<T>(compute())
        , m_compute(std::move(compute))
    {
        (m_inputs.push_back(inputs.watch([this](const auto &) { recompute(); })), ...);
    }

    // Recomputes now; for inputs that are not cells (a clock, a file).
    void recompute() { this->write(m_compute()); }

private:
    std::function<T()> m_compute;
    std::vector<Subscription> m_inputs;
};

// A cell that makes its resource on first use and releases it with itself.
template <typename T> class ResourceCell {
public:
    using Factory = std::function<std::unique_ptr<T>()>;
    explicit ResourceCell(Factory make = [] { return std::make_unique<T>(); })
        : m_make(std::move(make))
    {
    }

    T &read()
    {
        if (!m_resource)
            m_resource = m_make();
        return *m_resource;
    }
    bool created() const { return m_resource != nullptr; }

private:
    Factory m_make;
    std::unique_ptr<T> m_resource;
};

} // namespace tavelo
