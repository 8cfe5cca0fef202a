#pragma once

// The steps of pairing a phone or another computer with this one: the local service mints a
// one-time code, the flow shows it and polls the service once a second until the code is
// used, runs out or pairing is paused. The service does the pairing; the flow only reports.
// Setting the step to minting mints; a shown code (outside a demo) is watched until the step
// moves on, the code changes or the flow goes.

#include "Connection/LocalDaemon.h"
#include "Features/Pairing/Model/ComputerStore.h"
#include "Protocol/PairingRecords.h"

#include <QDateTime>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace quorvel {

struct PairPhoneStep {
    enum class Kind { minting, showing, paired, paused, expired, failed };
    Kind kind = Kind::minting;
    PhonePairing::Code code; // showing
    bool relayOnline = false; // showing
    QString phone; // paired
    bool overRelay = false; // paired
    QDateTime until; // paused
    std::optional<PausedPairing::Strike> strike; // paused

    static PairPhoneStep minting() { return {}; }
    static PairPhoneStep showing(PhonePairing::Code code, bool relayOnline)
    {
        PairPhoneStep s;
        s.kind = Kind::showing;
        s.code = std::move(code);
        s.relayOnline = relayOnline;
        return s;
    }
    static PairPhoneStep paired(QString phone, bool overRelay)
    {
        PairPhoneStep s;
        s.kind = Kind::paired;
        s.phone = std::move(phone);
        s.overRelay = overRelay;
        return s;
    }
    static PairPhoneStep paused(QDateTime until, std::optional<PausedPairing::Strike> strike)
    {
        PairPhoneStep s;
        s.kind = Kind::paused;
        s.until = std::move(until);
        s.strike = std::move(strike);
        return s;
    }
    static PairPhoneStep expired()
    {
        PairPhoneStep s;
        s.kind = Kind::expired;
        return s;
    }
    static PairPhoneStep failed()
    {
        PairPhoneStep s;
        s.kind = Kind::failed;
        return s;
    }
    bool operator==(const PairPhoneStep &) const = default;
};

class PairPhoneFlow : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPollPeriod {1000};
    static constexpr int kRequestSeconds = 5;
    // The sample code of the demo lives this long from the moment of opening, and the demo's
    // pause lasts this long.
    static constexpr qint64 kDemoSeconds = 102;
    static constexpr qint64 kDemoPauseSeconds = 581;
    // The sample code: a link to no computer at all (no key, secret, port or host) and ten
    // digits that pair nothing.
    static QString sampleOffer();
    static QString sampleDigits();

    // Starts minting at once, or shows the demo's state: its code is never watched, and its
    // pause mints for real only once New Code is pressed after it.
    PairPhoneFlow(LocalDaemon daemon, std::optional<PairPhoneSheetDemo> demo, QObject *parent = nullptr);
    ~PairPhoneFlow() override;

    const PairPhoneStep &step() const { return m_step; }
    // Minting mints; any other step stops the watch of the code shown before.
    void setStep(PairPhoneStep step);
    bool isDemo() const { return m_demo.has_value(); }

    // The clock of the expiry check; tests give a fixed one.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

signals:
    void stepChanged();

private:
    QCoro::Task<> mintCode();
    QCoro::Task<> watchCode(double expiresAt, quint64 generation);
    QCoro::Task<std::optional<PausedPairing::Strike>> lastStrike() const;

    LocalDaemon m_daemon;
    std::optional<PairPhoneSheetDemo> m_demo;
    PairPhoneStep m_step;
    // Raised by every step change; a watch or minting of an older generation sets nothing.
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvel
