/*
 * Sends message envelopes into a canvas page as scripts, takes in what the page posts, and pairs
 * answers with the requests that wait for them. A waiting request sits in m_waiting under its id;
 * received() or the time-out, whichever comes first, takes the entry out and resumes it. A message
 * that matches no entry goes out as messageReceived. The detached coroutines hold the bridge
 * through a QPointer, as it may be destroyed while they wait.
 */
#include "Features/Canvas/Views/PluginBridge.h"

#include "Features/Browser/Views/WebPage.h"
#include "Link/PendingRequests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace quorvel {

PluginBridge::PluginBridge(WebPage *page, QObject *parent) : QObject(parent), m_page(page)
{
    page->publish(QStringLiteral("quorvel"), new Receiver(this));
}

PluginBridge::~PluginBridge() = default;

PluginBridgeReceiver::PluginBridgeReceiver(PluginBridge *bridge) : QObject(bridge), m_bridge(bridge) {}

void PluginBridgeReceiver::post(const QVariant &body)
{
    if (m_bridge)
        m_bridge->received(body);
}

void PluginBridge::received(const QVariant &body)
{
    if (body.typeId() != QMetaType::QString)
        return;
    const auto message = pluginEnvelope::read(body.toString());
    if (!message)
        return;
    // Counting does not consume the message: a "ready" that answers no request still reaches
    // messageReceived below.
    if (message->type == QLatin1String("ready")) {
        ++m_readyCount;
        emit readyCountChanged();
    }
    // An answer that comes after its time-out finds no entry and is passed on like any other
    // message.
    if (const JSONValue *request = message->member(QStringLiteral("request")); request && request->stringValue()) {
        const auto it = m_waiting.find(*request->stringValue());
        if (it != m_waiting.end()) {
            const auto shot = it->second;
            // The entry goes before the resume, since resumed code may start another request and
            // change the map; the local copy keeps the OneShot alive meanwhile.
            m_waiting.erase(it);
            shot->resume(*message);
            return;
        }
    }
    emit messageReceived(*message);
}

QString PluginBridge::receiveScript(const QString &json)
{
    // Wrapping the text in an array lets the JSON writer do the escaping; cutting the brackets off
    // leaves a string literal. The text {"a":1} becomes ["{\"a\":1}"], then "{\"a\":1}".
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray {json}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    return QStringLiteral("(function(json){if (window.quorvelBridge) quorvelBridge.receive(json); return null;})(%1)").arg(literal);
}

QCoro::Task<> PluginBridge::send(PluginMessage message)
{
    if (!m_page)
        co_return;
    const auto json = pluginEnvelope::write(message);
    if (!json)
        co_return;
    OneShot<bool> done;
    QFuture<bool> future = done.future();
    m_page->runJavaScript(receiveScript(*json), web::mainWorld, [done](const QVariant &) { done.resume(true); });
    // A page that goes away before answering ends the wait too.
    QPointer<WebPage> page = m_page;
    QObject::connect(page, &QObject::destroyed, [done] { done.resume(false); });
    co_await awaitValue(future, false);
}

void PluginBridge::sendSoon(PluginMessage message)
{
    // The lambda captures nothing and takes parameters instead: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<PluginBridge> self, PluginMessage message) -> QCoro::Task<> {
        if (self)
            co_await self->send(std::move(message));
    }(this, std::move(message));
}

QCoro::Task<std::optional<PluginMessage>> PluginBridge::request(std::chrono::milliseconds timeout,
                                                                std::function<PluginMessage(const QString &)> make)
{
    const QString id = QStringLiteral("r%1").arg(++m_requests);
    const PluginMessage message = make(id);
    auto shot = std::make_shared<OneShot<std::optional<PluginMessage>>>();
    QFuture<std::optional<PluginMessage>> future = shot->future();
    // Registered before the send, so that an answer arriving while the script call is still
    // pending finds its entry.
    m_waiting[id] = shot;
    QPointer<PluginBridge> self(this);
    [](QPointer<PluginBridge> self, PluginMessage message, QString id, std::chrono::milliseconds timeout) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->send(message);
        if (!self)
            co_return;
        // The time-out counts from the end of the send, not from the call. Without a page the send
        // ends at once, and the request still waits the full time before it yields nullopt.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(timeout);
        co_await qCoro(&timer, &QTimer::timeout);
        if (!self)
            co_return;
        const auto it = self->m_waiting.find(id);
        // No entry means that received() has already resumed this request.
        if (it == self->m_waiting.end())
            co_return;
        const auto waiting = it->second;
        self->m_waiting.erase(it);
        waiting->resume(std::nullopt);
    }(self, message, id, timeout);
    // Leaves the map as the owner of the OneShot, so it is freed with the bridge and not kept
    // alive by this waiting coroutine. No member is touched from here on.
    shot.reset();
    co_return co_await awaitValue(future, std::optional<PluginMessage>());
}

} // namespace quorvel
