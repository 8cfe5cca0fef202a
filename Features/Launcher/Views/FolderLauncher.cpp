/*
 * Shows the launcher as a view over FolderLauncherModel, which holds the query, the highlight and
 * the chosen agent. Typing, keys, clicks and menu actions only call the model or its store, and a
 * change signal brings control back to refresh(), which reads the model again and updates rows,
 * agent picker, set-up card and buttons. Creating a session and loading the set-up state are
 * coroutines, so the widget may be gone when they resume and is held through a QPointer. Folder
 * rows are built lazily from stored closures, which therefore capture copies and read the current
 * highlight when they run.
 */
#include "Features/Launcher/Views/FolderLauncher.h"

#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Launcher/Views/AgentSetupCard.h"
#include "Features/Launcher/Views/FolderLauncherModel.h"
#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/Launcher/Views/ViewLooks.h"
#include "Features/Launcher/Views/RevealInFiles.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "Protocol/SessionTexts.h"
#include "UI/Controls/LazyColumn.h"
#include "UI/Captions.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/SearchField.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// HexArgb puts the alpha first, so opaque black becomes "#ff000000". Qt's rich text reads eight
// digits in that order, unlike CSS on the web.
QString colorCss(const QColor &c) { return c.name(QColor::HexArgb); }

// Gives the muted text in front of the folder name. With the context "code", a known or inside
// folder gets "code / "; without a context it gets nothing.
QString prefixOf(const FolderChoice &c)
{
    switch (c.kind) {
    case FolderChoice::Kind::here:
        return QStringLiteral("This folder \u00b7 ");
    case FolderChoice::Kind::typed:
        return QStringLiteral("Use ");
    case FolderChoice::Kind::known:
    case FolderChoice::Kind::inside:
        return c.context ? *c.context + " / "_L1 : QString();
    }
    // Reached only if the kind matches none of the cases above.
    return {};
}

// One folder row: badge, prefix and name, location, pin mark, and the browse arrow.
class LauncherRow : public QWidget {
public:
    // Builds the row with its callbacks still empty; rebuildRows() fills them right after
    // construction. Without canBrowse there is no arrow and m_browse stays null.
    LauncherRow(const FolderChoice &choice, bool highlighted, bool canBrowse, QWidget *parent)
        : QWidget(parent), m_choice(choice), m_highlighted(highlighted)
    {
        setObjectName(QStringLiteral("LauncherRow"));
        // The whole path is read out, since two folders can share a name.
        setAccessibleName("Folder "_L1 + choice.path);
        auto *row = new QHBoxLayout(this);
        // With the 36-point badge, 6 above and 6 below make the 48 that rebuildRows() gives as a
        // row's estimated height. Change them together.
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(10);

        auto *badge = new QLabel(this);
        badge->setTextFormat(Qt::PlainText);
        badge->setObjectName(QStringLiteral("LauncherRowBadge"));
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        ui::setThemedStyleSheet(badge, QStringLiteral("background: %1; border-radius: 8px; color: %2;"), {ui::Palette::line, ui::Palette::ink});
        if (choice.kind == FolderChoice::Kind::known) {
            badge->setFont(ui::Typography::bodyStrong);
            // "Home" shows "~" and "projects" shows "P". An empty name leaves the badge blank.
            badge->setText(choice.name == "Home"_L1 ? QStringLiteral("~") : choice.name.left(1).toUpper());
        } else {
            const ui::Iconoir icon = choice.kind == FolderChoice::Kind::typed ? ui::Iconoir::folderPlus : ui::Iconoir::folder;
            auto *image = new ui::IconImage(icon, badge);
            image->setSize(16);
            image->setColor(ui::Palette::ink);
            auto *center = new QHBoxLayout(badge);
            center->setContentsMargins(0, 0, 0, 0);
            center->addWidget(image, 0, Qt::AlignCenter);
        }
        row->addWidget(badge);

        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("LauncherRowTitle"));
        m_title->setTextFormat(Qt::RichText);
        m_title->setFont(ui::Typography::body);
        // The label is rich text, so prefix and name are escaped; a folder called "a<b" would
        // otherwise be read as markup. The name is cut to 200 characters before escaping, so that
        // an entity such as "&lt;" is never cut in half. The colours are read inside the closure,
        // so each run of it uses the current ones.
        ui::setThemedRichText(m_title, [prefix = prefixOf(choice).toHtmlEscaped(), name = choice.name.left(200).toHtmlEscaped()] {
            return "<span style=\"color:"_L1 + colorCss(ui::Palette::inkMuted.current()) + "\">"_L1 + prefix
                   + "</span><span style=\"font-family:'IBMPlexSans-SmBld'; font-weight:600; color:"_L1 + colorCss(ui::Palette::ink.current())
                   + "\">"_L1 + name + "</span>"_L1;
        });
        titleLine->addWidget(m_title);
        if (choice.isPinned) {
            auto *pin = new ui::IconImage(ui::Iconoir::pin, this);
            pin->setSize(11);
            pin->setColor(ui::Palette::inkMuted);
            pin->setAccessibleName(QStringLiteral("Pinned"));
            titleLine->addWidget(pin);
        }
        titleLine->addStretch(1);
        column->addLayout(titleLine);
        if (!choice.location.isEmpty()) {
            auto *location = new ui::ElidedLabel(choice.location, this);
            location->setObjectName(QStringLiteral("LauncherRowLocation"));
            // Dropping the start of a long path keeps its end, the part that tells nearby folders
            // apart.
            location->setElideMode(Qt::ElideLeft);
            location->setFont(ui::Typography::mono);
            ui::setThemedColor(location, QPalette::WindowText, ui::Palette::inkMuted);
            column->addWidget(location);
        }
        row->addLayout(column, 1);

