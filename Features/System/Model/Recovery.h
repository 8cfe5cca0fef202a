#pragma once

// What the previous run left behind, and whether the recovery screen is to show before the
// application connects. The run log and the hang watch belong to the diagnostics feature;
// until it records runs there is no incident and no screen is due.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

class Recovery : public QObject {
    Q_OBJECT

public:
    enum class Reason { failedToOpen, asked };
    // The previous run's record when it did not end well.
    struct Incident {
        QString summary;
        bool operator==(const Incident &) const = default;
    };

    // `runLog`: run.json in the application's folder.
    explicit Recovery(QString runLog, QObject *parent = nullptr) : QObject(parent), m_runLog(std::move(runLog)) {}

    const QString &runLog() const { return m_runLog; }
    const std::optional<Incident> &incident() const { return m_incident; }
    void setIncident(std::optional<Incident> incident) { m_incident = std::move(incident); }
    const std::optional<Reason> &screen() const { return m_screen; }
    void setScreen(std::optional<Reason> screen)
    {
        if (m_screen == screen)
            return;
        m_screen = screen;
        emit screenChanged();
    }

    // Starts this run's hang watch; `screenName` names the screen now showing.
    void start(std::function<QString()> screenName)
    {
        m_screenName = std::move(screenName);
        m_started = true;
    }
    bool isStarted() const { return m_started; }

signals:
    void screenChanged();

private:
    QString m_runLog;
    std::optional<Incident> m_incident;
    std::optional<Reason> m_screen;
    std::function<QString()> m_screenName;
    bool m_started = false;
};

} // namespace quorvel
