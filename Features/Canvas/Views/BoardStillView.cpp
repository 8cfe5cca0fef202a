#include "Features/Canvas/Views/BoardStillView.h"

#include <QResizeEvent>

namespace quorvel {

namespace {

// A still goes nowhere and is refused everything.
class StillPage final : public WebPage {
public:
    StillPage(const BoardStillView::Blocking &blocking, QObject *parent)
        : WebPage(web::PageSetup {web::Profile::still, {}, nullptr, blocking}, parent)
    {
    }

protected:
    bool acceptNavigation(const QUrl &, web::Navigation, bool) override { return true; }
    bool refuses(web::Feature) override { return true; }
};

} // namespace

BoardStillView::BoardStillView(const QString &html, QWidget *parent, const Blocking &blocking)
    : QWidget(parent), m_page(new StillPage(blocking, this))
{
    // The mouse passes through the still and everything the engine puts inside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_view = m_page->makeView(this);
    if (m_view) {
        m_view->setFocusPolicy(Qt::NoFocus);
        m_view->setGeometry(rect());
    }
    if (!m_page->canLoad())
        return;
    m_loaded = true;
    m_page->setHtml(html, QUrl());
}

BoardStillView::~BoardStillView()
{
    // The view lets go of the page before the page goes.
    delete m_view.data();
    delete m_page;
}

void BoardStillView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

int BoardStillView::blocked() const
{
    return m_page->refused();
}

} // namespace quorvel
