/*
 * Holds one ProblemReport, takes the person's note into it and hands it on as a file or a mail
 * draft. State lives in the member fields, and refresh redraws the summary, buttons, text and
 * problem line from them. The search for the system's report and the mailing run on the global
 * thread pool with a shared host; their answers are queued back to the main thread and dropped if
 * the sheet is gone. A successful save or send ends in finish, which closes the sheet, while a
 * failure leaves it open with a sentence saying why.
 */
#include "Features/System/Views/ReportSheet.h"

#include "Features/Storage/Model/PrivateFolder.h"

#include "Features/System/Model/ReportMail.h"
#include "Features/System/Model/SystemReport.h"
#include "Features/System/Views/SystemViewKit.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/ThemedPalette.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

using systemviews::Card;
using systemviews::Rule;
using systemviews::ThemedLabel;
using Kind = ui::CapsuleButtonStyle::Kind;

namespace {

// A plain text box on a rounded fill.
void styleTextBox(QPlainTextEdit *box, ui::FontSpec font, ui::ThemedColor ink)
{
    box->setFrameShape(QFrame::NoFrame);
    box->setFont(font.font());
    // The box and its viewport each paint a background of their own; both are switched off so that
    // the card behind, with its rounded fill, shows through.
    box->viewport()->setAutoFillBackground(false);
    box->setAutoFillBackground(false);
    ui::setThemedColors(box, {{QPalette::Base, Qt::transparent}, {QPalette::Text, ink}, {QPalette::PlaceholderText, ui::Palette::inkFaint}});
}

} // namespace

