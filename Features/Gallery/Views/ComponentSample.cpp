/*
 * Puts sample views on titled cards, groups them in sections, and frees the views that are
 * scrolled out of sight. updateVisibility measures each sample against the viewport and passes the
 * result to setInView; choose then either releases the content or makes it again through the
 * stored callback. A released sample keeps a spacer of the last drawn height, so the page's length
 * holds. The event filter must have recorded a size before a release can happen.
 */
#include "Features/Gallery/Views/ComponentSample.h"

#include <QPainter>

#include "Features/Gallery/Views/SampleGrid.h"
#include "Features/Feed/Views/FeedCards.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

using namespace ui;

namespace {

// One switch for all samples. A change reaches a sample at its next choose(), so switching it off
// does not by itself bring released views back.
bool g_releases = true;

class SampleCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintRounded(this, 12, Palette::surface.current(), Palette::well.current()); }
};

} // namespace

// ---- ComponentSample ----------------------------------------------------------------------

ComponentSample::ComponentSample(const QString &title, const std::optional<QString> &note, Make content, QWidget *parent)
    : QWidget(parent), m_title(title), m_make(std::move(content))
{
    setObjectName(QStringLiteral("ComponentSample"));
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(2);
    header->addWidget(new PaneText(title, Typography::captionStrong.font(), Palette::ink, this));
    if (note)
        header->addWidget(new PaneText(*note, Typography::caption.font(), Palette::inkMuted, this));
    column->addLayout(header);
    m_card = new SampleCard(this);
    m_body = new QVBoxLayout(m_card);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(16);
    column->addWidget(m_card);
    // The content is made at once, in view or not, because its size is needed before it can be
    // released.
    make();
}

void ComponentSample::setReleasesOutOfView(bool on)
{
    g_releases = on;
}

bool ComponentSample::releasesOutOfView()
{
    return g_releases;
}

void ComponentSample::make()
{
    if (m_spacer)
        delete m_spacer;
    // Calling this with the content already present changes nothing.
    if (m_content || !m_make)
        return;
    // When the callback returns null the card stays empty, and the next call asks again.
    m_content = m_make(m_card);
    if (!m_content)
        return;
    // Installed before the layout sizes the view, so that its first resize is recorded in m_drawn.
    m_content->installEventFilter(this);
    m_body->addWidget(m_content);
    m_content->show();
}

void ComponentSample::release()
{
    // Without a recorded size the spacer's height would be unknown, so the content stays.
    if (!m_content || !m_drawn)
        return;
    delete m_content;
    auto *spacer = new QWidget(m_card);
    spacer->setObjectName(QStringLiteral("SampleSpacer"));
    spacer->setFixedHeight(m_drawn->height());
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The filter watches the spacer for a change of width, which makes the recorded height out of
    // date.
    spacer->installEventFilter(this);
    m_spacer = spacer;
    m_body->addWidget(spacer);
    spacer->show();
}

void ComponentSample::choose()
{
    // All three must hold for a release; otherwise the content is made or kept. A sample not yet
    // measured is thus kept even when out of view.
    if (m_drawn && !m_inView && g_releases)
        release();
    else
        make();
}

void ComponentSample::setInView(bool inView)
{
    m_inView = inView;
    choose();
}

bool ComponentSample::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        auto *w = static_cast<QWidget *>(watched);
        if (watched == m_content.data()) {
            m_drawn = w->size();
        } else if (watched == m_spacer.data() && m_drawn && std::abs(w->width() - m_drawn->width()) > 0.5) {
            // A new width: the view comes back to be measured again.
            m_drawn.reset();
            // Put off because make() deletes the spacer, whose resize event is still being handled
            // here. With no recorded size, choose() is bound to make the view, and its next resize
            // records the new one.
            QTimer::singleShot(0, this, [this] { choose(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComponentSample::updateVisibility(QAbstractScrollArea *area)
{
    QWidget *viewport = area->viewport();
    const QRect seen = viewport->rect();
    const auto samples = viewport->findChildren<ComponentSample *>();
    for (ComponentSample *sample : samples) {
        if (!sample->isVisibleTo(viewport))
            continue;
        const QRect frame(sample->mapTo(viewport, QPoint(0, 0)), sample->size());
        const QRect part = frame & seen;
        // Computed in doubles, so large areas do not overflow an int. A frame without area counts
        // as out of view.
        const double whole = double(frame.width()) * frame.height();
        const double share = whole > 0 ? double(part.width()) * part.height() / whole : 0;
        // More than a thousandth of the area must show: a 400 by 300 sample needs over 120 pixels,
        // so a single visible row of 400 is enough.
        sample->setInView(share > 0.001);
    }
}

// ---- ComponentSection ---------------------------------------------------------------------

ComponentSection::ComponentSection(const QString &title, const QString &note, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComponentSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(4);
    header->addWidget(new PaneText(title, Typography::title.font(), Palette::ink, this));
    header->addWidget(new PaneText(note, Typography::body.font(), Palette::inkSecondary, this));
    column->addLayout(header);
    m_cells = new QWidget(this);
    m_grid = new SampleGrid(m_cells);
    column->addWidget(m_cells);
}

ComponentSample *ComponentSection::addSample(const QString &title, const std::optional<QString> &note,
                                             ComponentSample::Make content)
{
    // The sample belongs to the cells widget, so callers must not delete the pointer they get. The
    // content callback already runs inside this constructor.
    auto *sample = new ComponentSample(title, note, std::move(content), m_cells);
    m_grid->addWidget(sample);
    return sample;
}

void PaletteFill::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, so a repaint is enough to pick up a changed palette.
    QPainter(this).fillRect(rect(), m_colour.current());
}

} // namespace quorvel
