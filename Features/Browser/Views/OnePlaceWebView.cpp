#include "Features/Browser/Views/OnePlaceWebView.h"

#include "Features/Browser/Views/BrowserContext.h"
#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Browser/Views/WebPage.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QTimer>

namespace quorvel {

namespace {

// The web engine's own accessible for a web view hands out its page's tree by pointers it does
// not keep alive: once a page hidden and shown again has its tree rebuilt, a screen reader
// asking about the web view reaches freed memory and the application ends. The web view and
// the surface inside it are read as one plain area instead.
// The area is named by its page's title, which Tab reads out when it lands in the page.
class PlainWebArea final : public QAccessibleWidget {
public:
    explicit PlainWebArea(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QString text(QAccessible::Text t) const override
    {
        QString said = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !said.trimmed().isEmpty())
            return said;
        // The engine's view lives in the web engine part: known by its class's name and read
        // through its title property.
        for (QWidget *w = widget(); w; w = w->parentWidget())
            if (w->inherits("QWebEngineView")) {
                said = w->property("title").toString().trimmed();
                break;
            }
        return said.isEmpty() ? QStringLiteral("Web page") : said;
    }
};

QAccessibleInterface *plainWebViewAccessible(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The surface inside a view may carry only its base class's name.
    const auto inWebView = [widget] {
        for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
            if (w->inherits("QWebEngineView"))
                return true;
        return false;
    };
    const bool surface = key == QLatin1String("QtWebEngineCore::RenderWidgetHostViewQtDelegateWidget")
                         || (key == QLatin1String("QQuickWidget") && inWebView());
    if (key == QLatin1String("QWebEngineView") || surface)
        return new PlainWebArea(widget);
    return nullptr;
}

// Once the web engine's own factory is in, which comes with its first view: the factory
// installed last is asked first.
void readWebViewsPlainly()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(plainWebViewAccessible);
}

} // namespace

OnePlaceWebView::OnePlaceWebView(BrowserContext *context, WebPage *page, QWidget *parent)
    : QWidget(parent), m_context(context), m_page(page)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_context && m_page)
        m_lastEntry = m_context->pageHost(hostKey(m_page));
    m_message = m_page && m_page->isMade() ? m_page->stopped() : webEngine::problem().value_or(QString());
    if (m_page) {
        const auto follow = [this] {
            const QString message = m_page ? m_page->stopped() : QString();
            if (message == m_message)
                return;
            m_message = message;
            sync();
        };
        connect(m_page, &WebPage::processEnded, this, follow);
        connect(m_page, &WebPage::processStarted, this, follow);
    }
    connect(context, &BrowserContext::pageHostsChanged, this, [this] {
        if (!m_context || !m_page)
            return;
        const auto entry = m_context->pageHost(hostKey(m_page));
        if (entry == m_lastEntry)
            return;
        m_lastEntry = entry;
        if (isVisible())
            claim();
        sync();
    });
}

OnePlaceWebView::~OnePlaceWebView()
{
    dropView();
    release();
}

QString OnePlaceWebView::hostKey(const WebPage *page)
{
    return QStringLiteral("page:") + QString::number(quintptr(page), 16);
}

bool OnePlaceWebView::holds() const
{
    return m_context && m_page && m_context->pageHost(hostKey(m_page)) == m_id;
}

void OnePlaceWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    claim();
    sync();
}

void OnePlaceWebView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    release();
}

void OnePlaceWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

void OnePlaceWebView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
    if (m_message.isEmpty())
        return;
    p.setFont(ui::Typography::body.font());
    p.setPen(ui::Palette::inkMuted.current());
    p.drawText(rect().adjusted(32, 32, -32, -32), Qt::AlignCenter | Qt::TextWordWrap, m_message);
}

void OnePlaceWebView::claim()
{
    if (!m_context || !m_page)
        return;
    const QString key = hostKey(m_page);
    if (!m_context->pageHost(key))
        m_context->setPageHost(key, m_id);
}

void OnePlaceWebView::release()
{
    if (!m_context || !m_page)
        return;
    QPointer<BrowserContext> context = m_context;
    QPointer<OnePlaceWebView> self(this);
    const QString key = hostKey(m_page);
    const QUuid id = m_id;
    QTimer::singleShot(handOver, context, [context, self, key, id] {
        if (!context || context->pageHost(key) != id)
            return;
        // The page leaves this view before anyone else may show it.
        if (self)
            self->dropView();
        context->setPageHost(key, std::nullopt);
    });
}

void OnePlaceWebView::sync()
{
    // A page whose process ended draws nothing, and is not given to a new view until it loads
    // again: the reason stands in its place.
    if (holds() && (m_view || m_message.isEmpty())) {
        if (!m_view) {
            m_view = m_page->makeView(this);
            readWebViewsPlainly();
            if (m_view) {
                m_view->installEventFilter(this);
                m_view->setGeometry(rect());
                connect(m_page, &WebPage::titleChanged, m_view, [this] { nameView(); });
                nameView();
            }
        }
        if (m_view)
            m_view->setVisible(m_message.isEmpty());
    } else {
        dropView();
    }
    update();
}

bool OnePlaceWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this] { nameView(); });
    return QWidget::eventFilter(watched, event);
}

void OnePlaceWebView::nameView()
{
    if (!m_view)
        return;
    const QString title = m_page ? m_page->title().trimmed() : QString();
    const QString name = title.isEmpty() ? QStringLiteral("Web page") : title;
    m_view->setAccessibleName(name);
    for (QWidget *inside : m_view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        inside->setAccessibleName(name);
}

void OnePlaceWebView::dropView()
{
    delete m_view.data();
}

} // namespace quorvel