namespace {

// Has no fields, so pool threads can be inside mailReport or findSystemReport while the main
// thread calls the other methods, with nothing to lock.
class StandardReportHost final : public ReportSheetHost {
public:
    std::optional<QString> chooseReportFile(QWidget *sheet, const QString &suggested) const override
    {
        const QString path = QFileDialog::getSaveFileName(sheet, QString(), suggested, QStringLiteral("Plain text (*.txt)"));
        // The dialog returns an empty string when cancelled; callers get that as "no file".
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
    bool mailReport(const ProblemReport &report, const QDateTime &now, const QString &address) const override
    {
        // The namespace has to be spelled out: inside the class the bare name finds this method,
        // which would call itself without end. The same holds for reportAddress below.
        return quorvel::mailReport(report, now, address);
    }
    std::optional<QString> findSystemReport(const QDateTime &since) const override
    {
        return SystemReport::find(since, QStringLiteral("Quorvel"), SystemReport::folders());
    }
    QString reportAddress() const override { return quorvel::reportAddress(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QTimeZone zone() const override { return QTimeZone::systemTimeZone(); }
};

} // namespace

std::shared_ptr<const ReportSheetHost> ReportSheetHost::standard() { return std::make_shared<StandardReportHost>(); }

// The order of the tests decides the answer. Loading comes first, because until the search ends a
// missing system report means nothing yet. A report that was found wins over the rest, and without
// a run there was no failed start to look into. Example: a run is set, the search is over and
// found nothing, so the last sentence is returned.
QString ReportSheet::stuckText(bool isLoading, const ProblemReport &report)
{
    if (isLoading)
        return QStringLiteral("Looking for the system's report\u2026");
    if (report.systemReport)
        return QStringLiteral("From the system's report: the steps the app was in the middle of");
    if (!report.run)
        return QStringLiteral("Nothing: the app is running");
    return QStringLiteral("Not known: the system left no report of it that this account can read");
}

QString ReportSheet::explanationText() const
{
    QString text = QStringLiteral("It shows us where the app got stuck, so we can fix it. This is all of it.");
    // An empty address leaves out the sentence about mail, in step with the constructor, which
    // then hides the Send button.
    if (const QString address = m_host->reportAddress(); !address.isEmpty())
        text += QStringLiteral(" Send Report opens an email to ") + address +
                QStringLiteral(" in your mail app, with this attached; it goes when you send it.");
    return text;
}

// The host must not be null: it is used without a check, first by explanationText while the
// heading is built.
ReportSheet::ReportSheet(ProblemReport report, Recovery *recovery, std::shared_ptr<const ReportSheetHost> host, QWidget *parent)
    : QWidget(parent), m_report(std::move(report)), m_recovery(recovery), m_host(std::move(host))
{
    setObjectName(QStringLiteral("ReportSheet"));
    ui::tagComponent(this, QStringLiteral("ReportSheet"));
    setFixedWidth(600);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new ThemedLabel(QStringLiteral("Send a report to Quorvel"), ui::Typography::title, ui::Palette::ink, false, this));
    m_explanation = new ThemedLabel(explanationText(), ui::Typography::subheadline, ui::Palette::inkSecondary, true, this);
    heading->addWidget(m_explanation);
    stack->addLayout(heading);

    m_summaryBox = new Card(12, ui::Palette::surface, ui::Palette::well, this);
    m_summaryRows = new QVBoxLayout(m_summaryBox);
    m_summaryRows->setContentsMargins(0, 0, 0, 0);
    m_summaryRows->setSpacing(0);
    stack->addWidget(m_summaryBox);

    stack->addWidget(new ThemedLabel(QStringLiteral("Never in a report: session names, folders, prompts, replies or terminal text, web "
                                                    "addresses, API keys, or anything about your other apps."),
                                     ui::Typography::caption, ui::Palette::inkSecondary, true, this));

    auto *noteStack = new QVBoxLayout;
    noteStack->setSpacing(6);
    noteStack->addWidget(new ThemedLabel(QStringLiteral("What were you doing? Optional"), ui::Typography::caption,
                                         ui::Palette::inkSecondary, false, this));
    auto *noteCard = new Card(8, ui::Palette::sunken, ui::Palette::lineStrong, this);
    auto *noteLayout = new QVBoxLayout(noteCard);
    noteLayout->setContentsMargins(10, 10, 10, 10);
    m_note = new QPlainTextEdit(noteCard);
    m_note->setObjectName(QStringLiteral("ReportNote"));
    styleTextBox(m_note, ui::Typography::subheadline, ui::Palette::ink);
    m_note->setPlaceholderText(QStringLiteral("I opened a second browser tab and it stopped."));
    // Filled in before textChanged is connected: the handler calls refresh, which uses buttons and
    // labels that are only created further down.
    m_note->setPlainText(m_report.note);
    m_note->document()->setDocumentMargin(0);
    // Tab moves on to the next control instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    noteLayout->addWidget(m_note);
    noteStack->addWidget(noteCard);
    stack->addLayout(noteStack);
    // At least three lines, growing with the text up to six, then it scrolls.
    auto fitNote = [this] {
        const int lineHeight = QFontMetrics(m_note->font()).lineSpacing();
        // The document of a QPlainTextEdit measures its height in lines, not pixels, so it can be
        // clamped directly: 1 line gives 3, 5 give 5, 10 give 6. With a line spacing of 16 pixels,
        // 5 lines make a box of 5 * 16 + 4 = 84.
        const int lines = std::clamp(int(m_note->document()->size().height()), 3, 6);
        m_note->setFixedHeight(lines * lineHeight + 4);
    };
    // Needed once by hand, since the text set above did not reach the handler.
    fitNote();
    connect(m_note, &QPlainTextEdit::textChanged, this, [this, fitNote] {
        // The note is kept in the report at each edit, so save and send need not read the box.
        m_report.note = m_note->toPlainText();
        fitNote();
        refresh();
    });

    auto *textCard = new Card(8, ui::Palette::surface, ui::Palette::well, this);
    auto *textLayout = new QVBoxLayout(textCard);
    textLayout->setContentsMargins(1, 1, 1, 1);
    m_text = new QPlainTextEdit(textCard);
    m_text->setObjectName(QStringLiteral("ReportText"));
    m_text->setReadOnly(true);
    // Set after setReadOnly, which replaces these flags with its own; keyboard selection would be
    // lost the other way round.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    styleTextBox(m_text, ui::Typography::mono, ui::Palette::inkSecondary);
    m_text->document()->setDocumentMargin(10);
    textLayout->addWidget(m_text);
    textCard->setFixedHeight(180);
    // Starts hidden to match m_showsText; the Show button flips both together.
    textCard->hide();
    stack->addWidget(textCard);

    m_problemLabel = new ThemedLabel(QString(), ui::Typography::caption, ui::Palette::gold, true, this);
    m_problemLabel->hide();
    stack->addWidget(m_problemLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_show = new ui::CapsuleButton(QStringLiteral("Show Report"), {Kind::secondary}, this);
    m_save = new ui::CapsuleButton(QStringLiteral("Save Report\u2026"), {Kind::secondary}, this);
    m_cancel = new ui::CapsuleButton(QStringLiteral("Cancel"), {Kind::secondary}, this);
    m_send = new ui::CapsuleButton(QStringLiteral("Send Report"), {Kind::primary}, this);
    // In a dialog, a focused auto-default button takes over Return. Switching that off for these
    // three keeps Return with Send Report.
    for (ui::CapsuleButton *b : {m_show, m_save, m_cancel})
        b->setAutoDefault(false);
    m_send->setDefault(true);
    m_send->setVisible(!m_host->reportAddress().isEmpty());
    buttons->addWidget(m_show);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    stack->addLayout(buttons);

    connect(m_show, &QPushButton::clicked, this, [this, textCard] {
        // Flipped before refresh, which fills the text box only while it is showing.
        m_showsText = !m_showsText;
        textCard->setVisible(m_showsText);
        refresh();
    });
    connect(m_save, &QPushButton::clicked, this, &ReportSheet::save);
    connect(m_cancel, &QPushButton::clicked, this, &ReportSheet::dismissed);
    connect(m_send, &QPushButton::clicked, this, &ReportSheet::send);

    // m_isLoading starts out true, so this first pass shows the searching sentence and a disabled
    // Send button.
    refresh();
    // The search starts once the sheet's event loop turns, as the sheet's own task.
    QTimer::singleShot(0, this, &ReportSheet::loadSystemReport);
}

void ReportSheet::loadSystemReport()
{
    // This method is public and also called by the timer; the flag makes a second call do nothing,
    // so there is one search per sheet.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // Without a run there is no start time to search from. Loading ends at once, which enables
    // sending.
    if (!m_report.run) {
        m_isLoading = false;
        refresh();
        return;
    }
    // Off the main thread; the sheet may be gone when the answer comes, and then it changes nothing.
    QPointer<ReportSheet> self(this);
    const QDateTime since = m_report.run->startedAt;
    // The worker gets copies of the start time and the host pointer and only passes `self` along.
    // The pointer is tested on the main thread, where the sheet is destroyed, so the test and the
    // use cannot be split by its deletion.
    QThreadPool::globalInstance()->start([self, since, host = m_host] {
        std::optional<QString> found = host->findSystemReport(since);
        // Posted to the application object and not to the sheet, which might be destroyed by now.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, found = std::move(found)] {
            if (!self)
                return;
            // An empty answer is stored as well; together with the cleared loading flag it makes
            // stuckText say "Not known".
            self->m_report.systemReport = found;
            self->m_isLoading = false;
            self->refresh();
        }, Qt::QueuedConnection);
    });
}

QList<QPair<QString, QString>> ReportSheet::summary() const { return m_summary; }

void ReportSheet::rebuildSummary()
{
    const QDateTime now = m_host->now();
    QList<QPair<QString, QString>> lines;
    lines.append({QStringLiteral("What happened"),
                  m_report.whatHappened() + QStringLiteral(" \u00b7 ") + ProblemReport::timeText(m_report.moment(now), m_host->zone())});
    if (const auto screen = m_report.shownScreen())
        lines.append({QStringLiteral("What was showing"), *screen + QStringLiteral(" (the screen's name, not what was on it)")});
    lines.append({QStringLiteral("Versions"), m_report.versionsLine()});
    lines.append({QStringLiteral("Where it was stuck"), stuckText(m_isLoading, m_report)});
    // refresh runs on each edit of the note. When the lines are unchanged the row widgets are
    // kept, not deleted and built again.
    if (lines == m_summary)
        return;
    m_summary = lines;
    // takeAt hands over the layout item alone, so the widget in it needs its own delete. An empty
    // layout returns null, which ends the loop.
    while (QLayoutItem *item = m_summaryRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *row = new QWidget(m_summaryBox);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(16);
        auto *label = new ThemedLabel(lines[i].first, ui::Typography::caption, ui::Palette::inkMuted, false, row);
        label->setFixedWidth(132);
        h->addWidget(label, 0, Qt::AlignTop);
        auto *value = new ThemedLabel(lines[i].second, ui::Typography::subheadline, ui::Palette::ink, true, row);
        value->setObjectName(QStringLiteral("ReportSummaryValue"));
        h->addWidget(value, 1, Qt::AlignTop);
        m_summaryRows->addWidget(row);
        // Rules go between rows only: four lines get three rules, and three lines, when no screen
        // is known, get two.
        if (i + 1 < lines.size())
            m_summaryRows->addWidget(new Rule(ui::Palette::well, m_summaryBox));
    }
}

void ReportSheet::refresh()
{
    rebuildSummary();
    m_show->setText(m_showsText ? QStringLiteral("Hide Report") : QStringLiteral("Show Report"));
    m_show->updateGeometry();
    // Sending waits for the search, so that the draft can carry the system's part, and for an
    // earlier draft to finish. Save has no such wait and writes what the report holds at that
    // moment.
    m_send->setEnabled(!m_isLoading && !m_isSending);
    if (m_showsText) {
        const QString text = m_report.text(m_host->now(), m_host->zone());
        // Setting the text resets the scroll position and selection, so it is done only when the
        // text differs.
        if (m_text->toPlainText() != text)
            m_text->setPlainText(text);
    }
    m_problemLabel->setVisible(m_problem.has_value());
    if (m_problem)
        m_problemLabel->setText(*m_problem);
}

void ReportSheet::setProblem(const QString &sentence)
{
    m_problem = sentence;
    refresh();
}

void ReportSheet::save()
{
    // Read once, before the save panel opens: the suggested name and the text then carry the same
    // time, however long the panel stays up.
    const QDateTime now = m_host->now();
    const QTimeZone zone = m_host->zone();
    const std::optional<QString> path = m_host->chooseReportFile(this, reportFileName(m_report, now, zone));
    // Cancelling is no failure; the sheet stays as it was, without a problem sentence.
    if (!path || path->isEmpty())
        return;
    // The report tells of this account's sessions and folders: for its owner's eyes only.
    if (!writeOwnerOnlyFile(*path, m_report.text(now, zone).toUtf8())) {
        // The sheet stays open, so the person can choose another place.
        setProblem(QStringLiteral("The report could not be saved there."));
        return;
    }
    finish(Recovery::Outcome::saved);
}

void ReportSheet::send()
{
    // Return reaches a disabled default button in some styles: the search or a draft still runs.
    const QString address = m_host->reportAddress();
    if (m_isLoading || m_isSending || address.isEmpty())
        return;
    const QDateTime now = m_host->now();
    // Set before refresh, which disables the button; the test above also turns away a second call
    // while the first is running.
    m_isSending = true;
    refresh();
    // xdg-email may wait for the mail application: off the main thread, so that the window
    // keeps answering. A sheet closed meanwhile takes no answer.
    QPointer<ReportSheet> self(this);
    // The report is captured by value: edits to the note from here on do not reach this draft, and
    // the worker shares no data with the sheet.
    QThreadPool::globalInstance()->start([self, host = m_host, report = m_report, now, address] {
        const bool sent = host->mailReport(report, now, address);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, sent] {
            if (!self)
                return;
            // Cleared before setProblem, whose refresh then enables Send again for another try.
            self->m_isSending = false;
            if (!sent) {
                self->setProblem(QStringLiteral("No mail app could make a draft. Save the report and send the file instead."));
                return;
            }
            self->finish(Recovery::Outcome::sent);
        }, Qt::QueuedConnection);
    });
}

void ReportSheet::finish(Recovery::Outcome outcome)
{
    // Only a report about a run is settled in the model; one made while the app is running has
    // nothing to settle there. The sheet is dismissed either way, as the last step, so nothing
    // here touches it after a listener has closed it.
    if (m_report.run && m_recovery)
        m_recovery->finishReport(outcome);
    emit dismissed();
}

} // namespace quorvel
