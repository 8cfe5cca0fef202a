/*
 * Keeps a list of waits, at most one per context object, and has a single time source wake it for
 * the earliest. Each change to the list goes through arm(), which asks the source again if the
 * earliest moment has moved; when that moment comes, wake() runs the callbacks that are due and
 * arms for the rest. Widgets find their clocks by walking up their parents to a property set by
 * install(), or fall back to the shared wall clock.
 */
#include "UI/Controls/TextClocks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace quorvel::ui {

namespace {

constexpr const char *kClocksProperty = "quorvel.textClocks";

// The wall clock, and one precise timer: a coarse one may fire a few percent early or late,
// and a minute's text would then turn seconds away from its minute.
class WallClock final : public ClockSource {
public:
    WallClock()
    {
        m_timer.setObjectName(QStringLiteral("textClocks"));
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (m_wake)
                m_wake();
        });
    }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    void wakeAt(std::optional<QDateTime> at, std::function<void()> wake) override
    {
        m_wake = std::move(wake);
        if (!at) {
            m_timer.stop();
            return;
        }
        // A moment already past gives 0 ms, so the callback comes from the event loop and not from
        // inside this call.
        m_timer.start(int(std::clamp<qint64>(now().msecsTo(*at), 0, 24 * 3600 * 1000)));
    }

private:
    QTimer m_timer;
    std::function<void()> m_wake;
};

} // namespace

TextClocks::TextClocks(std::unique_ptr<ClockSource> source, QObject *parent) : QObject(parent), m_source(std::move(source)) {}

TextClocks::~TextClocks() = default;

TextClocks *TextClocks::standard()
{
    // Parented to the application, so it goes with it; a later application gets new ones.
    static QPointer<TextClocks> clocks;
    if (!clocks)
        clocks = new TextClocks(std::make_unique<WallClock>(), QCoreApplication::instance());
    return clocks;
}

TextClocks *TextClocks::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *clocks = qobject_cast<TextClocks *>(w->property(kClocksProperty).value<QObject *>()))
            return clocks;
    return standard();
}

int TextClocks::installedEventType()
{
    // Registered once and kept, so senders and receivers compare the same number.
    static const int type = QEvent::registerEventType();
    return type;
}

void TextClocks::install(QWidget *scope, TextClocks *clocks)
{
    // An invalid variant removes the dynamic property, so of() walks on to the ancestors. Set
    // before the events go out, so that a handler calling of() already finds the new clocks.
    scope->setProperty(kClocksProperty, clocks ? QVariant::fromValue<QObject *>(clocks) : QVariant());
    QEvent changed {static_cast<QEvent::Type>(installedEventType())};
    QCoreApplication::sendEvent(scope, &changed);
    for (QWidget *w : scope->findChildren<QWidget *>())
        QCoreApplication::sendEvent(w, &changed);
}

QDateTime TextClocks::now() const
{
    const QDateTime t = m_source->now();
    // A timer for 10:01:00.000 may fire at 10:00:59.998. The callbacks then still read
    // 10:01:00.000, and don't show the old minute and ask for the same moment again.
    return m_waking && *m_waking > t ? *m_waking : t;
}

bool TextClocks::isWaiting(const QObject *context) const
{
    return std::any_of(m_waits.begin(), m_waits.end(), [context](const Wait &w) { return w.context == context; });
}

void TextClocks::wakeAt(QObject *context, const QDateTime &at, std::function<void()> fn)
{
    const auto known = std::find_if(m_waits.begin(), m_waits.end(), [context](const Wait &w) { return w.context == context; });
    if (known != m_waits.end()) {
        known->at = at;
        known->fn = std::move(fn);
    } else {
        m_waits.push_back({context, at, std::move(fn)});
    }
    arm();
}

void TextClocks::cancel(const QObject *context)
{
    const auto before = m_waits.size();
    std::erase_if(m_waits, [context](const Wait &w) { return !w.context || w.context == context; });
    if (m_waits.size() != before)
        arm();
}

void TextClocks::arm()
{
    // Waits whose context has been destroyed are dropped first, so they can't decide the next
    // moment.
    std::erase_if(m_waits, [](const Wait &w) { return !w.context; });
    std::optional<QDateTime> first;
    for (const Wait &w : m_waits)
        if (!first || w.at < *first)
            first = w.at;
    // Asked again only when the moment moves, so that waiting for the same one keeps its timer.
    if (first == m_armed)
        return;
    // Stored before the source is asked, because wake() reads it and a source may call back at
    // once.
    m_armed = first;
    m_source->wakeAt(first, [this] { wake(); });
}

void TextClocks::wake()
{
    const std::optional<QDateTime> armed = m_armed;
    // This wait is used up. Left set, it would make arm() take a new request for the same moment
    // as already armed.
    m_armed.reset();
    const QDateTime t = armed && *armed > m_source->now() ? *armed : m_source->now();
    std::vector<Wait> due;
    for (auto it = m_waits.begin(); it != m_waits.end();) {
        if (it->context && it->at <= t) {
            // Moved out of the list before any callback runs, since callbacks may call wakeAt() or
            // cancel() and change the list under the loop.
            due.push_back(std::move(*it));
            it = m_waits.erase(it);
        } else {
            ++it;
        }
    }
    // Whoever is woken asks again, for a moment after this one.
    m_waking = t;
    for (Wait &w : due)
        if (w.context)
            w.fn();
    m_waking.reset();
    // Covers the waits that were not due when no callback has asked again.
    arm();
}

} // namespace quorvel::ui
