#include "Features/Comments/Model/MacComments.h"

#include "Features/Comments/Model/ShareCommentsBlock.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Protocol/Observation.h"

#include <QTimer>
#include <QUuid>

namespace quorvel {

MacComments::MacComments(QObject *parent) : QObject(parent) {}

MacComments *MacComments::demo(ThreadMap threads, std::optional<QString> ownerName, QObject *parent)
{
    auto *client = new MacComments(parent);
    client->m_demo = true;
    client->m_offered = true;
    client->m_threads = std::move(threads);
    client->m_ownerName = std::move(ownerName);
    return client;
}

void MacComments::setOffered(bool offered)
{
    setIfChanged(m_offered, offered, this, &MacComments::isOfferedChanged);
    if (!offered) {
        setIfChanged(m_threads, ThreadMap {}, this, &MacComments::threadsChanged);
        setIfChanged(m_ownerName, std::optional<QString>(), this, &MacComments::ownerNameChanged);
        return;
    }
    if (m_demo || !isConnected())
        return;
    send(ClientFrame::OwnerName {.id = nextId(), .name = std::nullopt});
    for (const QString &token : std::as_const(m_followed))
        send(ClientFrame::CommentsList {.id = nextId(), .token = token});
}

QString MacComments::nextId()
{
    return QStringLiteral("cm_") + QString::number(++m_requests);
}

std::optional<FeatureFailure> MacComments::readiness() const
{
    if (!isConnected())
        return Failure::notConnected(mac());
    if (!m_offered)
        return Failure::needsUpdate(mac());
    return std::nullopt;
}

template <class T>
void MacComments::expire(PendingRequests<T> &table, const QString &id)
{
    QTimer::singleShot(m_timeout, this, [this, &table, id] { table.finish(id, Failure::noAnswer(mac())); });
}

void MacComments::follow(const QString &token)
{
    if (m_followed.contains(token))
        return;
    m_followed.insert(token);
    if (m_demo || !m_offered || !isConnected())
        return;
    send(ClientFrame::CommentsList {.id = nextId(), .token = token});
}

CommentThread *MacComments::findThread(const QString &token, const QString &thread)
{
    const auto it = m_threads.find(token);
    if (it == m_threads.end())
        return nullptr;
    for (auto &t : it->second)
        if (t.id == thread)
            return &t;
    return nullptr;
}

MacComments::Threads MacComments::threadsOf(const QString &token) const
{
    const auto it = m_threads.find(token);
    return it == m_threads.end() ? Threads {} : it->second;
}

CommentAuthor MacComments::owner() const
{
    return CommentAuthor {.id = QStringLiteral("owner"), .name = m_ownerName.value_or(QString()), .owner = true};
}

void MacComments::markSeen(const QString &token, const QString &thread)
{
    CommentThread *t = findThread(token, thread);
    if (!t || t->unread < 1)
        return;
    t->unread = 0;
    emit threadsChanged();
    if (m_demo || !m_offered || !isConnected())
        return;
    send(ClientFrame::CommentSeen {.token = token, .thread = thread});
}

QFuture<FeatureResult<MacComments::Threads>> MacComments::reply(const QString &token, const QString &thread, const QString &text)
{
    if (m_demo) {
        if (CommentThread *t = findThread(token, thread)) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            t->comments.push_back(ThreadComment {
                .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), .author = owner(), .text = text, .at = now});
            t->updated = now;
            t->unread = 0;
            emit threadsChanged();
        }
        return finishedFeatureResult<Threads>(threadsOf(token));
    }
    if (auto failure = readiness())
        return finishedFeatureResult<Threads>(*failure);
    const QString id = nextId();
    auto future = m_pending.add(id);
    send(ClientFrame::CommentReply {.id = id, .token = token, .thread = thread, .text = text});
    expire(m_pending, id);
    return future;
}

QFuture<FeatureResult<MacComments::Threads>> MacComments::resolve(const QString &token, const QString &thread, bool resolved)
{
    if (m_demo) {
        if (CommentThread *t = findThread(token, thread)) {
            t->resolved = resolved;
            t->resolvedBy = resolved ? std::optional<CommentAuthor>(owner()) : std::nullopt;
            t->unread = 0;
            emit threadsChanged();
        }
        return finishedFeatureResult<Threads>(threadsOf(token));
    }
    if (auto failure = readiness())
        return finishedFeatureResult<Threads>(*failure);
    const QString id = nextId();
    auto future = m_pending.add(id);
    send(ClientFrame::CommentResolve {.id = id, .token = token, .thread = thread, .resolved = resolved});
    expire(m_pending, id);
    return future;
}

QFuture<FeatureResult<QString>> MacComments::setOwnerName(const QString &name)
{
    if (m_demo) {
        const QString trimmed = trimmedBlanks(name);
        setIfChanged(m_ownerName, std::optional<QString>(trimmed), this, &MacComments::ownerNameChanged);
        return finishedFeatureResult<QString>(trimmed);
    }
    if (auto failure = readiness())
        return finishedFeatureResult<QString>(*failure);
    const QString id = nextId();
    auto future = m_pendingOwner.add(id);
    send(ClientFrame::OwnerName {.id = id, .name = name});
    expire(m_pendingOwner, id);
    return future;
}

