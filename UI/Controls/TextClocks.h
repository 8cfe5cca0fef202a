#pragma once

// Clocks shown as text ("12 s", "5 min", "2 h 10 min"). Each asks to be woken at the moment its
// text next changes, and one timer, armed for the earliest of those moments, wakes them all: a
// clock that shows minutes wakes once a minute, and a window full of them wakes once for all
// whose minute turns together. A clock that is not on screen is not woken again until it is.
//
// The time comes from a `ClockSource`: the standard one is the wall clock with one precise
// timer; a test gives one over a clock it moves by hand and installs it on a scope, under
// which every text clock reads it.

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace quorvel::ui {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual QDateTime now() const = 0;
    // Calls `wake` once at `at` (at once when it has passed), in place of any wait asked for
    // before; no moment: no wait.
    virtual void wakeAt(std::optional<QDateTime> at, std::function<void()> wake) = 0;
};

class TextClocks : public QObject {
    Q_OBJECT
public:
    explicit TextClocks(std::unique_ptr<ClockSource> source, QObject *parent = nullptr);
    ~TextClocks() override;

    // The wall clock's, living with the application.
    static TextClocks *standard();
    // The clocks installed on the nearest scope around `widget`, else the standard ones.
    static TextClocks *of(const QWidget *widget);
    // Text clocks under `scope` read `clocks` (none: the scope's ancestors decide again); each
    // widget under it gets the event below.
    static void install(QWidget *scope, TextClocks *clocks);
    static int installedEventType();

    // The time: while the clocks due at a moment are woken, never earlier than that moment.
    QDateTime now() const;
    // Calls `fn` once at `at`, unless `context` is gone or asks again first: a context waits
    // for one moment at a time.
    void wakeAt(QObject *context, const QDateTime &at, std::function<void()> fn);
    void cancel(const QObject *context);
    // The moment the one timer waits for; none while nobody waits.
    std::optional<QDateTime> nextWake() const { return m_armed; }
    bool isWaiting(const QObject *context) const;

private:
    void arm();
    void wake();

    struct Wait {
        QPointer<QObject> context;
        QDateTime at;
        std::function<void()> fn;
    };
    std::unique_ptr<ClockSource> m_source;
    std::vector<Wait> m_waits;
    std::optional<QDateTime> m_armed;
    std::optional<QDateTime> m_waking;
};

} // namespace quorvel::ui
