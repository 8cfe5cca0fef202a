#pragma once

// The last step's card that pairs a phone: it asks this computer's service for a code, shows
// it as a QR code, watches until a phone paired or the code ran out, and offers a new code.

#include "Connection/LocalDaemon.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Onboarding/Views/OnboardingKit.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace quorvel {

class QRCodeImage;

namespace onboarding {

class OnboardingPairCard : public QWidget {
    Q_OBJECT
public:
    struct Step {
        enum class Kind { showing, paired, minting, expired, failed };
        Kind kind = Kind::minting;
        PhonePairing::Code code;
        QString phone;
        bool operator==(const Step &) const = default;
    };
    // The watch's usual pause between checks.
    static constexpr std::chrono::milliseconds standardPollPeriod {1000};

    // `pollPeriod`: the watch's pause between checks of whether the phone has paired.
    OnboardingPairCard(OnboardingModel *model, LocalDaemon daemon, std::chrono::milliseconds pollPeriod, QWidget *parent = nullptr);
    const Step &step() const { return m_step; }
    QString title() const;
    QString detail() const;
    QRCodeImage *qrCode() const { return m_qr; }
    QAbstractButton *newCodeButton() const { return m_newCode; }

Q_SIGNALS:
    void stepChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void setStep(Step step);
    void keyChanged();
    QCoro::Task<> mint(int generation);
    QCoro::Task<> watch(int generation, PhonePairing::Code code);
    void refresh();

    QPointer<OnboardingModel> m_model;
    LocalDaemon m_daemon;
    std::chrono::milliseconds m_pollPeriod;
    Step m_step;
    std::pair<bool, int> m_key {false, -1};
    int m_mintGeneration = 0;
    int m_watchGeneration = 0;
    QWidget *m_tile;
    QRCodeImage *m_qr;
    QWidget *m_spinner;
    QWidget *m_dashed;
    OnboardingMark *m_pairedMark;
    ThemedLabel *m_title;
    ThemedLabel *m_detail;
    QAbstractButton *m_newCode;
};

} // namespace onboarding
} // namespace quorvel
