#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QObject>
#include <QPointer>

class QEvent;

namespace vostrand::core {

// Hands work from any thread to the thread this object lives on, in order. The work and the
// wake-up event are made under a standard mutex that the receiving side takes before it
// looks at either, so that race checkers, which cannot see Qt's own event-queue locks, see
// the whole hand-over.
class CommandQueue : public QObject
{
public:
    using Command = std::function<void()>;

    explicit CommandQueue(QObject* parent = nullptr);
    // Commands never run are destroyed with the queue.
    ~CommandQueue() override;

    // Any thread.
    void post(Command command);

protected:
    void customEvent(QEvent* event) override;

private:
    void runPending();

    std::mutex m_mutex;
    std::deque<Command> m_pending;
};

// A function that any thread may call with a result; `done` then runs with it on the thread of
// `context`, unless `context` is gone by then, in which case nothing runs. Every hand-over
// between threads goes through a CommandQueue, so race checkers see all of them.
template <typename Result>
std::function<void(Result)> deliverTo(QObject* context, std::function<void(Result)> done)
{
    // Deleted on its own thread, whichever thread lets go of it last.
    const std::shared_ptr<CommandQueue> queue(new CommandQueue,
                                              [](CommandQueue* q) { q->deleteLater(); });
    queue->moveToThread(context->thread());
    const QPointer<QObject> receiver(context);
    auto shared = std::make_shared<const std::function<void(Result)>>(std::move(done));
    return [queue, receiver, shared](Result result) {
        queue->post([receiver, shared, result = std::move(result)]() mutable {
            // Looked at on the receiver's own thread only.
            if (receiver)
                (*shared)(std::move(result));
        });
    };
}

// The same for work without a result.
inline std::function<void()> deliverTo(QObject* context, std::function<void()> done)
{
    auto deliver = deliverTo<bool>(context, [done = std::move(done)](bool) { done(); });
    return [deliver = std::move(deliver)] {
        deliver(true);
    };
}

// Connects a signal that `sender` emits on any thread (a job's progress on the acquisition
// thread) to `slot`, which runs with copies of the arguments on the thread of `context` while
// `context` lives. Use this instead of a queued connection.
template <typename Sender, typename... Args, typename Slot>
QMetaObject::Connection relay(Sender* sender, void (Sender::*signal)(Args...), QObject* context,
                              Slot slot)
{
    using Arguments = std::tuple<std::decay_t<Args>...>;
    auto deliver = deliverTo<Arguments>(context, [slot = std::move(slot)](Arguments arguments) {
        std::apply(slot, std::move(arguments));
    });
    // Without a receiver the connection is direct: it runs on the emitting thread.
    return QObject::connect(sender, signal, [deliver = std::move(deliver)](Args... arguments) {
        deliver(Arguments(arguments...));
    });
}

} // namespace vostrand::core
