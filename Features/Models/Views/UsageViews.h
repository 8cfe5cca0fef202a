#pragma once

// How plan limits and context use are drawn: the bar, the context percentage, the summary
// of context and limits, the usage popover that polls while open, and the context chip in a
// pane's header that opens it.

#include "Features/Models/Model/UsageDisplay.h"
#include "Protocol/DaemonInfo.h"
#include "UI/Controls/HeaderChip.h"
#include "UI/Palette.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace quorvel {

class LinkClock;
class LimitsPolling;
class PaneLabel;
class Watcher;

// The colour of a tone: orange, red, or the element's own.
ui::ThemedColor toneColor(UsageTone tone, ui::ThemedColor normal);

// A popover's face: the raised colour inside a strong outline, as the appearance is now.
void paintPopoverFace(QWidget *popover);

// One fraction as a capsule over a capsule track, as wide as it is offered.
class UsageBar : public QWidget {
    Q_OBJECT
public:
    UsageBar(double fraction, ui::ThemedColor color, int height, QWidget *parent = nullptr);
    void setFraction(double fraction, ui::ThemedColor color);
    // The fraction drawn: clamped to 0...1, not a number as 0.
    double shownFraction() const;
    QColor color() const { return m_color.current(); }
    QSize sizeHint() const override { return {40, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    ui::ThemedColor m_color;
    int m_height;
};

// Where the summary's reset texts take their time from, and the clock its minute waits use.
struct UsageClock {
    LinkClock *clock = nullptr; // the system clock when none
    // A callback because it is a clock the owner may set.
    std::function<QDateTime()> now;
    QTimeZone zone;
    QLocale locale;
    static UsageClock system();
};

class UsageSummary : public QWidget {
    Q_OBJECT
public:
    struct Values {
        std::optional<SessionContext> context;
        std::optional<QString> modelLabel;
        bool offersLimits = false;
        std::optional<std::vector<PlanLimit>> limits;
        AgentCapabilities agents;
        bool isMac = false;
        bool showsContextBar = false;
        bool operator==(const Values &) const = default;

        static Values of(const MacLink &link, const QString &sessionId, bool showsContextBar);
    };

    explicit UsageSummary(Values values, UsageClock clock = UsageClock::system(), QWidget *parent = nullptr);
    const Values &values() const { return m_values; }
    void setValues(Values values);

    // The texts as shown, top to bottom (tests and the outline).
    QStringList shownTexts() const;

private:
    void rebuild();
    void scheduleMinute();

    Values m_values;
    UsageClock m_clock;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    quint64 m_minuteGeneration = 0;
};

class UsagePopover : public QWidget {
    Q_OBJECT
public:
    UsagePopover(MacLink *link, QString sessionId, UsageClock clock = UsageClock::system(), QWidget *parent = nullptr,
                 std::chrono::milliseconds period = std::chrono::milliseconds(30000));
    UsageSummary *summary() const { return m_summary; }
    LimitsPolling *polling() const { return m_polling; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<MacLink> m_link;
    QString m_sessionId;
    UsageSummary *m_summary;
    LimitsPolling *m_polling;
    Watcher *m_watcher;
};

// "37%" in the context tone, steady digits.
class ContextPercent : public QWidget {
    Q_OBJECT
public:
    explicit ContextPercent(SessionContext context, QWidget *parent = nullptr);
    void setContext(SessionContext context);
    QString text() const;
    QColor color() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SessionContext m_context;
};

class ContextButton : public HeaderChip {
    Q_OBJECT
public:
    ContextButton(MacLink *link, Session session, QWidget *parent = nullptr);
    void setSession(const Session &session);
    ContextPercent *percent() const { return m_percent; }
    UsagePopover *usagePopover() const;

    // Tests set these before the first opening.
    UsageClock usageClock = UsageClock::system();
    std::chrono::milliseconds pollPeriod {30000};

protected:
    QWidget *makePopover() override;

private:
    QPointer<MacLink> m_link;
    Session m_session;
    ContextPercent *m_percent;
};

} // namespace quorvel
