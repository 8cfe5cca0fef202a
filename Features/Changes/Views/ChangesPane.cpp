/*
 * Finds the session behind a changes tab and shows its git work, or a note when no link holds that
 * session. ChangesPane picks the link and owns at most one ChangesTab, which it replaces when the
 * link changes. In the tab, picking a file, toggling a commit and the watched signals all lead to
 * refresh(), which redraws from the session's summary and the caches of MacChanges. The ask calls
 * return nothing here: their answers are read from those caches by a later refresh. Rows call back
 * into the tab and are rebuilt only when their inputs differ.
 */
#include "Features/Changes/Views/ChangesPane.h"

#include "Features/Changes/Model/ChangesWords.h"
#include "Features/Changes/Views/ChangesHost.h"
#include "Features/Changes/Views/ChangesRows.h"
#include "Features/Changes/Views/DiffLinesView.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Captions.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace ui;

namespace {

// Serves both as the draft and as the quoted part of the button's tooltip, so the two cannot drift
// apart.
const QString kCommitWords = QStringLiteral("Commit these changes.");

// Returns the widget it was given, so that a new one can be created and coloured in one
// expression. The Window colour of a plain child widget is painted only with autoFillBackground
// on.
QWidget *filled(QWidget *w, ThemedColor colour)
{
    w->setAutoFillBackground(true);
    setThemedColor(w, QPalette::Window, colour);
    return w;
}

// The branch name on a rounded chip.
class Chip : public PaneLabel {
public:
    Chip(QWidget *parent) : PaneLabel(QString(), Typography::mono.font(), Palette::inkSecondary, parent)
    {
        setContentsMargins(6, 2, 6, 2);
        // As tall as its name, not as the header.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before the label paints itself, because Qt allows
            // only one active QPainter on a widget at a time. The chip is filled first, or it
            // would cover the name.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(shape, QColor(Palette::line));
        }
        PaneLabel::paintEvent(event);
    }
};

} // namespace

