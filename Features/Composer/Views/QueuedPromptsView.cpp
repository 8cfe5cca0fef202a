/*
 * Lists a session's outgoing prompts as rows and keeps them matched to the link's outbox. The list
 * rebuilds its order on each link signal but reuses rows by prompt id, so a row's drag state
 * outlives an update. A row derives its look and its allowed actions from the prompt's state.
 * Button, menu and swipe deletes meet in one guarded action, which emits a signal that the list
 * turns into a link call.
 */
#include "Features/Composer/Views/QueuedPromptsView.h"

#include "Features/Composer/Model/QueuedPrompts.h"
#include "Link/MacLink.h"
#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/ComponentTag.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace ui;

namespace {

// Translates the outbox state into the status that the QueuedPrompts rules take. A value outside
// the cases counts as waiting.
QueuedPrompts::Status status(const OutgoingPrompt &p)
{
    switch (p.state.kind) {
    case OutgoingPrompt::State::Kind::waiting:
        return QueuedPrompts::Status::waiting;
    case OutgoingPrompt::State::Kind::sending:
        return QueuedPrompts::Status::sending;
    case OutgoingPrompt::State::Kind::sent:
        return QueuedPrompts::Status::sent;
    case OutgoingPrompt::State::Kind::failed:
        return QueuedPrompts::Status::failed;
    }
    return QueuedPrompts::Status::waiting;
}

ThemedColor tintColor(QueuedPrompts::Tint t)
{
    switch (t) {
    case QueuedPrompts::Tint::green:
        return Palette::green;
    case QueuedPrompts::Tint::gold:
        return Palette::gold;
    case QueuedPrompts::Tint::inkMuted:
        break;
    }
    return Palette::inkMuted;
}

// The status mark: an icon, or a small spinner while sending.
class StatusMark : public QWidget {
public:
    explicit StatusMark(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(17, 17);
    }
    void set(QueuedPrompts::Status s)
    {
        m_status = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = tintColor(QueuedPrompts::tint(m_status)).current();
        if (m_status == QueuedPrompts::Status::sending) {
            p.setPen(QPen(QColor(Palette::inkMuted.current()), 1.6, Qt::SolidLine, Qt::RoundCap));
            // One turn in 0.72 s, from the clock.
            const int angle = int(QDateTime::currentMSecsSinceEpoch() % 720 / 2);
            // Qt takes angles in sixteenths of a degree, counter-clockwise, so the minus sign
            // turns the arc clockwise. 180 ms into a turn the angle is 90, and the arc spans three
            // quarters of a circle.
            p.drawArc(QRectF(3, 3, 11, 11), -angle * 16, 270 * 16);
            // Each paint while sending asks for the next frame. Other statuses don't get here, so
            // the animation ends with the state.
            ui::AnimationTick::requestFrame(this);
            return;
        }
        Iconoir icon = Iconoir::clock;
        if (m_status == QueuedPrompts::Status::sent)
            icon = Iconoir::checkCircle;
        else if (m_status == QueuedPrompts::Status::failed)
            icon = Iconoir::warningCircleSolid;
        icons::paint(p, icon, QRectF(0, 0, 17, 17), c, icons::strokeWidthForWeight(QFont::DemiBold));
    }

private:
    QueuedPrompts::Status m_status = QueuedPrompts::Status::waiting;
};

// "Send again": plain caption text.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(Typography::caption.font());
        setCursor(Qt::PointingHandCursor);
        // A click on the button leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 2, 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor c = Palette::inkSecondary.current();
        if (isDown())
            c.setAlphaF(0.7);
        p.setPen(c);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

PaneQueuedPromptRow::PaneQueuedPromptRow(OutgoingPrompt prompt, QString caption, QWidget *parent)
    : RoundedFrame(12, Palette::sunken, Palette::lineStrong, parent), m_prompt(std::move(prompt))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    m_mark = new StatusMark(this);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_text = new ToneLabel(QString(), Palette::ink, Typography::body.font(), this);
    m_text->setWordWrap(true);
    // Room for two lines of text: with a line spacing of 18 the label is at most 37 pixels high.
    m_text->setMaximumHeight(m_text->fontMetrics().lineSpacing() * 2 + 1);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_caption = new ToneLabel(caption, Palette::inkMuted, Typography::caption.font(), this);
    m_caption->setElide(Qt::ElideRight);
    texts->addWidget(m_text);
    texts->addWidget(m_caption);
    row->addLayout(texts, 1);
    m_retry = new TextButton(QStringLiteral("Send again"), this);
    connect(m_retry, &QAbstractButton::clicked, this, &PaneQueuedPromptRow::retryRequested);
    row->addWidget(m_retry);
    m_delete = new IconButton(Iconoir::xmark, 10, 28, this);
    m_delete->setIconColor(Palette::inkMuted);
    m_delete->setToolTip(QStringLiteral("Delete this prompt"));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    connect(m_delete, &QAbstractButton::clicked, this, &PaneQueuedPromptRow::deleteAction);
    row->addWidget(m_delete);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    set(m_prompt, caption);
}