        if (canBrowse) {
            m_browse = new QPushButton(this);
            m_browse->setObjectName(QStringLiteral("LauncherRowBrowse"));
            m_browse->setFlat(true);
            m_browse->setFixedSize(30, 30);
            // A click on the arrow leaves the keyboard in the search field, where eventFilter()
            // handles the arrow keys, Tab and Return.
            m_browse->setFocusPolicy(Qt::NoFocus);
            m_browse->setToolTip(QStringLiteral("Show the folders inside (Tab)"));
            m_browse->setAccessibleName("Show folders in "_L1 + choice.name);
            auto *arrow = new ui::IconImage(ui::Iconoir::navArrowRight, m_browse);
            arrow->setSize(13);
            arrow->setColor(ui::Palette::inkMuted);
            auto *center = new QHBoxLayout(m_browse);
            center->setContentsMargins(0, 0, 0, 0);
            center->addWidget(arrow, 0, Qt::AlignCenter);
            // The callback is looked up at the click, because it is assigned only after this
            // constructor. Calling an empty std::function would throw.
            connect(m_browse, &QPushButton::clicked, this, [this] {
                if (browse)
                    browse();
            });
            row->addWidget(m_browse);
        }
    }

    const FolderChoice &choice() const { return m_choice; }
    bool isHighlighted() const { return m_highlighted; }
    // Called for every made row each time the highlight moves; the early return keeps the
    // unchanged ones from repainting.
    void setHighlighted(bool highlighted)
    {
        if (highlighted == m_highlighted)
            return;
        m_highlighted = highlighted;
        update();
    }
    // Set by the creator of the row. Each may be left empty, and the handlers test it before
    // calling.
    std::function<void()> pick, browse, open;
    std::function<void(const QPoint &)> menu;

protected:
    // Only the highlighted row paints a background. The labels and the badge are child widgets, so
    // they are drawn over it.
    void paintEvent(QPaintEvent *) override
    {
        if (!m_highlighted)
            return;
        fillRounded(this, ui::Palette::blueWash.current(), 8);
    }
    // Acts on the press, not the release, so the highlight moves at once.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && pick)
            pick();
    }
    // Qt delivers a press before the double-click, so pick has already run by now. The open
    // callback sets the highlight again and does not rely on that.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && open)
            open();
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (menu)
            menu(event->globalPos());
    }