// The lists beside the diff when there is room (560 points), else above it.
class ChangesSplit : public QWidget {
public:
    // Takes over both widgets as children, so they may arrive without a parent. The rule is
    // created last and therefore stacks above the list, whose rightmost pixel column it covers.
    ChangesSplit(QWidget *list, QWidget *diff, QWidget *parent) : QWidget(parent), m_list(list), m_diff(diff)
    {
        list->setParent(this);
        diff->setParent(this);
        m_rule = new Hairline(Qt::Vertical, this);
        // The rule lies on top of the list's right edge, so clicks there have to fall through to
        // the list.
        m_rule->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool stacked() const { return width() < 560; }
    // Both callbacks are optional and are asked anew at each stacked layout. Without hasSelection
    // the list takes the whole height; without listContentHeight its content counts as 220 high.
    std::function<bool()> hasSelection;
    std::function<int()> listContentHeight;
    // Runs on every resize, but must also be called after the selection or the rows change, since
    // neither of those resizes this widget.
    void relayout()
    {
        const QRect r = rect();
        if (!stacked()) {
            m_list->setGeometry(0, 0, 280, r.height());
            m_rule->setGeometry(279, 0, 1, r.height());
            m_rule->show();
            // At a width of 700 the list covers 0 to 279, the rule sits on column 279 and the diff
            // gets the 420 from 280 on. A width of exactly 560 still counts as side by side.
            m_diff->setGeometry(280, 0, std::max(0, r.width() - 280), r.height());
            return;
        }
        m_rule->hide();
        int listHeight = r.height();
        // With a file selected the list is only as tall as its content, up to 220 and never beyond
        // the split itself. In a height of 500, content of 90 leaves 410 for the diff and content
        // of 400 leaves 280. With no selection the list keeps everything and the diff gets a
        // height of 0.
        if (hasSelection && hasSelection())
            listHeight = std::min({listContentHeight ? listContentHeight() : 220, 220, r.height()});
        m_list->setGeometry(0, 0, r.width(), listHeight);
        m_diff->setGeometry(0, listHeight, r.width(), std::max(0, r.height() - listHeight));
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    QWidget *m_list;
    QWidget *m_diff;
    Hairline *m_rule;
};

// ---- note ------------------------------------------------------------------------------------

ChangesNote::ChangesNote(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChangesNote"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    column->addStretch(1);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::bodyStrong.font());
    m_title->setAlignment(Qt::AlignCenter);
    m_detail = new QLabel(this);
    // The detail can carry a folder or branch name. As plain text, such a name is shown literally
    // even if it looks like markup.
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(Typography::caption.font());
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    setThemedColor(m_title, QPalette::WindowText, Palette::ink);
    setThemedColor(m_detail, QPalette::WindowText, Palette::inkSecondary);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addStretch(1);
}

void ChangesNote::set(const QString &title, const QString &detail)
{
    m_title->setText(title);
    m_detail->setText(detail);
}

QString ChangesNote::title() const { return m_title->text(); }
QString ChangesNote::detail() const { return m_detail->text(); }

// ---- tab -------------------------------------------------------------------------------------

ChangesTab::ChangesTab(MacLink *link, const QString &sessionId, ChangesHost *host, QWidget *parent)
    : QWidget(parent), m_link(link), m_sessionId(sessionId), m_host(host)
{
    setObjectName(QStringLiteral("ChangesTab"));
    // The tab can be built without a link, or for a session the link does not know; m_session then
    // stays default-constructed and the later code works from that.
    if (link)
        if (auto s = link->session(sessionId))
            m_session = *s;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ChangesHeader"));
    header->setFixedHeight(44);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(12, 0, 12, 0);
    hrow->setSpacing(8);
    hrow->addWidget(new PaneLabel(QStringLiteral("Changes"), Typography::bodyStrong.font(), Palette::ink, header));
    m_branch = new Chip(header);
    m_branch->setObjectName(QStringLiteral("ChangesBranch"));
    hrow->addWidget(m_branch, 0, Qt::AlignVCenter);
    m_title = new PaneLabel(QString(), Typography::caption.font(), Palette::inkMuted, header);
    m_title->setObjectName(QStringLiteral("ChangesSessionTitle"));
    hrow->addWidget(m_title, 1);
    hrow->addSpacing(8);
    Hairline::overEdge(header, Qt::BottomEdge);
    column->addWidget(header);

    // Main area.
    m_main = new QStackedWidget(this);
    m_note = new ChangesNote(m_main);
    m_main->addWidget(m_note);
    m_spinnerPage = new QWidget(m_main);
    auto *spin = new QVBoxLayout(m_spinnerPage);
    spin->addStretch(1);
    spin->addWidget(new MiniSpinner(16, 2, m_spinnerPage), 0, Qt::AlignCenter);
    spin->addStretch(1);
    m_main->addWidget(m_spinnerPage);

    // Created without a parent, like the diff area below, because ChangesSplit adopts both.
    m_listScroll = new QScrollArea;
    m_listScroll->setObjectName(QStringLiteral("ChangesFileList"));
    m_listScroll->setAccessibleName(QStringLiteral("Changed files"));
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setWidgetResizable(true);
    // The content follows the viewport's width and never scrolls sideways, so long paths and
    // subjects have to be shortened by the rows themselves.
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->viewport()->setAutoFillBackground(false);
    m_listContent = new QWidget;
    m_listContent->setAutoFillBackground(false);
    m_listRows = new QVBoxLayout(m_listContent);
    m_listRows->setContentsMargins(0, 0, 0, 8);
    m_listRows->setSpacing(0);
    m_listScroll->setWidget(m_listContent);

    m_diffArea = new QWidget;
    m_diffArea->setObjectName(QStringLiteral("ChangesDiffArea"));
    auto *dcol = new QVBoxLayout(m_diffArea);
    dcol->setContentsMargins(0, 0, 0, 0);
    dcol->setSpacing(0);
    m_diffHeader = filled(new QWidget(m_diffArea), Palette::surface);
    m_diffHeader->setObjectName(QStringLiteral("ChangesDiffHeader"));
    auto *drow = new QHBoxLayout(m_diffHeader);
    drow->setContentsMargins(12, 6, 12, 6);
    drow->setSpacing(8);
    m_diffHash = new PaneLabel(QString(), Typography::mono.font(), Palette::blue, m_diffHeader);
    drow->addWidget(m_diffHash);
    m_diffPath = new PaneLabel(QString(), Typography::mono.font(), Palette::ink, m_diffHeader);
    m_diffPath->setObjectName(QStringLiteral("ChangesDiffPath"));
    // Cutting at the left keeps the end of the path, and so the file name, in view.
    m_diffPath->setElideMode(Qt::ElideLeft);
    drow->addWidget(m_diffPath, 1);
    drow->addSpacing(8);
    auto *copy = new QPushButton(QStringLiteral("Copy Path"), m_diffHeader);
    copy->setObjectName(QStringLiteral("ChangesCopyPath"));
    copy->setFlat(true);
    copy->setFont(Typography::caption.font());
    copy->setCursor(Qt::PointingHandCursor);
    copy->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    setThemedColor(copy, QPalette::ButtonText, Palette::inkMuted);
    connect(copy, &QPushButton::clicked, this, &ChangesTab::copyPath);
    drow->addWidget(copy);
    Hairline::overEdge(m_diffHeader, Qt::BottomEdge);
    dcol->addWidget(m_diffHeader);
    m_diff = new DiffLinesView(m_diffArea);
    connect(m_diff, &views::DiffLinesView::asked, this, [this](const DiffLine &line) { askAbout(line); });
    dcol->addWidget(m_diff, 1);

    m_split = new ChangesSplit(m_listScroll, m_diffArea, m_main);
    // The split asks these at layout time instead of storing copies, so it sees the current
    // selection and the current rows.
    m_split->hasSelection = [this] { return m_selected.has_value(); };
    m_split->listContentHeight = [this] { return m_listContent->sizeHint().height(); };
    m_main->addWidget(m_split);
    column->addWidget(m_main, 1);

    // Refusal line.
    m_refusal = new PaneLabel(QString(), Typography::caption.font(), Palette::gold, this);
    m_refusal->setObjectName(QStringLiteral("ChangesRefusal"));
    m_refusal->setContentsMargins(12, 4, 12, 4);
    m_refusal->hide();
    column->addWidget(m_refusal);

    // Footer.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("ChangesFooter"));
    auto *frow = new QHBoxLayout(footer);
    frow->setContentsMargins(12, 8, 12, 8);
    frow->setSpacing(8);
    m_branchWords = new PaneLabel(QString(), Typography::caption.font(), Palette::inkMuted, footer);
    m_branchWords->setObjectName(QStringLiteral("ChangesBranchWords"));
    m_branchWords->setElideMode(Qt::ElideMiddle);
    frow->addWidget(m_branchWords, 1);
    frow->addSpacing(8);
    m_askToCommit = new CapsuleButton(QStringLiteral("Ask to Commit"), CapsuleButtonStyle {.kind = CapsuleButtonStyle::Kind::secondary}, footer);
    m_askToCommit->setObjectName(QStringLiteral("ChangesAskToCommit"));
    m_askToCommit->setToolTip(ui::plainTip(QStringLiteral("Puts \u201C") + kCommitWords + QStringLiteral("\u201D in the field for the agent")));
    connect(m_askToCommit, &QPushButton::clicked, this, &ChangesTab::askToCommit);
    frow->addWidget(m_askToCommit);
    m_pushing = new QWidget(footer);
    m_pushing->setObjectName(QStringLiteral("ChangesPushing"));
    auto *prow = new QHBoxLayout(m_pushing);
    prow->setContentsMargins(0, 0, 0, 0);
    prow->setSpacing(6);
    prow->addWidget(new MiniSpinner(12, 1.5, m_pushing));
    prow->addWidget(new PaneLabel(QStringLiteral("Pushing\u2026"), Typography::caption.font(), Palette::inkSecondary, m_pushing));
    frow->addWidget(m_pushing);
    m_push = new CapsuleButton(QStringLiteral("Push"), CapsuleButtonStyle {.kind = CapsuleButtonStyle::Kind::primary}, footer);
    m_push->setObjectName(QStringLiteral("ChangesPush"));
    connect(m_push, &QPushButton::clicked, this, &ChangesTab::push);
    frow->addWidget(m_push);
    Hairline::overEdge(footer, Qt::TopEdge);
    column->addWidget(footer);

    m_watcher = new Watcher([this] { refresh(); }, this);
    // Without a link nothing is watched, and the tab stays as the refresh below draws it. The
    // session list brings new summaries; the signals of MacChanges report new lists, commit files,
    // diffs and refusals.
    if (link) {
        m_watcher->watch(link, &MacLink::sessionsChanged);
        if (MacChanges *c = link->client<MacChanges>()) {
            for (auto signal : {&MacChanges::listsChanged, &MacChanges::commitFilesChanged, &MacChanges::diffsChanged,
                                &MacChanges::refusalsChanged, &MacChanges::isOfferedChanged})
                m_watcher->watch(c, signal);
        }
    }
    refresh();
}

// Null when the tab was built without a link, when the link has since been destroyed (m_link is a
// QPointer) or when it hands out no such client. Each caller tests for it.
MacChanges *ChangesTab::client() const { return m_link ? m_link->client<MacChanges>() : nullptr; }

QWidget *ChangesTab::fileList() const { return m_listContent; }
QWidget *ChangesTab::diffArea() const { return m_diffArea; }
// Tests visibility relative to the tab, so a button that refresh() has set visible is returned
// even while the tab itself is off screen. The getters below work the same way.
CapsuleButton *ChangesTab::askToCommitButton() const { return m_askToCommit->isVisibleTo(this) ? m_askToCommit : nullptr; }
CapsuleButton *ChangesTab::pushButton() const { return m_push->isVisibleTo(this) ? m_push : nullptr; }
QWidget *ChangesTab::pushingMark() const { return m_pushing->isVisibleTo(this) ? m_pushing : nullptr; }
QString ChangesTab::refusalText() const { return m_refusal->isVisibleTo(this) ? m_refusal->text() : QString(); }
QString ChangesTab::branchWords() const { return m_branchWords->text(); }
bool ChangesTab::isStacked() const { return m_split->stacked(); }

QString ChangesTab::mainState() const
{
    if (m_main->currentWidget() == m_note)
        return QStringLiteral("note");
    if (m_main->currentWidget() == m_spinnerPage)
        return QStringLiteral("spinner");
    return QStringLiteral("lists");
}

// For a cwd of /home/dev/app/ the folder is "app": cleanPath drops the trailing slash, which would
// otherwise leave an empty last section. With upstream origin/main and behind at 0 the text ends
// in "up to date with origin/main."; with behind at 3 it says that origin/main has commits to
// pull. Without a summary or an upstream it stops after the first clause.
QString ChangesTab::sameAsLastCommit(const Session &session)
{
    const QString folder = QDir::cleanPath(session.cwd).section(QLatin1Char('/'), -1);
    const QString same = folder + QStringLiteral(" is the same as its last commit");
    if (!session.changes || !session.changes->upstream)
        return same + QLatin1Char('.');
    const qint64 behind = session.changes->behind;
    if (behind < 1)
        return same + QStringLiteral(", and up to date with ") + *session.changes->upstream + QLatin1Char('.');
    return same + QStringLiteral(", and ") + *session.changes->upstream + QStringLiteral(" has ") + ChangesWords::counted(behind, QStringLiteral("commit"))
           + QStringLiteral(" to pull.");
}

void ChangesTab::askList()
{
    if (MacChanges *c = client())
        c->askList(m_sessionId);
}

void ChangesTab::askDiff(const MacChanges::DiffKey &key)
{
    if (MacChanges *c = client())
        c->askDiff(key, m_sessionId);
}

// Never replaces an existing selection. It asks for the diff but does not redraw, so callers have
// to go on to draw, as showEvent() and refresh() do.
void ChangesTab::selectFirstFile(const std::optional<ChangesList> &list)
{
    if (m_selected || !list || list->files.empty())
        return;
    // The empty commit marks the file's uncommitted diff; the same path inside a commit has a
    // different key.
    m_selected = MacChanges::DiffKey {m_sessionId, list->files.front().path, std::nullopt};
    askDiff(*m_selected);
}

// The refresh marks the row at once and shows the diff if it is already cached. Otherwise the view
// is given no diff until diffsChanged triggers another refresh.
void ChangesTab::select(const MacChanges::DiffKey &key)
{
    m_selected = key;
    askDiff(key);
    refresh();
}

// At most one commit is open: opening a second closes the first, and a click on the open one
// closes it without asking for anything. The selection is left alone, so the diff of a file from a
// closed commit stays on show.
void ChangesTab::toggleCommit(const QString &hash)
{
    if (m_openCommit == hash) {
        m_openCommit.reset();
    } else {
        m_openCommit = hash;
        if (MacChanges *c = client())
            c->askList(m_sessionId, hash);
    }
    refresh();
}

// Puts text in the session's composer draft without sending it. Without a host it does nothing.
void ChangesTab::handDraft(const QString &text)
{
    // Unsent text waiting for the composer stays; the new text follows it after a blank line.
    const std::optional<QString> waiting = m_host ? m_host->composerDraft(m_sessionId) : std::nullopt;
    // A waiting "Fix the tests" becomes "Fix the tests", a blank line and then the new text. A
    // draft of nothing but white space is replaced.
    const QString draft = waiting && !waiting->trimmed().isEmpty() ? *waiting + QStringLiteral("\n\n") + text : text;
    if (m_host) {
        // The draft is stored before the session is selected, so whatever the selection brings up
        // can already find it.
        m_host->setComposerDraft(m_sessionId, draft);
        m_host->select(m_sessionId);
    }
}

void ChangesTab::askToCommit() { handDraft(kCommitWords); }

void ChangesTab::askAbout(const DiffLine &line)
{
    // The quote needs the path of the file the line belongs to, so a line is ignored when no file
    // is selected.
    if (m_selected)
        handDraft(ChangesWords::quote(m_selected->path, line));
}

void ChangesTab::copyPath()
{
    // With nothing selected the clipboard keeps what it held.
    if (!m_selected)
        return;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(m_selected->path);
}

void ChangesTab::push()
{
    if (MacChanges *c = client())
        c->push(m_sessionId);
}

void ChangesTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show sets these starting points. Their outer optional tells "nothing recorded
    // yet" from a recorded absence of a summary or list, and refresh() compares against them only
    // once they are set.
    if (!m_shown) {
        m_lastSummary = m_session.changes;
        m_lastList = std::optional<ChangesList>();
    }
    m_shown = true;
    // Asked on each show, so a tab that comes back into view gets a fresh list. Until it arrives,
    // the cached one is used for the selection and the drawing.
    askList();
    MacChanges *c = client();
    std::optional<ChangesList> cached;
    if (c)
        if (auto it = c->lists().find(m_sessionId); it != c->lists().end())
            cached = it->second;
    selectFirstFile(cached);
    // The cached list has just been used to pick a file, so it is recorded as seen and the refresh
    // below does not treat it as a change.
    m_lastList = cached;
    refresh();
}

// Redraws the whole tab from the session and the caches. The selection is settled first, because
// the rows, the diff area and the split's layout all depend on it.
void ChangesTab::refresh()
{
    // When the link is gone or no longer knows the session, the last copy is kept and drawn.
    if (m_link)
        if (auto s = m_link->session(m_sessionId))
            m_session = *s;
    MacChanges *c = client();
    std::optional<ChangesList> list;
    if (c)
        if (auto it = c->lists().find(m_sessionId); it != c->lists().end())
            list = it->second;

    // Before the first show the tab draws but asks for nothing. m_shown then stays true for good,
    // so later changes are followed even while the tab is hidden.
    if (m_shown) {
        // The summary changed: the lists may have, and so may the selected file's diff.
        if (m_lastSummary && *m_lastSummary != m_session.changes) {
            // Recorded before asking, since a refresh that ran during these calls would otherwise
            // find the same difference and ask again.
            m_lastSummary = m_session.changes;
            askList();
            if (m_selected)
                askDiff(*m_selected);
        }
        if (m_lastList && *m_lastList != list) {
            m_lastList = list;
            if (list && !list->commit) {
                // Only an uncommitted selection can go stale here: this list names uncommitted
                // files, so a file selected inside a commit is not expected in it and stays
                // selected.
                if (m_selected && !m_selected->commit) {
                    const QString path = m_selected->path;
                    const bool still = std::any_of(list->files.begin(), list->files.end(), [&](const ChangedFile &f) { return f.path == path; });
                    if (!still)
                        m_selected.reset();
                }
                // Picks a new first file if the selected one has just left the list, or if nothing
                // was selected while the list was empty. With no files left, nothing is selected
                // and the diff area is hidden.
                selectFirstFile(list);
            }
        }
    }

    const std::optional<SessionChanges> &summary = m_session.changes;
    m_branch->setText(summary && summary->branch ? *summary->branch : QString());
    m_branch->setVisible(summary && summary->branch);
    m_title->setText(m_session.title.value_or(m_session.name));

    const bool hasFiles = list && !list->files.empty();
    const bool hasCommits = list && list->commits && !list->commits->empty();
    // The order of the cases matters. No summary means no git folder, whatever the cache holds; a
    // summary without a list is still waiting for its answer; only an existing list can say that
    // nothing changed. A list with commits but no files goes to the last case.
    if (!summary) {
        m_note->set(QStringLiteral("Not a git folder"), QStringLiteral("This session's folder is not in a git repository, so there is nothing to compare with."));
        m_main->setCurrentWidget(m_note);
    } else if (!list) {
        m_main->setCurrentWidget(m_spinnerPage);
    } else if (!hasFiles && !hasCommits) {
        m_note->set(QStringLiteral("Nothing changed"), sameAsLastCommit(m_session));
        m_main->setCurrentWidget(m_note);
    } else {
        m_main->setCurrentWidget(m_split);
        // Rows are touched only in this case. Behind a note or the spinner they stay as they were,
        // and m_rowsKey with them, so coming back to an equal list reuses them.
        rebuildList(*list);
        // The diff area.
        m_diffHeader->setVisible(m_selected.has_value());
        m_diff->setVisible(m_selected.has_value());
        if (m_selected) {
            m_diffHash->setVisible(m_selected->commit.has_value());
            m_diffHash->setText(m_selected->commit ? m_selected->commit->left(7) : QString());
            m_diffPath->setText(m_selected->path);
            // Stays empty while no diff is cached for this key, and the empty value is passed on,
            // so the view does not keep the previous file's diff under the new path.
            std::optional<FileDiff> diff;
            if (c)
                if (auto it = c->diffs().find(*m_selected); it != c->diffs().end())
                    diff = it->second;
            m_diff->setDiff(diff);
        }
        // Comes after the rows and the selection are settled, because the stacked height is
        // measured from both and no resize event announces their change.
        m_split->relayout();
    }

    // Refusal.
    std::optional<QString> refusal;
    if (c)
        if (auto it = c->refusals().find(m_sessionId); it != c->refusals().end())
            refusal = it->second;
    m_refusal->setText(refusal.value_or(QString()));
    m_refusal->setVisible(refusal.has_value());

    // Footer.
    const std::optional<QString> words = ChangesWords::branch(summary);
    m_branchWords->setText(words.value_or(QString()));
    m_askToCommit->setVisible(hasFiles);
    const bool pushing = summary && summary->pushing.value_or(false);
    m_pushing->setVisible(pushing);
    bool canPush = false;
    // With an upstream, one commit ahead is enough. Without one, the summary must count at least
    // one commit and have a remote to push to. So ahead at 2 with an upstream shows the button,
    // ahead at 0 hides it, and one commit with neither upstream nor remote hides it too. While a
    // push runs, the spinner takes the button's place.
    if (summary && !pushing && summary->branch)
        canPush = (summary->upstream && summary->ahead >= 1) || (!summary->upstream && summary->commits >= 1 && summary->remote);
    m_push->setVisible(canPush);
    const bool working = m_session.status == SessionStatus::working;
    // A working agent disables the button but does not hide it, so the tooltip can say why it
    // cannot be used.
    m_push->setEnabled(!working);
    if (working) {
        m_push->setToolTip(QStringLiteral("The agent is working"));
    } else {
        const std::optional<QString> target = ChangesWords::pushTarget(summary);
        m_push->setToolTip(ui::plainTip(target ? QStringLiteral("Push to ") + *target : QStringLiteral("Push")));
    }
}

void ChangesTab::rebuildList(const ChangesList &list)
{
    MacChanges *c = client();
    // Holds everything the rows are built from. An input added to the rows must be added here as
    // well, or a change to it would not reach the screen.
    RowsKey key {list, std::nullopt, m_selected, m_openCommit, m_session.changes && m_session.changes->upstream};
    // The files are looked up by session and then by commit. If either is missing, openFiles stays
    // empty and the open commit gets a spinner; once the files are cached the key differs and the
    // list is rebuilt.
    if (m_openCommit && c)
        if (auto s = c->commitFiles().find(m_sessionId); s != c->commitFiles().end())
            if (auto f = s->second.find(*m_openCommit); f != s->second.end())
                key.openFiles = f->second;
    if (m_rowsKey == key)
        return;
    m_rowsKey = key;
    // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
    // The stretch at the end is an item without a widget.
    while (QLayoutItem *item = m_listRows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A row's own click may have led here: it goes once its event is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    QWidget *content = m_listContent;
    // Rows taken out of the list have no parent and wait for deleteLater(), so one may outlive the
    // tab. Its callback then finds a null pointer.
    QPointer<ChangesTab> self(this);
    auto fileRow = [&](const ChangedFile &file, const std::optional<QString> &commit, bool indent) {
        // The commit is part of the key, so a path that is both uncommitted and in the open commit
        // is marked in one place only. The callback keeps its own copy of the key, since the file
        // it came from belongs to the list being drawn.
        const MacChanges::DiffKey k {m_sessionId, file.path, commit};
        m_listRows->addWidget(new ChangedFileRow(file, m_selected == k, indent, [self, k] {
            if (self)
                self->select(k);
        }, content));
    };
    if (!list.files.empty()) {
        const qint64 n = qint64(list.files.size());
        // A plus sign after the count marks a list that was truncated, so the number is then a
        // lower bound.
        m_listRows->addWidget(new ChangesSectionHeader(QStringLiteral("Not committed"), Palette::gold,
                                                       ChangesWords::counted(n, QStringLiteral("file")) + (list.truncated.value_or(false) ? QStringLiteral("+") : QString()),
                                                       content));
        for (const ChangedFile &f : list.files)
            fileRow(f, std::nullopt, false);
    }
    // Splitting into two vectors groups the commits by pushed state and keeps the list's order
    // within each group.
    std::vector<ChangeCommit> unpushed, pushed;
    if (list.commits)
        for (const ChangeCommit &cm : *list.commits)
            (cm.pushed ? pushed : unpushed).push_back(cm);
    // An empty group adds no header. The files of the open commit, or its spinner, go directly
    // below that commit's row.
    auto section = [&](const std::vector<ChangeCommit> &commits, const QString &title, ThemedColor dot) {
        if (commits.empty())
            return;
        m_listRows->addWidget(new ChangesSectionHeader(title, dot, ChangesWords::counted(qint64(commits.size()), QStringLiteral("commit")), content));
        for (const ChangeCommit &cm : commits) {
            const QString hash = cm.hash;
            m_listRows->addWidget(new ChangeCommitRow(cm, m_openCommit == hash, [self, hash] {
                if (self)
                    self->toggleCommit(hash);
            }, content));
            if (m_openCommit != hash)
                continue;
            if (key.openFiles) {
                for (const ChangedFile &f : *key.openFiles)
                    fileRow(f, hash, true);
            } else {
                auto *wait = new QWidget(content);
                wait->setObjectName(QStringLiteral("ChangesCommitSpinner"));
                auto *row = new QHBoxLayout(wait);
                row->setContentsMargins(32, 4, 0, 4);
                row->addWidget(new MiniSpinner(10, 1, wait));
                row->addStretch(1);
                m_listRows->addWidget(wait);
            }
        }
    };
    // "Not pushed" is used only with an upstream to compare with; otherwise the same commits are
    // merely called committed.
    section(unpushed, key.upstream ? QStringLiteral("Not pushed") : QStringLiteral("Committed this session"), Palette::blue);
    section(pushed, QStringLiteral("Pushed this session"), Palette::green);
    m_listRows->addStretch(1);
}

// ---- pane ------------------------------------------------------------------------------------

ChangesPane::ChangesPane(const QString &group, const ToolTab &tab, ChangesHost *host, QWidget *parent)
    : QWidget(parent), m_group(group), m_tab_(tab), m_host(host)
{
    setObjectName(QStringLiteral("ChangesPane"));
    tagComponent(this, QStringLiteral("ChangesPane"));
    setAccessibleName(QStringLiteral("Changes"));
    filled(this, Palette::background);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_note = new ChangesNote(this);
    m_note->set(QStringLiteral("No session"), QStringLiteral("The session these changes were of has ended."));
    column->addWidget(m_note);
    m_watcher = new Watcher([this] { refresh(); }, this);
    if (host)
        connect(host, &ChangesHost::linksChanged, this, &ChangesPane::refresh);
    refresh();
}

ChangesNote *ChangesPane::shownNote() const { return m_note->isVisibleTo(this) ? m_note : nullptr; }

void ChangesPane::refresh()
{
    // Every link's session list decides which one holds the session.
    m_watcher->stop();
    if (m_host)
        for (MacLink *link : m_host->links())
            m_watcher->watch(link, &MacLink::sessionsChanged);
    // m_tab_ is the tool tab that leads to the session, while m_tab is the widget that shows it. A
    // session can come only from a host, so m_host is not null where the link is looked up.
    const std::optional<Session> session = m_host ? m_host->changesSession(m_tab_) : std::nullopt;
    MacLink *link = session ? m_host->linkHoldingSession(session->id) : nullptr;
    if (!link) {
        // Deleting null is harmless, and the QPointer clears itself, so a session that comes back
        // gets a new tab.
        delete m_tab;
        m_note->show();
        return;
    }
    // A tab is tied to one link for life. While the link stays the same the tab is kept, with its
    // selection and open commit; after the delete m_tab reads as null and the next step builds a
    // new one.
    if (m_tab && m_tab->link() != link)
        delete m_tab;
    if (!m_tab) {
        m_tab = new ChangesTab(link, session->id, m_host, this);
        layout()->addWidget(m_tab);
    }
    m_note->hide();
}

} // namespace quorvel::views
