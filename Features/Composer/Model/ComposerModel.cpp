/*
 * Keeps the text and notice of one session's composer, works out from them and the environment
 * which chips, placeholder and buttons show, and turns it all into a prompt. The derived questions
 * store nothing: each call asks the environment, the attachments and the text again. send()
 * gathers text, blocks and paths, then lets PromptAssembly choose plan mode, plan feedback or an
 * ordinary prompt. A send ends in resetAfter(), which takes away what a Taken snapshot names, so
 * text typed or items added during a wait survive. Two of the ways finish in free coroutines that
 * hold the environment themselves and can outlive the model.
 */
#include "Features/Composer/Model/ComposerModel.h"

#include "Protocol/Characters.h"

#include <algorithm>

namespace quorvel {

namespace {

const QString kShell = QStringLiteral("shell");

// Keeps the order of the queue. Plan feedback depends on this, since it sends the first n ids and
// leaves the rest.
QStringList threadIds(const std::vector<QueuedComment> &comments)
{
    QStringList out;
    for (const QueuedComment &c : comments)
        out << c.threadId;
    return out;
}

} // namespace

// env must not be null, because the session id is read from it at once. History, drafts and
// attachments may each be null; their uses check for that.
ComposerModel::ComposerModel(std::shared_ptr<ComposerEnvironment> env, PromptHistory *history, SessionDrafts *drafts,
                             ComposerAttachments *attachments, QString text, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_history(history), m_drafts(drafts), m_attachments(attachments),
      m_sessionId(m_env->session().id), m_text(std::move(text))
{
    if (m_drafts)
        connect(m_drafts, &SessionDrafts::textsChanged, this, &ComposerModel::adoptDraft);
    // canSend(), hasChips() and showsStop() depend on the attachments, so a change there is passed
    // on as a change of this model's state.
    if (m_attachments) {
        connect(m_attachments, &ComposerAttachments::attachmentsChanged, this, &ComposerModel::stateChanged);
        connect(m_attachments, &ComposerAttachments::elementsChanged, this, &ComposerModel::stateChanged);
    }
}

// Another composer of the same session typed.
void ComposerModel::adoptDraft()
{
    const QString draft = m_drafts->text(m_sessionId);
    if (draft != m_text) {
        // Assigned directly and not through setText(), which would write the draft back to where
        // it just came from and drop a notice still on show.
        m_text = draft;
        emit textChanged();
    }
}

void ComposerModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A notice speaks about the text it was raised for, so any edit drops it. Code that sets a
    // notice after a send must therefore do so after the reset.
    if (m_notice) {
        m_notice.reset();
        emit stateChanged();
    }
    emit textChanged();
    // The draft is stored after m_text has changed, so if textsChanged comes back from this,
    // adoptDraft() finds both equal and stops.
    if (m_drafts)
        m_drafts->set(m_text, m_sessionId);
}

void ComposerModel::dismissNotice()
{
    if (m_notice) {
        m_notice.reset();
        emit stateChanged();
    }
}

// The flag is one of this object's own members, passed by reference; stateChanged goes out just
// when its value really flips.
void ComposerModel::setFlag(bool &flag, bool value)
{
    if (flag != value) {
        flag = value;
        emit stateChanged();
    }
}

void ComposerModel::dismissPlan() { setFlag(m_planDismissed, true); }
void ComposerModel::dismissPlanMode() { setFlag(m_planModeDismissed, true); }
void ComposerModel::dismissDesign() { setFlag(m_designDismissed, true); }

// A plan that shows up again gets its chip back even if an earlier one was dismissed. Hiding a
// plan leaves the dismissal as it is.
void ComposerModel::planShownChanged(bool shown)
{
    if (shown)
        setFlag(m_planDismissed, false);
}

// Joined with one space: "fix" and then "the test" gives "fix the test". Going through setText()
// also saves the draft.
void ComposerModel::appendSpoken(const QString &spoken)
{
    setText(m_text.isEmpty() ? spoken : m_text + QLatin1Char(' ') + spoken);
}

void ComposerModel::appendHandedDraft(const QString &handed)
{
    setText(m_text.isEmpty() ? handed : m_text + QLatin1Char('\n') + handed);
}

bool ComposerModel::historyBack()
{
    if (!m_history)
        return false;
    // The walk is compared with a copy because it can move without yielding an entry to show, and
    // the other way round; walkChanged follows the walk, the return value follows the text.
    const PromptHistory::Walk before = m_walk;
    const std::optional<QString> shown = m_walk.back(m_text, m_history->entries());
    if (m_walk != before)
        emit walkChanged();
    if (!shown)
        return false;
    // setText() does not touch the walk, so showing an entry does not end the walk through the
    // history.
    setText(*shown);
    return true;
}

bool ComposerModel::historyForward()
{
    if (!m_history)
        return false;
    const PromptHistory::Walk before = m_walk;
    const std::optional<QString> shown = m_walk.forward(m_history->entries());
    if (m_walk != before)
        emit walkChanged();
    if (!shown)
        return false;
    setText(*shown);
    return true;
}

void ComposerModel::resetWalk()
{
    const PromptHistory::Walk empty;
    if (m_walk != empty) {
        m_walk = empty;
        emit walkChanged();
    }
}

// ---- derived ---------------------------------------------------------------------------------

std::vector<QueuedComment> ComposerModel::comments() const
{
    // An ended session offers no comments, even if the environment still has some queued.
    if (m_env->session().ended)
        return {};
    return m_env->queuedComments();
}

bool ComposerModel::showsPlanChip() const
{
    return m_env->session().agent != kShell && !m_planDismissed && m_env->showsPlan();
}

bool ComposerModel::showsPlanModeChip() const
{
    return !m_planModeDismissed && m_env->planModeOffered() && !m_env->session().planning && m_env->wantsPlanMode(m_text);
}

bool ComposerModel::showsCanvasChip() const
{
    const ComposerSession s = m_env->session();
    if (s.agent == kShell || m_designDismissed)
        return false;
    // A design request in the text is enough for the chip; otherwise one queued comment on the
    // canvas brings it up.
    if (m_env->isDesignRequest(m_text))
        return true;
    const auto queued = comments();
    return std::any_of(queued.begin(), queued.end(), [](const QueuedComment &c) { return c.onCanvas; });
}

QStringList ComposerModel::marksToSend() const
{
    const ComposerSession s = m_env->session();
    if (s.ended || s.agent == kShell || !m_env->isDesignSession())
        return {};
    return m_env->canvasMarkIds();
}

// With the chip showing but no marks and no comment on a canvas, the text's own design request is
// the one reason left, and there is no existing canvas it points to.
bool ComposerModel::startsNewCanvas() const
{
    if (!showsCanvasChip() || !marksToSend().isEmpty())
        return false;
    const auto queued = m_env->queuedComments();
    return std::none_of(queued.begin(), queued.end(), [](const QueuedComment &c) { return c.onCanvas; });
}

QString ComposerModel::canvasChipName() const
{
    if (startsNewCanvas())
        return QStringLiteral("New Canvas");
    return m_env->canvasTabName().value_or(QStringLiteral("Canvas"));
}

bool ComposerModel::hasChips() const
{
    return showsPlanChip() || showsPlanModeChip() || showsCanvasChip() || !marksToSend().isEmpty()
        || (m_attachments && !m_attachments->elements().empty()) || !comments().empty();
}

// First come the reasons to refuse, then any one piece of content is enough. A lost connection is
// not a reason to refuse, in line with the placeholder's promise to send later.
bool ComposerModel::canSend() const
{
    const ComposerSession s = m_env->session();
    if (s.ended || m_env->showsTrustPrompt())
        return false;
    // The marks of the last send are still being turned into a block; a second send now would take
    // the same marks and text again.
    if (m_sendingMarks)
        return false;
    if (m_attachments && m_attachments->anyUploading())
        return false;
    // Trimmed, so spaces and line breaks alone do not count as a prompt.
    if (!m_text.trimmed().isEmpty())
        return true;
    if (m_attachments && m_attachments->anyUploaded())
        return true;
    return (m_attachments && !m_attachments->elements().empty()) || !marksToSend().isEmpty() || !comments().empty();
}

// Stop appears when the composer is wholly empty and the session works in the foreground. The text
// is not trimmed here, and an attachment counts in any state, a failed one included.
bool ComposerModel::showsStop() const
{
    const ComposerSession s = m_env->session();
    const bool holdsItems = m_attachments && (!m_attachments->attachments().empty() || !m_attachments->elements().empty());
    return m_text.isEmpty() && !holdsItems && marksToSend().isEmpty() && comments().empty() && s.working && !s.hasBackgroundWork;
}

bool ComposerModel::holdsDraft() const
{
    const bool holdsItems = m_attachments && (!m_attachments->attachments().empty() || !m_attachments->elements().empty());
    return !m_text.isEmpty() || holdsItems || !marksToSend().isEmpty() || !comments().empty() || m_env->isListening();
}

// The first match wins: ended, then disconnected, then an open plan, then the usual hint.
QString ComposerModel::placeholder() const
{
    const ComposerSession s = m_env->session();
    if (s.ended)
        return QStringLiteral("This session has ended");
    if (!m_env->connected())
        return QStringLiteral("Not connected \u00B7 sends when the computer is back");
    if (s.agent != kShell && !m_planDismissed && m_env->showsPlan())
        return QStringLiteral("Tell Claude what to change in the plan\u2026");
    return (s.agent == kShell ? QStringLiteral("Run in ") : QStringLiteral("Reply to ")) + s.displayName + QChar(0x2026);
}

// ---- sending ---------------------------------------------------------------------------------

ComposerModel::Taken ComposerModel::takenNow(const QStringList &comments) const
{
    Taken t;
    t.text = m_text;
    t.comments = comments;
    if (m_attachments) {
        for (const ComposerAttachment &a : m_attachments->attachments())
            t.attachments.push_back(a.id);
        for (const ComposerElement &e : m_attachments->elements())
            t.elements.push_back(e.id);
    }
    return t;
}

void ComposerModel::resetAfterSend()
{
    resetAfter(takenNow(threadIds(m_env->queuedComments())));
}

void ComposerModel::resetAfter(const Taken &taken)
{
    // Text typed after the send began stays; only the part that went is cleared.
    QString rest;
    if (m_text != taken.text) {
        // If "fix it" was sent and the field now holds "fix it and test", "and test" stays. When
        // the sent text was empty or its beginning has been edited, there is no part to cut and
        // the whole field is kept.
        if (!taken.text.isEmpty() && m_text.startsWith(taken.text)) {
            rest = m_text.mid(taken.text.size());
            qsizetype lead = 0;
            while (lead < rest.size() && rest.at(lead).isSpace())
                ++lead;
            rest.remove(0, lead);
        } else {
            rest = m_text;
        }
    }
    setText(rest);
    if (!taken.comments.isEmpty())
        m_env->takeComments(taken.comments);
    // The next message may call for these chips again. The plan chip's dismissal is not reset
    // here; planShownChanged() does that when a plan shows.
    setFlag(m_designDismissed, false);
    setFlag(m_planModeDismissed, false);
    if (m_attachments)
        m_attachments->removeSent(taken.attachments, taken.elements);
}

namespace {

// Parameters are taken by value because send() returns while this waits. The shared pointer keeps
// the environment alive even if the composer closes meanwhile.
QCoro::Task<> planModeTask(std::shared_ptr<ComposerEnvironment> env, QString final)
{
    // The prompt goes even when the session did not report plan mode in time.
    co_await env->enterPlanMode();
    env->enqueue(final);
}

} // namespace

void ComposerModel::send()
{
    if (!canSend())
        return;
    dismissNotice();
    m_env->touchRecent();

    const QStringList images = m_attachments ? m_attachments->imagePaths() : QStringList {};
    const QStringList files = m_attachments ? m_attachments->filePaths() : QStringList {};
    const bool multiLine = PromptAssembly::takesMultiLine(m_env->localDaemonVersion());

    QString design;
    // Asked first, because a new canvas also shows the chip and would otherwise be taken for an
    // existing one.
    if (startsNewCanvas())
        design = m_env->designBlock(true, canvasChipName());
    else if (showsCanvasChip())
        design = m_env->designBlock(false, canvasChipName());

    const std::vector<QueuedComment> queued = comments();
    const QStringList commentIds = threadIds(queued);
    const std::optional<QString> share = commentIds.isEmpty() ? std::nullopt : m_env->shareCommentsText(commentIds);

    QStringList elementTexts;
    if (m_attachments) {
        for (const ComposerElement &e : m_attachments->elements())
            elementTexts << e.element.promptText(e.screenshot);
    }

    // The blocks go in this order: design, elements, comments. Canvas annotations are added last,
    // in annotationsTask().
    QStringList blocks;
    if (!design.isEmpty())
        blocks << design;
    blocks << elementTexts;
    if (share)
        blocks << *share;

    const QString prompt = PromptAssembly::promptText(m_text, share);
    const QStringList marks = marksToSend();
    const ComposerSession s = m_env->session();

    PromptAssembly::WayInputs way;
    way.showsPlanModeChip = showsPlanModeChip();
    way.hasMarks = !marks.isEmpty();
    way.agentIsShell = s.agent == kShell;
    way.planDismissed = m_planDismissed;
    way.showsPlan = m_env->showsPlan();
    way.hasAttachments = m_attachments && !m_attachments->attachments().empty();
    way.hasElements = m_attachments && !m_attachments->elements().empty();

    switch (PromptAssembly::chooseWay(way)) {
    case PromptAssembly::Way::planMode: {
        // The prompt is composed in full before the reset, so the composer can empty at once while
        // the task still waits for plan mode.
        const QString final = PromptAssembly::compose(prompt, blocks, multiLine, images, files);
        if (m_history)
            m_history->record(prompt);
        resetWalk();
        resetAfterSend();
        planModeTask(m_env, final);
        return;
    }
    case PromptAssembly::Way::planFeedback: {
        // The answer keeps only the first 2000 characters: never let comments be cut off
        // unseen. Those that do not fit stay queued for the next send.
        const auto fitted = PromptAssembly::planFeedback(m_text, qsizetype(commentIds.size()), [&](qsizetype n) {
            return m_env->shareCommentsText(commentIds.mid(0, n));
        });
        // Nothing fits, so nothing is sent or cleared; the notice gives the length of the whole
        // message, comments included.
        if (!fitted.text) {
            const QString whole = share ? prompt + QStringLiteral("\n\n") + *share : prompt;
            m_notice = PromptAssembly::planFeedbackTooLong(characterCount(whole.trimmed()));
            emit stateChanged();
            return;
        }
        if (m_env->sendPlanFeedback(*fitted.text)) {
            // With five comments queued and three taken, the first three ids are sent and removed
            // and the other two stay. The history entry is built from those three too, before the
            // reset takes them off the queue.
            const QStringList sentComments = commentIds.mid(0, fitted.commentsTaken);
            const std::optional<QString> sentShare = sentComments.isEmpty() ? std::nullopt : m_env->shareCommentsText(sentComments);
            if (m_history)
                m_history->record(PromptAssembly::promptText(m_text, sentShare));
            resetWalk();
            resetAfter(takenNow(sentComments));
            // Set after resetAfter(), whose setText() would have dropped it.
            if (fitted.commentsTaken < qsizetype(commentIds.size())) {
                m_notice = QStringLiteral("Some comments did not fit in the plan feedback; they stay queued for the next message.");
                emit stateChanged();
            }
            return;
        }
        // No open plan prompt after all: the same content goes as an ordinary prompt.
        ordinaryWay(prompt, blocks, multiLine, images, files, commentIds);
        return;
    }
    case PromptAssembly::Way::ordinary:
        ordinaryWay(prompt, blocks, multiLine, images, files, commentIds);
        return;
    }
}

namespace {

QCoro::Task<> annotationsTask(std::shared_ptr<ComposerEnvironment> env, QPointer<ComposerModel> model,
                              std::function<void()> finish, QStringList marks, QString prompt, QStringList blocks,
                              bool multiLine, QStringList images, QStringList files)
{
    // The wait is here, so the composer may be gone afterwards. The prompt is still queued in that
    // case; just the reset of the composer is skipped.
    const QString block = co_await env->annotationsBlock(marks);
    blocks << block;
    env->enqueue(PromptAssembly::compose(prompt, blocks, multiLine, images, files));
    // Marks count as sent once the prompt that carries them is queued, not before.
    env->markAnnotationsSent(marks);
    if (model)
        finish();
}

} // namespace

void ComposerModel::ordinaryWay(const QString &prompt, const QStringList &blocks, bool multiLine,
                                const QStringList &images, const QStringList &files, const QStringList &comments)
{
    if (m_history)
        m_history->record(prompt);
    resetWalk();
    const QStringList marks = marksToSend();
    if (!marks.isEmpty()) {
        // Closes canSend() until finish() runs. The text stays in the field for that time, and
        // resetAfter() later cuts it off in front of anything typed since.
        m_sendingMarks = true;
        emit stateChanged();
        // What was in the composer when the send began is what the reset takes later.
        const Taken taken = takenNow(comments);
        QPointer<ComposerModel> self(this);
        auto finish = [self, taken]() {
            if (!self)
                return;
            self->m_sendingMarks = false;
            emit self->stateChanged();
            self->resetAfter(taken);
        };
        annotationsTask(m_env, self, finish, marks, prompt, blocks, multiLine, images, files);
        return;
    }
    // Without marks there is nothing to wait for, so the prompt is queued and the composer reset
    // in the same call.
    m_env->enqueue(PromptAssembly::compose(prompt, blocks, multiLine, images, files));
    resetAfter(takenNow(comments));
}

// Just presses the key that interrupts, Ctrl+C for a shell and Escape for an agent. No state
// changes here; showsStop() follows what the session reports.
void ComposerModel::stop()
{
    m_env->sendKey(m_env->session().agent == kShell ? KeyName::ctrlC : KeyName::escape);
}

} // namespace quorvel