private:
    // A copy, as the sections the row was made from do not outlive rebuildRows().
    FolderChoice m_choice;
    bool m_highlighted;
    QLabel *m_title;
    QPushButton *m_browse = nullptr;
};

// The three kinds tested here carry their own display name; for the others the link is asked.
QString agentText(const MacLink &link, const AgentKind &kind)
{
    if (kind == AgentKind::claude() || kind == AgentKind::codex() || kind == AgentKind::shell())
        return kind.displayName();
    return link.agents().name(kind);
}

} // namespace

// Builds the whole widget tree first and calls refresh() near the end, because refresh() uses the
// field, the rows, the card, the buttons and the poll timer without checking them. The model and
// the host are kept as plain pointers and are not owned here.
FolderLauncher::FolderLauncher(FolderLauncherModel *model, LauncherHost *host, bool cancellable, QWidget *parent)
    : QWidget(parent), m_model(model), m_host(host)
{
    setObjectName(QStringLiteral("FolderLauncher"));
    ui::tagComponent(this, QStringLiteral("FolderLauncher"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *search = new QHBoxLayout;
    search->setContentsMargins(16, 12, 16, 12);
    search->setSpacing(10);
    // The kit's rounded field: its own fill in either appearance, and the gold ring while it has the keyboard.
    auto *field = new ui::SearchField(QStringLiteral("Search, or type a path like ~/code"),
                                      QStringLiteral("Search folders, or type a path"), this);
    field->setObjectName(QStringLiteral("LauncherSearch"));
    m_field = field->edit();
    m_field->setObjectName(QStringLiteral("LauncherSearchField"));
    // The filter sees keys before the line edit does, which is how Up, Down, Tab and Return come
    // to act on the list.
    m_field->installEventFilter(this);
    search->addWidget(field, 1);
    auto *choose = new ui::CapsuleButton(QStringLiteral("Choose\u2026"), {ui::CapsuleButtonStyle::Kind::secondary}, this);
    choose->setObjectName(QStringLiteral("LauncherChoose"));
    // In a dialog a push button is auto-default and would take Return while focused. Turning that
    // off here and on Cancel leaves Create as the default.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &FolderLauncher::chooseFolder);
    search->addWidget(choose);
    outer->addLayout(search);
    outer->addWidget(new ui::Hairline(Qt::Horizontal, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("LauncherList"));
    m_scroll->setAccessibleName(QStringLiteral("Folders"));
    // A fixed height keeps the launcher from growing and shrinking as the search changes the
    // number of rows. With rows of 48 and gaps of 2, about seven fit.
    m_scroll->setFixedHeight(360);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listContent = new QWidget(m_scroll);
    m_listContent->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_listContent);
    m_list->setContentsMargins(8, 6, 8, 6);
    m_list->setSpacing(0);
    m_rows = new ui::LazyColumn(m_listContent);
    m_rows->setSpacing(2);
    m_list->addWidget(m_rows);
    // Takes up the spare height, so a short list stays at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(m_listContent);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    outer->addWidget(new ui::Hairline(Qt::Horizontal, this));

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    m_setupCard = new AgentSetupCard(this);
    m_setupCard->setClosable(true);
    // Remembers which kind was closed, not just that the card was closed: the card of another
    // agent that needs set-up still appears.
    connect(m_setupCard, &AgentSetupCard::closeRequested, this, [this] {
        const auto pending = m_model->pendingSetup();
        m_model->setClosedSetup(pending ? std::optional(pending->kind) : std::nullopt);
    });
    // What runs is the command the card shows, as the person saw it when they pressed.
    connect(m_setupCard, &AgentSetupCard::runRequested, this, [this] { m_model->runSetup(m_setupCard->setup()); });
    // The fallback is asked for again at the press, since it may have changed or gone since the
    // card was drawn. Forgetting the closed kind lets the card show again for whichever agent is
    // now in use.
    connect(m_setupCard, &AgentSetupCard::useInsteadRequested, this, [this] {
        if (const auto instead = m_model->fallbackAgent()) {
            m_model->setPickedAgent(instead);
            m_model->setClosedSetup(std::nullopt);
        }
    });
    footer->addWidget(m_setupCard);
    m_problem = new QLabel(this);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setObjectName(QStringLiteral("LauncherProblem"));
    m_problem->setWordWrap(true);
    setTextLook(m_problem, ui::Typography::caption, ui::Palette::red.color());
    footer->addWidget(m_problem);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_agentRow = new QHBoxLayout;
    m_agentRow->setSpacing(0);
    buttons->addLayout(m_agentRow);
    buttons->addStretch(1);
    if (cancellable) {
        m_cancel = new ui::CapsuleButton(QStringLiteral("Cancel"), {ui::CapsuleButtonStyle::Kind::secondary}, this);
        m_cancel->setObjectName(QStringLiteral("LauncherCancel"));
        m_cancel->setAutoDefault(false);
        connect(m_cancel, &QPushButton::clicked, this, &FolderLauncher::cancelled);
        buttons->addWidget(m_cancel);
    }
    m_create = new ui::CapsuleButton(QStringLiteral("Create"), {ui::CapsuleButtonStyle::Kind::primary}, this);
    m_create->setObjectName(QStringLiteral("LauncherCreate"));
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &FolderLauncher::startCreate);
    buttons->addWidget(m_create);
    footer->addLayout(buttons);
    outer->addLayout(footer);

    // textEdited fires only for the person's own edits. With textChanged, the setText() in
    // refresh() would come back here as a new query.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setQuery(text); });

    m_poll = new QTimer(this);
    // Single shot, so the next request is timed from the last answer and slow answers cannot pile
    // up.
    m_poll->setSingleShot(true);
    connect(m_poll, &QTimer::timeout, this, &FolderLauncher::pollSetup);

    m_watcher = new Watcher([this] { refresh(); }, this);
    m_watcher->watch(model, &FolderLauncherModel::changed);
    m_watcher->watch(model->link(), &MacLink::agentsChanged);
    // In a window already on screen the launcher is not visible yet, so this call only marks it
    // stale and showEvent() does the work. In a window not yet shown it fills everything now.
    refresh();
    // A refresh that was put off has not recorded the highlight. Recording it here means the first
    // showing does not scroll to it unless it has moved since.
    m_lastHighlight = m_model->highlighted() ? std::optional(m_model->highlighted()->id()) : std::nullopt;
}

// Only blocks already made have a widget, so rows far from the visible part are missing. The
// object name filters out section titles and the no-match label.
QList<QWidget *> FolderLauncher::rows() const
{
    QList<QWidget *> out;
    for (int index : m_rows->madeBlocks())
        if (QWidget *w = m_rows->view(index); w && w->objectName() == "LauncherRow"_L1)
            out << w;
    return out;
}

void FolderLauncher::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is cleared before the refresh runs. Qt already counts the widget as visible here,
    // so refresh() does not put itself off again.
    if (std::exchange(m_stale, false))
        refresh();
    m_field->setFocus();
    // Does nothing if the refresh above has already started a request.
    pollSetup();
}

