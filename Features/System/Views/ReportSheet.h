#pragma once

// The sheet in which the person reads a problem report before it goes: a summary, what a
// report never holds, a note of their own, the whole text on request; then they save it as a
// file or hand it to their mail application as a draft. The application sends nothing itself.

#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/Recovery.h"

#include <QPointer>
#include <QWidget>

#include <QTimeZone>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace quorvel {

namespace ui {
class CapsuleButton;
}

// Where the report sheet reaches outside itself: the save panel, the mail application, the
// system's reports, the clock. Shared with the sheet's work off the main thread, so it may
// outlive the sheet; tests give their own.
class ReportSheetHost {
public:
    virtual ~ReportSheetHost() = default;
    // The file the person picks for `suggested`; none when they cancel.
    virtual std::optional<QString> chooseReportFile(QWidget *sheet, const QString &suggested) const = 0;
    // True when a mail application took the draft addressed to `address`. Called off the main
    // thread: xdg-email may take its time.
    virtual bool mailReport(const ProblemReport &report, const QDateTime &now, const QString &address) const = 0;
    // The system's part of its report of a run begun at `since`; called off the main thread.
    virtual std::optional<QString> findSystemReport(const QDateTime &since) const = 0;
    // The address the explanation names; empty hides sending.
    virtual QString reportAddress() const = 0;
    virtual QDateTime now() const = 0;
    virtual QTimeZone zone() const = 0;

    // The save panel, xdg-email, the system's report folders and this computer's clock.
    static std::shared_ptr<const ReportSheetHost> standard();
};

class ReportSheet : public QWidget {
    Q_OBJECT

public:
    static QString stuckText(bool isLoading, const ProblemReport &report);

    ReportSheet(ProblemReport report, Recovery *recovery, std::shared_ptr<const ReportSheetHost> host = ReportSheetHost::standard(),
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

signals:
    // Cancelled, or the report was saved or handed to the mail application.
    void dismissed();

private:
    void finish(Recovery::Outcome outcome);
    void setProblem(const QString &sentence);
    void refresh();
    void rebuildSummary();

    ProblemReport m_report;
    QPointer<Recovery> m_recovery;
    std::shared_ptr<const ReportSheetHost> m_host;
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
