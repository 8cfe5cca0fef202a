#pragma once

// The page bridge of one canvas page: JSON envelopes both ways. Messages go into the page by
// calling `quorvelBridge.receive(json)` in its main frame; the page posts its messages as
// envelope texts to the web channel object "quorvel", which only the page's main frame can
// reach (boards run in frames sandboxed without same-origin). A request waits for the
// answer carrying its id in "request", or for its time-out.

#include "Features/Canvas/Model/PluginMessage.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace quorvel {

template <class T> class OneShot;

class PluginBridge;
class WebPage;

// The object the page's web channel holds: its one slot takes a posted envelope.
class PluginBridgeReceiver : public QObject {
    Q_OBJECT
public:
    explicit PluginBridgeReceiver(PluginBridge *bridge);
public slots:
    void post(const QVariant &body);

private:
    QPointer<PluginBridge> m_bridge;
};

class PluginBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(int readyCount READ readyCount NOTIFY readyCountChanged)

public:
    using Receiver = PluginBridgeReceiver;

    // Registers the receiver on the page's web channel, before the page loads anything.
    explicit PluginBridge(WebPage *page, QObject *parent = nullptr);
    ~PluginBridge() override;

    int readyCount() const { return m_readyCount; }
    WebPage *page() const { return m_page; }
    void setPage(WebPage *page) { m_page = page; }
    int requests() const { return m_requests; }

    QCoro::Task<> send(PluginMessage message);
    // Sends without waiting; nothing is reported back.
    void sendSoon(PluginMessage message);
    // `make` gets the request id ("r1", "r2", ...) and must put it in the payload's "request".
    QCoro::Task<std::optional<PluginMessage>> request(std::chrono::milliseconds timeout,
                                                      std::function<PluginMessage(const QString &)> make);

    // The script that hands one envelope text to the page.
    static QString receiveScript(const QString &json);
    // Takes one posted body: the receiver's path, also for tests of the envelope rules.
    void received(const QVariant &body);

signals:
    // A message of the page that no request of ours waits for.
    void messageReceived(const PluginMessage &message);
    void readyCountChanged();

private:
    QPointer<WebPage> m_page;
    int m_readyCount = 0;
    int m_requests = 0;
    std::map<QString, std::shared_ptr<OneShot<std::optional<PluginMessage>>>> m_waiting;
};

} // namespace quorvel