void FolderLauncher::hideEvent(QHideEvent *event)
{
    // A request already under way still finishes, but finds the launcher hidden and does not start
    // the timer again.
    m_poll->stop();
    QWidget::hideEvent(event);
}

// Asks the model to load the set-up state, at most one request at a time. The coroutine restarts
// the timer while set-up is pending, and the timer calls this method again.
void FolderLauncher::pollSetup()
{
    // Every appearance asks once; while the agent in use still needs its set-up, again every
    // interval until it is done, and Create then enables itself.
    if (m_polling || !isVisible())
        return;
    // Set before the coroutine starts, because it runs at once up to its first suspension, and a
    // refresh during the load must find the request marked.
    m_polling = true;
    // The pointers are parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures would die with the lambda when this method returns.
    auto task = [](QPointer<FolderLauncher> self, QPointer<FolderLauncherModel> model) -> QCoro::Task<> {
        co_await model->loadSetup();
        if (!self)
            co_return;
        // Cleared before the outcome is recorded, so later calls can poll again. Storing the kind
        // keeps refresh() from taking the same agent for a new one and asking twice.
        self->m_polling = false;
        const auto pending = self->m_model->pendingSetup();
        self->m_polledKind = pending ? std::optional(pending->kind) : std::nullopt;
        if (pending && self->isVisible())
            self->m_poll->start(self->m_host->setupPollInterval);
    };
    task(QPointer<FolderLauncher>(this), QPointer<FolderLauncherModel>(m_model));
}