void PaneQueuedPromptRow::set(const OutgoingPrompt &prompt, const QString &caption)
{
    m_prompt = prompt;
    m_text->setText(prompt.text);
    // The caption must be in place before refresh, which reads it back for the accessible name.
    m_caption->setFullText(caption);
    refresh();
}

void PaneQueuedPromptRow::refresh()
{
    const auto s = status(m_prompt);
    // The header holds the mark as a plain QWidget because StatusMark is local to this file. The
    // cast holds as long as the constructor creates a StatusMark.
    static_cast<StatusMark *>(m_mark)->set(s);
    m_caption->setTone(tintColor(QueuedPrompts::tint(s)));
    m_retry->setVisible(QueuedPrompts::offersRetry(s));
    m_delete->setVisible(QueuedPrompts::canDelete(s));
    setOutline(s == QueuedPrompts::Status::failed ? ThemedColor(Palette::goldLine) : ThemedColor(Palette::lineStrong));
    setAccessibleName(m_prompt.text + QStringLiteral(", ") + m_caption->fullText());
}

void PaneQueuedPromptRow::deleteAction()
{
    // Checked again here because the state can change between the press or the opening of the menu
    // and this call.
    if (!QueuedPrompts::canDelete(status(m_prompt)))
        return;
    Q_EMIT deleteRequested();
}

void PaneQueuedPromptRow::setOffset(qreal offset)
{
    // Stored before the move, so that moveEvent can tell a shifted row from one at rest.
    m_offset = offset;
    if (QWidget *p = parentWidget()) {
        Q_UNUSED(p);
        // Placed from the rest position, not the current one, so repeated calls don't add up: rest
        // 10 and offset -30 give x = -20 every time.
        move(int(property("restX").toInt() + offset), y());
    }
}

void PaneQueuedPromptRow::moveEvent(QMoveEvent *event)
{
    // Only a row at offset 0 records its rest position; otherwise a dragged position would become
    // the new rest.
    if (m_offset == 0)
        setProperty("restX", pos().x());
    RoundedFrame::moveEvent(event);
}

void PaneQueuedPromptRow::mousePressEvent(QMouseEvent *event)
{
    // Without a recorded press the move and release handlers leave the row in place, so a prompt
    // that can't be deleted can't be swiped either.
    if (event->button() == Qt::LeftButton && QueuedPrompts::canDelete(status(m_prompt))) {
        m_pressAt = event->globalPosition();
        m_samples = {{QDateTime::currentMSecsSinceEpoch(), event->globalPosition().x()}};
    }
    RoundedFrame::mousePressEvent(event);
}

void PaneQueuedPromptRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return RoundedFrame::mouseMoveEvent(event);
    const QPointF d = event->globalPosition() - *m_pressAt;
    // The threshold holds only until the row has moved. After that, a drag back towards the start
    // is still followed.
    if (std::hypot(d.x(), d.y()) < QueuedPrompts::kMinimumDrag && m_offset == 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_samples.emplace_back(now, event->globalPosition().x());
    // Keeps the last 100 ms, so the speed reflects how the drag ends and not its average.
    std::erase_if(m_samples, [now](const auto &s) { return now - s.first > 100; });
    // The distance is measured from the press, not from the previous move event.
    setOffset(QueuedPrompts::dragOffset(m_offset, d.x(), d.y()));
}

void PaneQueuedPromptRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressAt) {
        const QPointF d = event->globalPosition() - *m_pressAt;
        m_pressAt.reset();
        // A fling's end is predicted from its speed over the last tenth of a second, as a
        // quarter second more of it.
        qreal velocity = 0;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Pruned again because no move events arrive while the pointer rests. After holding still
        // for over 100 ms no samples remain, and the speed is 0.
        std::erase_if(m_samples, [now](const auto &s) { return now - s.first > 100; });
        if (m_samples.size() >= 2) {
            const auto &first = m_samples.front();
            // The floor of 16 ms keeps very close samples from giving a huge speed: 4 pixels in 2
            // ms count as 250 pixels per second, not 2000.
            const qint64 span = qMax<qint64>(16, now - first.first);
            velocity = (event->globalPosition().x() - first.second) * 1000.0 / double(span);
        }
        // For example, dragged to -60 and moving at -800 pixels per second, the row is judged as
        // if it had reached -260.
        const qreal predicted = d.x() + velocity * 0.25;
        if (QueuedPrompts::releaseDeletes(m_offset, predicted)) {
            deleteAction();
            return;
        }
        // Back to rest on the row's spring.
        auto *back = new QVariantAnimation(this);
        Motion::gentle.configure(*back);
        // Starts where the drag left the row and ends at exactly 0, which lets moveEvent record
        // rest positions again.
        back->setStartValue(m_offset);
        back->setEndValue(0.0);
        connect(back, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toDouble()); });
        back->start(QAbstractAnimation::DeleteWhenStopped);
    }
    RoundedFrame::mouseReleaseEvent(event);
}

void PaneQueuedPromptRow::contextMenuEvent(QContextMenuEvent *event)
{
    const auto s = status(m_prompt);
    QMenu menu(this);
    if (QueuedPrompts::offersRetry(s))
        menu.addAction(QStringLiteral("Send Again"), this, &PaneQueuedPromptRow::retryRequested);
    if (QueuedPrompts::canDelete(s))
        menu.addAction(QStringLiteral("Delete"), this, &PaneQueuedPromptRow::deleteAction);
    // With neither action on offer no empty menu pops up.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

PaneQueuedPrompts::PaneQueuedPrompts(MacLink *link, QString sessionId, QWidget *parent)
    : QWidget(parent), m_link(link), m_sessionId(std::move(sessionId))
{
    tagComponent(this, QStringLiteral("PaneQueuedPrompts"), ComponentTagPlace::above);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    if (link) {
        connect(link, &MacLink::outboxChanged, this, &PaneQueuedPrompts::sync);
        connect(link, &MacLink::connectionStateChanged, this, &PaneQueuedPrompts::sync);
        connect(link, &MacLink::daemonChanged, this, &PaneQueuedPrompts::sync);
    }
    // Fills the list at once, since the signals report only later changes. With a null link it
    // hides the list.
    sync();
}

std::vector<PaneQueuedPromptRow *> PaneQueuedPrompts::rows() const
{
    std::vector<PaneQueuedPromptRow *> out;
    // Follows m_order, because the map is sorted by id and not by place in the outbox.
    for (const QString &id : m_order)
        out.push_back(m_rows.at(id));
    return out;
}

void PaneQueuedPrompts::sync()
{
    const std::vector<OutgoingPrompt> shown = m_link ? m_link->outbox().shown(m_sessionId) : std::vector<OutgoingPrompt> {};
    const QString name = m_link ? m_link->daemon().name : QString();
    const bool connected = m_link && m_link->isConnected();
    std::map<QString, PaneQueuedPromptRow *> old;
    // The old rows move aside; those still shown are taken back below, and what remains in the map
    // has left the outbox.
    old.swap(m_rows);
    m_order.clear();
    for (const OutgoingPrompt &p : shown) {
        const QString caption = p.caption(name, connected);
        PaneQueuedPromptRow *row = nullptr;
        if (auto it = old.find(p.id); it != old.end()) {
            row = it->second;
            old.erase(it);
            row->set(p, caption);
        } else {
            // The handlers hold a weak link and the id, not the row's prompt, so they stay valid
            // across updates and do nothing once the link is gone.
            QPointer<MacLink> link = m_link;
            const QString id = p.id;
            row = new PaneQueuedPromptRow(p, caption, this);
            connect(row, &PaneQueuedPromptRow::deleteRequested, this, [link, id] {
                if (link)
                    link->deleteQueued(id);
            });
            connect(row, &PaneQueuedPromptRow::retryRequested, this, [link, id] {
                if (link)
                    link->retryQueued(id);
            });
        }
        m_rows[p.id] = row;
        m_order.push_back(p.id);
    }
    for (auto &[id, row] : old) {
        m_layout->removeWidget(row);
        // Deferred, since the row may be the sender of a signal that is still being handled.
        row->deleteLater();
    }
    // Taking out all the rows before adding them again puts the layout in outbox order, even when
    // a new prompt lands between reused rows.
    for (const QString &id : m_order)
        m_layout->removeWidget(m_rows[id]);
    for (const QString &id : m_order) {
        m_layout->addWidget(m_rows[id]);
        m_rows[id]->show();
    }
    // No entries: no list and no space.
    setVisible(!m_order.empty());
}

} // namespace quorvel::views
