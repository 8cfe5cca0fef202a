#pragma once

// The screen that stands in for the window's content when a start stopped for recovery: it
// failed to open twice in a row, or the person asked for it. Three ways on (a clean layout,
// as it was, a settings reset) and a problem report; the first two go on with the launch.

#include "Features/System/Model/Recovery.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace quorvel {

namespace ui {
class CapsuleButton;
}

class RecoveryView : public QWidget {
    Q_OBJECT

public:
    static QString title(Recovery::Reason reason);
    static QString explanation(Recovery::Reason reason);

    RecoveryView(Recovery *recovery, Recovery::Reason reason, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *explanationLabel() const { return m_explanation; }
    ui::CapsuleButton *openButton() const { return m_open; }
    ui::CapsuleButton *tryAgainButton() const { return m_tryAgain; }
    ui::CapsuleButton *resetButton() const { return m_reset; }
    ui::CapsuleButton *reportButton() const { return m_report; }

    void openClean();
    void tryAgain();

signals:
    // Every toolbox closed, the panes on activity; the tabs stay.
    void cleanLayoutAsked();
    // The launch the screen held back.
    void launchAsked();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *) override;

private:
    void refresh();

    QPointer<Recovery> m_recovery;
    QLabel *m_title;
    QLabel *m_explanation;
    ui::CapsuleButton *m_open;
    ui::CapsuleButton *m_tryAgain;
    ui::CapsuleButton *m_reset;
    ui::CapsuleButton *m_report;
};

} // namespace quorvel