// Brings every part of the launcher in line with the model. It can be called at any time, and when
// nothing has changed the rows and the picker are kept.
void FolderLauncher::refresh()
{
    // Behind another page of a shown window the launcher shows nothing: it catches up when it
    // shows, rather than rebuilding its folders from every session at each change.
    if (!isVisible() && window()->isVisible()) {
        m_stale = true;
        return;
    }
    // setText() moves the cursor to the end, so it is called only when the texts differ. Otherwise
    // typing in the middle of a word would lose its place.
    if (m_field->text() != m_model->query())
        m_field->setText(m_model->query());
    rebuildRows();
    refreshAgents();
    refreshSetup();
    const auto problem = m_model->problem();
    m_problem->setVisible(problem.has_value());
    m_problem->setText(problem.value_or(QString()));
    m_create->setText(m_model->isCreating() ? QStringLiteral("Creating\u2026") : QStringLiteral("Create"));
    m_create->setEnabled(m_model->canCreate());
    // A change of the agent in use restarts the polling at once.
    const auto pending = m_model->pendingSetup();
    const std::optional<QString> kind = pending ? std::optional(pending->kind) : std::nullopt;
    // While a request is under way nothing is restarted: its answer reads the agent then in use
    // and records that kind itself.
    if (kind != m_polledKind && !m_polling) {
        m_poll->stop();
        pollSetup();
    }
}