void MacComments::received(const CommentsList &list)
{
    // An answer goes to whoever asked; the threads are kept only for the links followed here.
    if (!m_followed.contains(list.token)) {
        if (list.id)
            m_pending.finish(*list.id, list.threads);
        return;
    }
    m_threads[list.token] = list.threads;
    emit threadsChanged();
    const auto error = m_errors.find(list.token);
    if (list.error) {
        if (error == m_errors.end() || error->second != *list.error) {
            m_errors[list.token] = *list.error;
            emit errorsChanged();
        }
    } else if (error != m_errors.end()) {
        m_errors.erase(error);
        emit errorsChanged();
    }
    if (list.id)
        m_pending.finish(*list.id, list.threads);
}

void MacComments::received(const QString &ownerName, const std::optional<QString> &id)
{
    setIfChanged(m_ownerName, std::optional<QString>(ownerName), this, &MacComments::ownerNameChanged);
    if (id)
        m_pendingOwner.finish(*id, ownerName);
}

bool MacComments::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref)
        return false;
    if (!ref->startsWith(QLatin1StringView("comment")) && *ref != QLatin1StringView("owner.name"))
        return false;
    if (!id)
        return true;
    m_pending.finish(*id, Failure::refused(message));
    m_pendingOwner.finish(*id, Failure::refused(message));
    return true;
}

void MacComments::failAll()
{
    const Failure failure = Failure::notConnected(mac());
    m_pending.failAll(failure);
    m_pendingOwner.failAll(failure);
}

MacComments::ThreadMap MacComments::demoThreads(const QDateTime &now, const QStringList &boards)
{
    const QString first = boards.isEmpty() ? QStringLiteral("R1A \u00B7 Home.html") : boards.at(0);
    const QString second = boards.size() > 1 ? boards.at(1) : first;
    const CommentAuthor ana {.id = QStringLiteral("r-ana"), .name = QStringLiteral("Ana Brooks"), .owner = false};
    const CommentAuthor theo {.id = QStringLiteral("r-theo"), .name = QStringLiteral("Theo Lind"), .owner = false};
    const CommentAuthor owner {.id = QStringLiteral("owner"), .name = QStringLiteral("Robin Vale"), .owner = true};
    const auto board = [](const QString &file, double x, double y, std::optional<CommentElement> element) {
        return CommentAnchor {CommentAnchor::Board {.file = file, .x = x, .y = y, .element = std::move(element)}};
    };

    CommentThread button;
    button.id = QStringLiteral("t-demo-1");
    button.anchor = board(first, 0.62, 0.41,
        CommentElement {.selector = QStringLiteral("#get-started"), .tag = QStringLiteral("button"),
            .label = QStringLiteral("Get started"), .text = QStringLiteral("Get started")});
    button.comments = {
        {QStringLiteral("c-demo-1"), ana, QStringLiteral("Could this button be a touch larger? It gets lost next to the picture."), now.addSecs(-12 * 60)},
        {QStringLiteral("c-demo-2"), owner, QStringLiteral("Good call. I'll try the next size up."), now.addSecs(-8 * 60)},
        {QStringLiteral("c-demo-3"), theo, QStringLiteral("Agreed, and maybe the accent colour for it."), now.addSecs(-3 * 60)},
    };
    button.updated = now.addSecs(-3 * 60);
    button.unread = 1;

    CommentThread paragraph;
    paragraph.id = QStringLiteral("t-demo-2");
    paragraph.anchor = board(second, 0.30, 0.66,
        CommentElement {.selector = QStringLiteral("section.plans p"), .tag = QStringLiteral("p"), .label = std::nullopt,
            .text = QStringLiteral("Every plan includes the phone app.")});
    paragraph.comments = {
        {QStringLiteral("c-demo-4"), ana, QStringLiteral("Does this hold for the free plan too?"), now.addSecs(-3600)},
    };
    paragraph.updated = now.addSecs(-3600);

    CommentThread done;
    done.id = QStringLiteral("t-demo-3");
    done.anchor = board(first, 0.18, 0.12, std::nullopt);
    done.comments = {
        {QStringLiteral("c-demo-5"), theo, QStringLiteral("The logo looks blurry at this size."), now.addSecs(-86400)},
    };
    done.resolved = true;
    done.resolvedBy = owner;
    done.resolvedAt = now.addSecs(-20 * 3600);
    done.updated = now.addSecs(-20 * 3600);

    const QString token = MacPublishing::demoLinks(now).front().token;
    return {{token, {button, paragraph, done}}};
}

// ---- as its link's client -------------------------------------------------------------------

void MacComments::attached(const LinkChannel &channel)
{
    send = channel.send;
    isConnected = channel.isConnected;
    mac = channel.computerName;
}

bool MacComments::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::Comments>()) {
        received(f->list);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::Owner>()) {
        received(f->name, f->id);
        return true;
    }
    return false;
}

void MacComments::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.comments));
}

void MacComments::sessionGone(const QString &sessionId)
{
    // Comments belong to share links, not to a session.
}

void MacComments::connectionLost()
{
    failAll();
}

} // namespace quorvel
