#pragma once

// The sheet in which the person reads a problem report before it goes: a summary, what a
// report never holds, a note of their own, the whole text on request; then they save it as a
// file or hand it to their mail application as a draft. The application sends nothing itself.

#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/Recovery.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace quorvel {

namespace ui {
class CapsuleButton;
}

class ReportSheet : public QWidget {
    Q_OBJECT

public:
    // Where the sheet reaches outside itself; tests give their own.
    struct Hooks {
        // The file the person picks for `suggested`; none when they cancel.
        std::function<std::optional<QString>(QWidget *sheet, const QString &suggested)> chooseFile;
        // True when a mail application took the draft addressed to `address`. Runs off the
        // main thread: xdg-email may take its time.
        std::function<bool(const ProblemReport &, const QDateTime &now, const QString &address)> mail;
        // The system's part of its report of a run begun at `since`; runs off the main thread.
        std::function<std::optional<QString>(const QDateTime &since)> findSystemReport;
        // The address the explanation names; empty hides sending.
        QString address;
        std::function<QDateTime()> now;
        QTimeZone zone = QTimeZone::systemTimeZone();
        static Hooks standard();
    };

    static QString stuckText(bool isLoading, const ProblemReport &report);

    ReportSheet(ProblemReport report, Recovery *recovery, std::function<void()> dismiss, Hooks hooks = Hooks::standard(),
                QWidget *parent = nullptr);

    const ProblemReport &report() const { return m_report; }
    bool isLoading() const { return m_isLoading; }
    bool showsText() const { return m_showsText; }
    // A draft is on its way to the mail application.
    bool isSending() const { return m_isSending; }
    const std::optional<QString> &problem() const { return m_problem; }

    // The summary's lines, label and value, in order.
    QList<QPair<QString, QString>> summary() const;
    QString explanationText() const;
    QPlainTextEdit *noteField() const { return m_note; }
    QPlainTextEdit *textBox() const { return m_text; }
    QLabel *problemLabel() const { return m_problemLabel; }
    ui::CapsuleButton *showButton() const { return m_show; }
    ui::CapsuleButton *saveButton() const { return m_save; }
    ui::CapsuleButton *cancelButton() const { return m_cancel; }
    ui::CapsuleButton *sendButton() const { return m_send; }

    void loadSystemReport();
    void save();
    void send();

private:
    void finish(Recovery::Outcome outcome);
    void setProblem(const QString &sentence);
    void refresh();
    void rebuildSummary();

    ProblemReport m_report;
    QPointer<Recovery> m_recovery;
    std::function<void()> m_dismiss;
    Hooks m_hooks;
    bool m_isLoading = true;
    bool m_showsText = false;
    bool m_loadStarted = false;
    bool m_isSending = false;
    std::optional<QString> m_problem;

    QLabel *m_explanation;
    QWidget *m_summaryBox;
    QVBoxLayout *m_summaryRows;
    QList<QPair<QString, QString>> m_summary;
    QPlainTextEdit *m_note;
    QPlainTextEdit *m_text;
    QLabel *m_problemLabel;
    ui::CapsuleButton *m_show;
    ui::CapsuleButton *m_save;
    ui::CapsuleButton *m_cancel;
    ui::CapsuleButton *m_send;
};

} // namespace quorvel