// Compares a text key of the rows with the last one. If it is equal, only the highlight is moved;
// if not, every block is described anew and the lazy column makes the widgets.
void FolderLauncher::rebuildRows()
{
    const auto sections = m_model->sections();
    const auto highlighted = m_model->highlighted();
    const std::optional<QString> key = highlighted ? std::optional(highlighted->id()) : std::nullopt;
    MacLink *link = m_model->link();
    const bool browses = link && link->browsesFolders();

    // What the rows show, but for which is highlighted: when only the highlight moves, the rows
    // stay and the highlight moves over them.
    QString rowsKey = QString::number(browses);
    // With browsing on, a section "Recents" holding one pinned folder with id "x" and no context
    // gives "1#Recents\nx|*". Unpinning it turns the star into a space, so the rows are rebuilt.
    // Anything new that a row draws must go into this key, or it will not update.
    for (const FolderSection &s : sections) {
        rowsKey += u'#' + s.title;
        for (const FolderChoice &c : s.choices)
            rowsKey += u'\n' + c.id() + u'|' + c.context.value_or(QString()) + (c.isPinned ? u'*' : u' ');
    }
    // Set before the comparison, because rows not made yet read it when they are made, even if
    // this call returns early.
    m_highlightKey = key;
    if (rowsKey == m_rowsKey) {
        // The cast passes over section titles, which have no highlight.
        for (int index : m_rows->madeBlocks())
            if (auto *row = dynamic_cast<LauncherRow *>(m_rows->view(index)))
                row->setHighlighted(key && *key == row->choice().id());
        showHighlighted(key);
        return;
    }
    m_rowsKey = rowsKey;

    // Each block is guessed at until made: a row is its 36-point badge and margins.
    const auto fixed = [](int height) { return [height](int) { return height; }; };
    const auto wide = [] { return 200; };
    QList<ui::LazyBlock> blocks;
    QStringList ids;
    // Appends to blocks and ids together, so an index in one is the index in the other;
    // showHighlighted() depends on that. The id starts empty, and rows fill theirs in afterwards.
    const auto add = [&](std::function<QWidget *(QWidget *)> make, int height) {
        ui::LazyBlock b;
        b.make = std::move(make);
        b.estimateHeight = fixed(height);
        b.estimateWidth = wide;
        b.fillsWidth = true;
        blocks << b;
        ids << QString();
    };
    for (const FolderSection &s : sections) {
        const QString heading = s.title.toUpper();
        // The heading is captured by value, since the block may be made long after this method has
        // returned.
        add([heading](QWidget *parent) -> QWidget * {
            auto *title = new QLabel(heading, parent);
            title->setTextFormat(Qt::PlainText);
            title->setObjectName(QStringLiteral("LauncherSectionTitle"));
            QFont f = ui::Typography::captionStrong;
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
            setTextLook(title, f, ui::Palette::inkMuted);
            // The 10 above and 4 below are the 14 added to the font height in the estimate that
            // follows.
            title->setContentsMargins(8, 10, 8, 4);
            return title;
        }, QFontMetrics(ui::Typography::captionStrong).height() + 14);
        for (const FolderChoice &c : s.choices) {
            // A typed path gets no arrow, just as browseHighlighted() refuses it for Tab.
            const bool canBrowse = browses && c.kind != FolderChoice::Kind::typed;
            add([this, c, canBrowse](QWidget *parent) -> QWidget * {
                // Made with the highlight as it is then: a row made later shows it too.
                auto *row = new LauncherRow(c, m_highlightKey && *m_highlightKey == c.id(), canBrowse, parent);
                const QString id = c.id();
                // Also clears the last failure, so a message about one folder does not stay when
                // another is picked.
                row->pick = [this, id] {
                    m_model->setHighlightedId(id);
                    m_model->clearFailure();
                };
                // The slash at the end makes the query a path to look inside: "/srv/code" becomes
                // "/srv/code/".
                row->browse = [this, c] {
                    if (c.kind != FolderChoice::Kind::typed)
                        m_model->setQuery(c.path + u'/');
                };
                // The highlight is set first because startCreate() passes no folder; the model
                // works from its own state.
                row->open = [this, id] {
                    m_model->setHighlightedId(id);
                    m_model->clearFailure();
                    startCreate();
                };
                row->menu = [this, c](const QPoint &global) { showMenu(c, global); };
                return row;
            }, 48);
            // Replaces the empty id that add() has just appended for this block.
            ids.last() = c.id();
        }
    }
    // The estimate allows two lines, as the text wraps, plus the label's 12 above and 12 below.
    if (sections.empty()) {
        add([](QWidget *parent) -> QWidget * {
            auto *none = new QLabel(QStringLiteral("No folder matches. Type ~/ to browse, or Choose\u2026."), parent);
            none->setTextFormat(Qt::PlainText);
            none->setObjectName(QStringLiteral("LauncherNoMatch"));
            none->setWordWrap(true);
            none->setContentsMargins(12, 12, 12, 12);
            setTextLook(none, ui::Typography::body, ui::Palette::inkSecondary);
            return none;
        }, QFontMetrics(ui::Typography::body).height() * 2 + 24);
    }
    // Stored before showHighlighted(), which looks the key up in it.
    m_rowIds = ids;
    m_rows->setBlocks(std::move(blocks));
    m_rows->relayout();
    showHighlighted(key);
}

