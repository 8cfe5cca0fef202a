#pragma once

// The sheet in which the person adds another computer: one found on this Wi-Fi, confirmed by
// the ten digits it shows, or one anywhere, by its QR code held up to the camera or its
// pairing link pasted. A success hands the record to the application, which stores, connects
// and shows the computer; the sheet then turns into the style form and closes when it is done.

#include "Connection/DaemonDiscovery.h"
#include "Features/Pairing/Views/ComputerStyleForm.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace quorvel {

namespace ui {
class SegmentSwitch;
}

class CodeDigitsField;
class ComputersContext;
class QRCameraView;
struct PairedDaemon;

class AddComputerSheet : public QWidget {
    Q_OBJECT

public:
    enum class Way { nearby, anywhere };
    struct Step {
        enum class Kind { code, added, choose };
        Kind kind = Kind::choose;
        DiscoveredDaemon daemon; // code
        QString id; // added
        bool operator==(const Step &) const = default;
    };
    struct Pause {
        QDateTime until;
        QString name;
        bool operator==(const Pause &) const = default;
    };

    // `useCamera` false: the QR view takes frames only from feedFrame (tests).
    AddComputerSheet(ComputersContext *context, bool useCamera = true, QWidget *parent = nullptr);
    ~AddComputerSheet() override;

    // ---- state --------------------------------------------------------------------------------
    Way way() const { return m_way; }
    const Step &step() const { return m_step; }
    const QString &typed() const { return m_typed; }
    bool isPairing() const { return m_isPairing; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<Pause> &pause() const { return m_pause; }
    // What the found list holds now: discovery's computers less this one's own service.
    QList<DiscoveredDaemon> found() const;

    // ---- the person's actions -----------------------------------------------------------------
    void setWay(Way way);
    void connectTo(const DiscoveredDaemon &daemon);
    void back();
    void addByCode(const DiscoveredDaemon &daemon);
    // A text from the link field (fromCamera false) or a QR code the camera read.
    void addFromLink(const QString &text, bool fromCamera = false);
    void cancel();
    // "It is in the rail on the left now. Click its tile[, or press <keys>,] to see its sessions."
    QString addedLine(const QString &computerId) const;

    // ---- parts, for tests and screenshots ------------------------------------------------------
    QRCameraView *camera() const { return m_camera; }
    CodeDigitsField *codeField() const { return m_codeField; }
    QLineEdit *linkField() const { return m_linkField; }
    QPushButton *linkAddButton() const { return m_linkAdd; }
    QPushButton *codeAddButton() const { return m_codeAdd; }
    ComputerStyleForm *styleForm() const { return m_styleForm; }
    // The Connect buttons of the found rows, in list order.
    QList<QPushButton *> connectButtons() const;
    QString lookingLine() const;
    // How long the nearby way looks before it says it found nothing.
    static constexpr std::chrono::milliseconds kLookingFor {12000};
    void setLookingFor(std::chrono::milliseconds time);
    QString pauseLine() const;

    // The clock of the pause line; tests give their own. A callback because it is a clock the
    // owner may set.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // Re-reads the clock at once (the pause line ticks once a second by itself).
    void tick();

signals:
    // After every change of state.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void pair(const QString &name, std::function<QCoro::Task<PairedDaemon>()> run, std::optional<QString> cameraText);
    QCoro::Task<> runPairing(QString name, std::function<QCoro::Task<PairedDaemon>()> run, std::optional<QString> cameraText);
    void refresh();
    void rebuildRows();
    // The window around the sheet as tall as what it shows now, once laid out.
    void fitWindow();
    void showAdded(const QString &id);
    std::optional<QString> thisComputer() const;

    ComputersContext *m_context;
    Way m_way = Way::nearby;
    Step m_step;
    QString m_typed;
    bool m_isPairing = false;
    std::optional<QString> m_problem;
    std::optional<Pause> m_pause;
    // Camera texts whose pairing failed: held up again, they are not tried while the sheet is
    // open, so a stale code cannot run the other computer into its wrong-code pause.
    QSet<QString> m_failedCameraTexts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QStackedWidget *m_pages;
    QWidget *m_choosePage;
    QWidget *m_codePage;
    ui::SegmentSwitch *m_ways;
    QStackedWidget *m_wayContent;
    QVBoxLayout *m_rows;
    QWidget *m_rowsHost;
    QLabel *m_looking;
    QWidget *m_lookingSpinner = nullptr;
    QTimer *m_lookedLong = nullptr;
    QRCameraView *m_camera;
    QWidget *m_cameraSpinner;
    QLineEdit *m_linkField;
    QPushButton *m_linkAdd;
    QLabel *m_chooseLine;
    QLabel *m_codeTitle;
    QLabel *m_codeCaption;
    QLabel *m_codeNote;
    CodeDigitsField *m_codeField;
    QLabel *m_codeLine;
    QWidget *m_codeSpinner;
    QPushButton *m_codeAdd;
    QTimer *m_clock;
    QPointer<ComputerStyleForm> m_styleForm;
    QList<QPushButton *> m_connectButtons;
};

} // namespace quorvel
