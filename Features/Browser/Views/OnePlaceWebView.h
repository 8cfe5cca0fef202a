#pragma once

// Shows one page, in one place at a time: a view draws the page only while the table of page
// hosts names it for that page, and a plain background fill otherwise. A view claims a free
// page when it appears and whenever the page's entry changes while it is shown; 80 ms after
// it disappears (hidden or gone) it gives the page up, and a waiting view then claims it.
// Where no page can be drawn (the web engine cannot start: no page was made; or the page's
// process ended) the view says why in its place, until a process of the page's runs again.

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <chrono>

namespace quorvel {

class BrowserContext;
class WebPage;

class OnePlaceWebView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds handOver {80};

    OnePlaceWebView(BrowserContext *context, WebPage *page, QWidget *parent = nullptr);
    ~OnePlaceWebView() override;

    // The key of a page in the table: its identity, not its address.
    static QString hostKey(const WebPage *page);

    const QUuid &id() const { return m_id; }
    bool holds() const;
    // The web view (the engine's) while this view holds the page.
    QWidget *webView() const { return m_view; }
    // Why no page is drawn here; empty while the page can be.
    const QString &message() const { return m_message; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The view and the surface the engine puts in it take the keyboard: each is named by the
    // page's title, which a screen reader says as Tab lands in the page.
    void nameView();
    void claim();
    void release();
    void sync();
    void dropView();

    QPointer<BrowserContext> m_context;
    QPointer<WebPage> m_page;
    QPointer<QWidget> m_view;
    QUuid m_id = QUuid::createUuid();
    std::optional<QUuid> m_lastEntry;
    QString m_message;
};

} // namespace quorvel