// Scrolls only when the highlight differs from the last one seen, so a refresh for another reason
// does not pull the list away from where the person scrolled it.
void FolderLauncher::showHighlighted(const std::optional<QString> &key)
{
    // Gives -1 without a highlight, or when that folder is not among the rows; neither scrolls.
    const int index = key ? int(m_rowIds.indexOf(*key)) : -1;
    if (key && key != m_lastHighlight && index >= 0) {
        // Gives the content its new height now. The scroll range would otherwise still be that of
        // the old rows and could stop short of the target.
        m_listContent->adjustSize();
        // Scrolled to where it stands, then made there.
        const QRect frame = m_rows->frame(index).translated(m_rows->pos());
        // The frame was moved from the column's coordinates to the content's. For a row from 1000
        // to 1047 the centre is 1023 and the margin 25, so 998 to 1048 is brought into view, which
        // covers the whole row.
        m_scroll->ensureVisible(frame.center().x(), frame.center().y(), 0, frame.height() / 2 + 1);
        // After the jump other blocks are in view, and this lets the column make them.
        m_rows->relayout();
    }
    m_lastHighlight = key;
}

// Rebuilds the agent picker only when the kinds or their titles change, then sets its selection
// from the model. Without a link the picker is left as it is.
void FolderLauncher::refreshAgents()
{
    MacLink *link = m_model->link();
    if (!link)
        return;
    const std::vector<AgentKind> kinds = link->agents().kinds();
    QList<ui::SegmentOption> options;
    QStringList key;
    for (const AgentKind &kind : kinds) {
        options.append(ui::SegmentOption::of(kind.rawValue, agentText(*link, kind)));
        // The title is part of the key, so an agent that is only renamed also gets a new segment.
        key << kind.rawValue + u'\n' + options.last().title;
    }
    if (!m_agents || key != m_agentOptions) {
        // The focus stays on the picker when its agents change under it.
        const bool hadFocus = m_agents && m_agents->isAncestorOf(QApplication::focusWidget());
        // Takes the old picker out of the layout as well. Whether it had the focus is asked before
        // this, while its segments still exist.
        delete m_agents;
        m_agentOptions = key;
        m_agents = new ui::SegmentSwitch(QStringLiteral("Agent"), options, this);
        m_agents->setObjectName(QStringLiteral("LauncherAgents"));
        for (ui::SegmentButton *segment : m_agents->segments())
            segment->setObjectName("LauncherAgent_"_L1 + segment->option().value.toString());
        m_agentRow->addWidget(m_agents);
        m_agents->show();
        // In the Tab chain where it is drawn: just before Cancel and Create.
        QList<QWidget *> chain;
        // With two segments and a Cancel button the order becomes: the widget before Cancel, first
        // segment, second segment, Cancel, Create.
        for (ui::SegmentButton *segment : m_agents->segments())
            chain << segment;
        if (m_cancel)
            chain << m_cancel;
        chain << m_create;
        QWidget *before = (m_cancel ? static_cast<QWidget *>(m_cancel) : m_create)->previousInFocusChain();
        for (QWidget *w : std::as_const(chain)) {
            QWidget::setTabOrder(before, w);
            before = w;
        }
        // Picking an agent forgets the closed card, so choosing one again whose card was closed
        // brings the card back.
        connect(m_agents, &ui::SegmentSwitch::chosen, this, [this](const QVariant &value) {
            m_model->setPickedAgent(AgentKind {value.toString()});
            m_model->setClosedSetup(std::nullopt);
        });
        if (hadFocus && !m_agents->segments().isEmpty())
            m_agents->segments().first()->setFocus(Qt::OtherFocusReason);
    }
    // The model decides the selection, so the picker also follows when the set-up card switches
    // the agent.
    const QString current = m_model->agent().rawValue;
    if (m_agents->selection().toString() != current)
        m_agents->setSelection(current);
}

