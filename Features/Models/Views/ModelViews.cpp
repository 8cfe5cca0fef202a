/*
 * Draws the model chip and the popover in which a session's model and effort are chosen.
 * ModelButton shows the session's model through a ModelLabel and makes a ModelPopover on demand.
 * The popover builds its whole content from its ModelSwitcher and builds it again when the link or
 * the switcher reports a change. A click runs from a row to the switcher's draft and on to
 * apply(), and the result comes back through those same signals. Hovering is the exception: it
 * repaints the existing rows.
 */
#include "Features/Models/Views/ModelViews.h"

#include "Features/Feed/Views/FeedCards.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QCoroTask>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;

namespace {

QFont fixedSystemFont(int pixels, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// A plain button drawn by its owner: a rounded fill, a hit area over its whole rectangle,
// and a hover that is reported to the owner.
class PlainRow : public QWidget {
public:
    // All three are optional: an empty callback is skipped, and without a fill the row paints
    // nothing of its own.
    std::function<void()> onClick;
    std::function<void(bool)> onHover;
    std::optional<ThemedColor> fill;
    qreal radius = 8;

    explicit PlainRow(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!fill)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The themed colour is resolved at paint time, so a repaint picks up the current theme.
        p.setBrush(fill->current());
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    void enterEvent(QEnterEvent *) override
    {
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent *) override
    {
        if (onHover)
            onHover(false);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts on release, and only inside the row, so a press can be called off by
        // dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled() && onClick)
            onClick();
    }
};

// The effort track: a field with a strong outline behind its segments.
class EffortTrack : public QWidget {
public:
    explicit EffortTrack(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Palette::background.current());
        p.setPen(QPen(Palette::lineStrong.current(), 1));
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// ---- ModelLabel ------------------------------------------------------------------------------

ModelLabel::ModelLabel(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(20);
    // Mouse events pass through the label and its chevron to the widget beneath, so the button
    // gets its hover and clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron = new IconImage(Iconoir::navArrowDown, 10, this);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron->setColor(inkColor());
}

void ModelLabel::setState(const QString &text, bool isOpen, bool isHovering)
{
    if (text == m_text && isOpen == m_open && isHovering == m_hovering)
        return;
    // Only the text affects the preferred width, so a change of hover or open state needs a
    // repaint but no new layout.
    const bool resize = text != m_text;
    m_text = text;
    m_open = isOpen;
    m_hovering = isHovering;
    m_chevron->setColor(inkColor());
    if (resize)
        updateGeometry();
    update();
}

QColor ModelLabel::inkColor() const
{
    return (m_open || m_hovering ? Palette::ink : Palette::inkSecondary).current();
}

QSize ModelLabel::sizeHint() const
{
    // The sum is left margin, text, slack, gap, chevron and right margin. Text 80 pixels wide asks
    // for 107, of which paintEvent() leaves 81 to the text. Both cut the text at 200 characters,
    // so the hint matches what is drawn.
    const QFontMetrics m(Typography::captionStrong.font());
    // One point of slack: the advance is rounded, the eliding is not.
    return {6 + m.horizontalAdvance(m_text.left(200)) + 1 + 4 + 10 + 6, 20};
}

void ModelLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = Typography::captionStrong.font();
    p.setFont(font);
    p.setPen(inkColor());
    const QRect textRect(6, 0, width() - 6 - 4 - 10 - 6, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(m_text.left(200), Qt::ElideRight, textRect.width()));
}

void ModelLabel::resizeEvent(QResizeEvent *)
{
    // Sits against the right margin, in the space that paintEvent() keeps free of text; at the
    // fixed height of 20 its top is at 5.
    m_chevron->setGeometry(width() - 6 - 10, (height() - 10) / 2, 10, 10);
}

// ---- ModelPopover ----------------------------------------------------------------------------

ModelPopover::ModelPopover(MacLink *link, QString sessionId, QWidget *parent)
    : QWidget(parent, Qt::Popup), m_link(link), m_sessionId(std::move(sessionId))
{
    setObjectName(QStringLiteral("ModelPopover"));
    tagComponent(this, QStringLiteral("ModelPopover"), ComponentTagPlace::inside);
    setFixedWidth(264);
    // The column stays for the popover's whole life; rebuild() swaps the one content widget inside
    // it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_switcher = new ModelSwitcher(link, m_sessionId, this);
    // Recorded before watching starts, so that a prompt already open counts as known.
    m_hadPrompt = hasOpenPrompt();
    m_watcher = new Watcher([this] {
        const bool asking = hasOpenPrompt();
        // Only the agent starting to ask closes the popover, not a prompt open when it opened.
        if (asking && !m_hadPrompt) {
            m_hadPrompt = true;
            close();
            return;
        }
        // Once the open prompt is gone this turns false, and the next prompt closes the popover.
        m_hadPrompt = asking;
        rebuild();
    }, this);
    m_watcher->watch(link, &MacLink::sessionsChanged);
    m_watcher->watch(link, &MacLink::agentsChanged);
    m_watcher->watch(link, &MacLink::modelSwitchesChanged);
    m_watcher->watch(link, &MacLink::promptsChanged);
    m_watcher->watch(m_switcher, &ModelSwitcher::draftChanged);
    m_watcher->watch(m_switcher, &ModelSwitcher::errorChanged);
    // The first build needs the switcher, which is made above.
    rebuild();
}

void ModelPopover::paintEvent(QPaintEvent *)
{
    paintPopoverFace(this);
}

bool ModelPopover::hasOpenPrompt() const
{
    return m_link && m_link->prompts().prompt(m_sessionId).has_value();
}

QWidget *ModelPopover::row(const QString &model) const
{
    // Rows are found by the object name that rebuild() gives them. The result is null when there
    // is no content or the model is not listed, and the next rebuild deletes the widget.
    return m_content ? m_content->findChild<QWidget *>(QStringLiteral("model-row:") + model) : nullptr;
}

QWidget *ModelPopover::segment(const QString &effort) const
{
    return m_content ? m_content->findChild<QWidget *>(QStringLiteral("effort:") + effort) : nullptr;
}

QStringList ModelPopover::messages() const
{
    QStringList out;
    if (!m_content)
        return out;
    // Looks up the labels by the names set in rebuild(), with the blocked reason before the error
    // whatever is present.
    for (const char *name : {"model-blocked", "model-error"})
        if (auto *label = m_content->findChild<ElidedLabel *>(QLatin1String(name)))
            out << label->text();
    return out;
}

void ModelPopover::setHovered(std::optional<QString> model)
{
    if (model == m_hovered)
        return;
    m_hovered = std::move(model);
    // Only the fills change; rebuilding here would delete the row whose hover event runs.
    if (!m_content)
        return;
    const bool canChoose = m_switcher->canChoose();
    for (QWidget *w : m_content->findChildren<QWidget *>()) {
        // PlainRow has no Q_OBJECT macro, so qobject_cast cannot tell it apart. The effort
        // segments are of the same class, hence the test of the name as well.
        auto *r = dynamic_cast<PlainRow *>(w);
        const QString name = w->objectName();
        if (!r || !name.startsWith(QLatin1String("model-row:")))
            continue;
        // mid(10) drops the ten characters of "model-row:" and leaves the model's name. A selected
        // row stays lit with or without the pointer; another lights up only while a choice is
        // possible.
        const bool lit = r->property("selected").toBool() || (m_hovered == name.mid(10) && canChoose);
        r->fill = lit ? std::optional<ThemedColor>(Palette::line) : std::nullopt;
        r->update();
    }
}

namespace {

// Applies the choice just made; a failure clears the draft so that the marks fall back to
// what the session runs while the sentence stays. Runs to its end even when the popover
// closes meanwhile.
QCoro::Task<> applyChoice(QPointer<ModelSwitcher> switcher)
{
    // The pointer is taken by value, so the coroutine holds its own copy across the wait.
    if (!switcher)
        co_return;
    const bool ok = co_await switcher->apply();
    // The switcher can go away during the wait, so it is tested again. Clearing the draft leaves
    // the error text in place.
    if (!ok && switcher)
        switcher->setDraft(std::nullopt);
}

} // namespace

void ModelPopover::clickModel(const QString &model)
{
    m_switcher->chooseModel(model);
    // The task is not awaited: it runs at once up to its first wait, and the rest follows from the
    // event loop.
    applyChoice(m_switcher);
}

void ModelPopover::clickEffort(const QString &effort)
{
    m_switcher->chooseEffort(effort);
    applyChoice(m_switcher);
}

void ModelPopover::rebuild()
{
    // Deleted at once and not later, so that lookups by name cannot find the old rows beside the
    // new ones. The spinner was a child of this content, so its pointer is cleared too.
    delete m_content;
    m_content = nullptr;
    m_spinner = nullptr;
    const std::optional<ModelPicker> picker = m_switcher->picker();
    // Without a link or a session there is nothing to offer, and the popover stays empty.
    if (!picker) {
        adjustSize();
        return;
    }
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(8);
    const bool canChoose = m_switcher->canChoose();
    // This includes a draft or a pending switch, so the marks move to the new choice before the
    // session reports it.
    const ModelPicker::Selection shown = m_switcher->selection();

    // Models.
    auto *models = new QWidget(m_content);
    models->setObjectName(QStringLiteral("model-section"));
    // Disabling the section disables every row in it, and PlainRow ignores clicks while disabled.
    models->setEnabled(canChoose);
    auto *list = new QVBoxLayout(models);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    auto *header = new QWidget(models);
    header->setFixedHeight(20);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 0, 8, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(new PaneLabel(QStringLiteral("Model \u00B7 ") + picker->agentName, Typography::captionStrong.font(), Palette::inkMuted, header), 1);
    if (m_switcher->isSwitching()) {
        m_spinner = new MiniSpinner(12, 1.5, header);
        m_spinner->setAccessibleName(QStringLiteral("Switching"));
        m_spinner->setObjectName(QStringLiteral("model-spinner"));
        headerRow->addWidget(m_spinner);
    }
    list->addWidget(header);
    for (const ModelChoice &choice : picker->choices) {
        const bool selected = shown.model == choice.name;
        auto *rowWidget = new PlainRow(models);
        rowWidget->setObjectName(QStringLiteral("model-row:") + choice.name);
        rowWidget->setFixedHeight(28);
        rowWidget->setAccessibleName(choice.name);
        rowWidget->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        // setHovered() reads this property back when it works out the fills without a rebuild.
        rowWidget->setProperty("selected", selected);
        // The hovered name outlives the rows, so a rebuild under a resting pointer keeps its
        // highlight.
        if (selected || (m_hovered == choice.name && canChoose))
            rowWidget->fill = ThemedColor(Palette::line);
        auto *line = new QHBoxLayout(rowWidget);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        auto *check = new IconImage(Iconoir::check, 10, rowWidget);
        check->setFixedWidth(13);
        // Unselected rows keep a transparent check, so that all names start at the same place.
        check->setColor(selected ? Palette::gold.color() : QColor(Qt::transparent));
        line->addWidget(check);
        auto *name = new PaneLabel(choice.name, (selected ? Typography::bodyStrong : Typography::body).font(),
                                   selected || canChoose ? ThemedColor(Palette::ink) : ThemedColor(Palette::inkMuted), rowWidget);
        name->setElideMode(Qt::ElideRight);
        name->setObjectName(QStringLiteral("model-name"));
        line->addWidget(name, 1);
        // The callbacks outlive the local picker that owns the choices, so they capture a copy of
        // the name.
        const QString model = choice.name;
        rowWidget->onClick = [this, model] { clickModel(model); };
        rowWidget->onHover = [this, model](bool inside) {
            if (inside)
                setHovered(model);
            else if (m_hovered == model)
                setHovered(std::nullopt);
        };
        list->addWidget(rowWidget);
    }
    stack->addWidget(models);

    // Efforts of the shown model.
    const std::vector<QString> efforts = picker->efforts(shown.model);
    if (!efforts.empty()) {
        auto *rule = new Hairline(Qt::Horizontal, m_content);
        rule->setObjectName(QStringLiteral("effort-rule"));
        // The rule runs across the popover's own padding, edge to edge.
        auto *ruleRow = new QHBoxLayout;
        ruleRow->setContentsMargins(-8, 0, -8, 0);
        ruleRow->addWidget(rule);
        stack->addLayout(ruleRow);
        auto *section = new QVBoxLayout;
        section->setContentsMargins(2, 0, 2, 0);
        section->setSpacing(6);
        auto *caption = new PaneLabel(QStringLiteral("Effort"), Typography::captionStrong.font(), Palette::inkMuted, m_content);
        caption->setContentsMargins(6, 0, 6, 0);
        section->addWidget(caption);
        auto *track = new EffortTrack(m_content);
        track->setObjectName(QStringLiteral("effort-track"));
        track->setAccessibleName(QStringLiteral("Effort"));
        track->setEnabled(canChoose);
        auto *segments = new QHBoxLayout(track);
        segments->setContentsMargins(2, 2, 2, 2);
        segments->setSpacing(2);
        for (const QString &effort : efforts) {
            const bool selected = shown.effort == effort;
            auto *seg = new PlainRow(track);
            seg->setObjectName(QStringLiteral("effort:") + effort);
            // The track's radius of 8 less its margin of 2, so the inner and outer corners run
            // parallel.
            seg->radius = 6;
            seg->setFixedHeight(24);
            // The text's own width is ignored, and with equal stretch all segments come out alike.
            // The track is 264 - 16 - 4 = 244 wide; two segments share 244 - 4 - 2 = 238, so 119
            // each.
            seg->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            const QString title = ModelChoice::effortTitle(effort);
            seg->setAccessibleName(title);
            seg->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
            seg->setProperty("selected", selected);
            if (selected)
                seg->fill = ThemedColor(Palette::lineBold);
            auto *segRow = new QHBoxLayout(seg);
            segRow->setContentsMargins(0, 0, 0, 0);
            auto *text = new PaneLabel(title, Typography::captionStrong.font(), selected ? ThemedColor(Palette::ink) : ThemedColor(Palette::inkSecondary), seg);
            text->setAlignment(Qt::AlignCenter);
            text->setElideMode(Qt::ElideRight);
            // Lets the pointer reach the segment beneath, which handles the click.
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            segRow->addWidget(text);
            seg->onClick = [this, effort] { clickEffort(effort); };
            segments->addWidget(seg, 1);
        }
        section->addWidget(track);
        stack->addLayout(section);
    }

    // Why not, or what failed.
    if (picker->blocked || m_switcher->error()) {
        auto *messages = new QVBoxLayout;
        messages->setContentsMargins(8, 0, 8, 4);
        messages->setSpacing(4);
        if (picker->blocked) {
            auto *blocked = new PaneLabel(*picker->blocked, Typography::caption.font(), Palette::inkMuted, m_content);
            blocked->setWordWrap(true);
            blocked->setObjectName(QStringLiteral("model-blocked"));
            messages->addWidget(blocked);
        }
        if (m_switcher->error()) {
            auto *error = new PaneLabel(*m_switcher->error(), Typography::caption.font(), Palette::gold, m_content);
            error->setWordWrap(true);
            error->setObjectName(QStringLiteral("model-error"));
            messages->addWidget(error);
        }
        stack->addLayout(messages);
    }
    layout()->addWidget(m_content);
    // The width is fixed, so this fits the height to the new content.
    adjustSize();
}

// ---- ModelButton -----------------------------------------------------------------------------

ModelButton::ModelButton(MacLink *link, Session session, bool isSelected, QWidget *parent)
    : HeaderChip(parent), m_link(link)
{
    setObjectName(QStringLiteral("ModelButton"));
    tagComponent(this, QStringLiteral("ModelButton"), ComponentTagPlace::below);
    setToolTip(QStringLiteral("Choose the model of this session"));
    setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new ModelLabel(this);
    row->addWidget(m_label);
    // The chip owns the open and hover states; this carries their changes over to the label.
    connect(this, &HeaderChip::lookChanged, this, [this] { m_label->setState(text(m_session), isOpen(), isHovering()); });
    // Fills in the label and the accessible name, so it must follow the making of the label.
    setSession(session, isSelected);
}

QString ModelButton::text(const Session &session)
{
    return shownModel(session);
}

QString ModelButton::accessibleLabel(const Session &session)
{
    return session.model ? QStringLiteral("Model: ") + *session.model + QStringLiteral(". Change") : QStringLiteral("Choose a model");
}

void ModelButton::setSession(const Session &session, bool isSelected)
{
    // The next popover takes its session id from here; one already open keeps the id it was made
    // with.
    m_session = session;
    m_selected = isSelected;
    setAccessibleName(accessibleLabel(session));
    m_label->setState(text(session), isOpen(), isHovering());
}

void ModelButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // The keys open the popover but do not close it. They are accepted either way, so they go
        // no further.
        if (!isOpen())
            toggle();
        event->accept();
        return;
    }
    HeaderChip::keyPressEvent(event);
}

void ModelButton::focusInEvent(QFocusEvent *event)
{
    HeaderChip::focusInEvent(event);
    // Repaints so that the focus ring drawn in paintEvent() appears; focusOutEvent() does the same
    // to remove it.
    update();
}

void ModelButton::focusOutEvent(QFocusEvent *event)
{
    HeaderChip::focusOutEvent(event);
    update();
}

void ModelButton::paintEvent(QPaintEvent *event)
{
    // The chip paints first, so the ring lies on top of it.
    HeaderChip::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::gold.color(), 2));
    p.setBrush(Qt::NoBrush);
    // Insetting by 1, half the pen's width, keeps the full stroke inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

ModelPopover *ModelButton::modelPopover() const
{
    // Null while no popover exists.
    return qobject_cast<ModelPopover *>(popover());
}

QWidget *ModelButton::makePopover()
{
    // The link can be destroyed before the button; no popover is made then.
    if (!m_link)
        return nullptr;
    return new ModelPopover(m_link, m_session.id, this);
}

} // namespace quorvel
