#pragma once

// The sheet that pairs a phone or another computer with this one: it asks the local service
// for a one-time code, shows it as a QR code and as ten digits, counts down its lifetime and
// reports what became of it. The steps come from PairPhoneFlow; this is the sheet around them.

#include "Features/Pairing/Model/PairPhoneFlow.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace quorvel {

class QRCodeImage;

class PairPhoneSheet : public QWidget {
    Q_OBJECT

public:
    PairPhoneSheet(QString computerName, LocalDaemon daemon, std::optional<PairPhoneSheetDemo> demo, QWidget *parent = nullptr);

    PairPhoneFlow *flow() const { return m_flow; }
    QPushButton *footerButton() const { return m_footer; }
    // The main button of the step shown (Try Again, New Code), when it has one.
    QPushButton *stepButton() const { return m_stepButton; }
    QRCodeImage *qrImage() const { return m_qr; }
    // The showing step's two labels with icons: the clock before "Runs out in …", the
    // smartphone before "Waiting for a phone or computer…".
    QWidget *runsOutLabel() const { return m_runsOut; }
    QWidget *waitingLabel() const { return m_waiting; }
    // The visible texts of the step area, top to bottom.
    QStringList stepTexts() const;

    // A callback because it is a clock the owner may set (tests give their own).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    void tick();

    // The sheet's width is fixed, so its own size is the height its wrapped texts take at
    // that width; a dialog that takes the size hint then shows the whole step.
    QSize sizeHint() const override;

signals:
    // The footer's button: Done or Cancel.
    void dismissed();

private:
    void showStep();
    QWidget *centred(const QList<QWidget *> &rows);

    QString m_name;
    QLabel *m_title;
    QLabel *m_subtitle;
    PairPhoneFlow *m_flow;
    QWidget *m_area;
    QVBoxLayout *m_areaLayout;
    QWidget *m_content = nullptr;
    QPushButton *m_footer;
    QPushButton *m_stepButton = nullptr;
    QRCodeImage *m_qr = nullptr;
    QLabel *m_ticking = nullptr;
    QWidget *m_runsOut = nullptr;
    QWidget *m_waiting = nullptr;
    QTimer *m_clock;
};

} // namespace quorvel