// With "a" closed, a pending "a" stays hidden while a pending "b" shows. The agent offered instead
// is named only when there is both a fallback and a link to name it.
void FolderLauncher::refreshSetup()
{
    const auto pending = m_model->pendingSetup();
    const bool shown = pending && pending->kind != m_model->closedSetup();
    m_setupCard->setVisible(shown);
    if (!shown)
        return;
    const auto instead = m_model->fallbackAgent();
    m_setupCard->set(*pending, instead && m_model->link() ? std::optional(agentText(*m_model->link(), *instead)) : std::nullopt);
}

// Makes the highlighted folder the query, as its arrow does. False tells eventFilter() that Tab
// was not used.
bool FolderLauncher::browseHighlighted()
{
    MacLink *link = m_model->link();
    if (!link || !link->browsesFolders())
        return false;
    const auto h = m_model->highlighted();
    if (!h || h->kind == FolderChoice::Kind::typed)
        return false;
    m_model->setQuery(h->path + u'/');
    return true;
}

// Returning true keeps the key from the line edit; other keys go on to it as usual.
bool FolderLauncher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            m_model->moveHighlight(-1);
            return true;
        case Qt::Key_Down:
            m_model->moveHighlight(1);
            return true;
        case Qt::Key_Tab:
            // Only a plain Tab browses. When there is nothing to browse it falls through and moves
            // the focus on.
            if (key->modifiers() == Qt::NoModifier && browseHighlighted())
                return true;
            return false;
        // Handled here and consumed, so that a dialog's default button does not start a second
        // create for the same key press.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            startCreate();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs the model's create() and emits created() only if an id comes back and the launcher still
// exists. As in pollSetup(), the pointers are parameters so that they last across the wait.
void FolderLauncher::startCreate()
{
    auto task = [](QPointer<FolderLauncher> self, QPointer<FolderLauncherModel> model) -> QCoro::Task<> {
        if (!model)
            co_return;
        const std::optional<QString> id = co_await model->create();
        if (id && self)
            emit self->created(*id);
    };
    task(QPointer<FolderLauncher>(this), QPointer<FolderLauncherModel>(m_model));
}

void FolderLauncher::chooseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose"), QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty path means the dialog was cancelled; the query stays as it was.
    if (chosen.isEmpty())
        return;
    // The chosen folder goes in as a query, the same way as a typed path, and does not start a
    // session by itself.
    m_model->setQuery(displayFolderPath(chosen) + u'/');
    m_field->setFocus();
}

// exec() returns once the menu has closed, and the unique_ptr then deletes it.
void FolderLauncher::showMenu(const FolderChoice &choice, const QPoint &global)
{
    if (std::unique_ptr<QMenu> menu = rowMenu(choice))
        menu->exec(global);
}

// Builds the menu without opening it and hands it to the caller. The result is null for a typed
// path or without a link, so callers must check.
std::unique_ptr<QMenu> FolderLauncher::rowMenu(const FolderChoice &choice)
{
    MacLink *link = m_model->link();
    if (choice.kind == FolderChoice::Kind::typed || !link)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("LauncherRowMenu"));
    // Passed to the store with every path, because the same path can exist on more than one
    // computer.
    const QString computer = link->id();
    RecentFolderStore *store = m_model->store();
    // The actions hold copies of the choice and the computer's id, as the row may be rebuilt while
    // the menu is open. Whether to pin or unpin is settled when the menu is built.
    menu->addAction(choice.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
                    [store, choice, computer] { store->setPinned(!choice.isPinned, choice.path, computer); });
    // The same path on a paired computer is another folder, or none, here.
    if (m_host->isThisComputer(link))
        menu->addAction(QStringLiteral("Show in Files"), this, [path = choice.path] { revealInFiles(path); });
    // A pinned folder must be unpinned before this entry is offered for it.
    if (choice.kind == FolderChoice::Kind::known && !choice.isPinned) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Remove from Recents"), this, [store, choice, computer] { store->remove(choice.path, computer); });
    }
    return menu;
}

} // namespace quorvel
