// The typed command-center thread the service keeps with an agent of its own, offered when
// the script or --with puts "talk": 1 in the welcome. A scripted agent answers: the person's
// words are recorded as a "you" entry under the id they came with, the thread turns busy, and
// then comes a "sent" entry when the words name a session by its title and an "it" answer,
// after which the thread is no longer busy. Refusals on request: /test/refuse with the
// "talk.say" type (TalkTools.cpp); /test/talk-fail makes the next request end in a "failed" entry.

#include "StandinService.h"

#include "Protocol/WireCoding.h"

#include <QDate>
#include <QJsonArray>
#include <QTimer>
#include <QUuid>

namespace quorvel::standin {

namespace {

QJsonObject entryOf(const QString &id, const QString &kind, const QString &text)
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("at"), wire::formatDate(QDateTime::currentDateTimeUtc())},
                        {QStringLiteral("kind"), kind}, {QStringLiteral("text"), text}};
}

} // namespace

QJsonObject StandinService::talkThread() const
{
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("talk.thread")},
                        {QStringLiteral("date"), QDate::currentDate().toString(Qt::ISODate)},
                        {QStringLiteral("entries"), m_talkEntries}, {QStringLiteral("busy"), m_talkBusy},
                        {QStringLiteral("agent"), m_talkAgent}};
}

void StandinService::addTalkEntry(const QJsonObject &entry)
{
    m_talkEntries.append(entry);
    broadcast(QJsonObject {{QStringLiteral("type"), QStringLiteral("talk.entry")}, {QStringLiteral("entry"), entry}});
}

void StandinService::setTalkBusy(bool busy)
{
    m_talkBusy = busy;
    broadcast(QJsonObject {{QStringLiteral("type"), QStringLiteral("talk.busy")}, {QStringLiteral("busy"), busy}});
}

void StandinService::answerTalk(const QString &words)
{
    const QString lower = words.toLower();
    for (const QJsonValue &v : sessionList()) {
        const QJsonObject session = v.toObject();
        const QString title = session.value(QLatin1String("title")).toString(session.value(QLatin1String("name")).toString());
        if (title.isEmpty() || !lower.contains(title.toLower()))
            continue;
        const QString id = session.value(QLatin1String("id")).toString();
        QJsonObject sent = entryOf(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("sent"), words);
        sent.insert(QLatin1String("session"), id);
        sent.insert(QLatin1String("title"), title);
        addTalkEntry(sent);
        addTalkEntry(entryOf(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("it"),
                             QStringLiteral("I sent that to **%1**.").arg(title)));
        return;
    }
    addTalkEntry(entryOf(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("it"),
                         QStringLiteral("There are %1 sessions. Name one and I will pass your words on.").arg(sessionList().size())));
}

bool StandinService::handleTalkThread(Client &client, const QString &type, const QJsonObject &frame)
{
    if (type == QLatin1String("talk.thread")) {
        send(client, talkThread());
        return true;
    }
    if (type == QLatin1String("talk.agent")) {
        const QString agent = frame.value(QLatin1String("agent")).toString();
        if (agent.isEmpty()) {
            sendError(client, "bad_request", QStringLiteral("Choose an agent."), type);
            return true;
        }
        m_talkAgent = agent;
        broadcast(talkThread());
        return true;
    }
    if (type != QLatin1String("talk.say"))
        return false;
    const QString id = frame.value(QLatin1String("id")).toString();
    const QString text = frame.value(QLatin1String("text")).toString().trimmed();
    if (id.isEmpty() || text.isEmpty()) {
        sendError(client, "bad_request", QStringLiteral("There was nothing to send."), type, id);
        return true;
    }
    for (const QJsonValue &v : std::as_const(m_talkEntries))
        if (v.toObject().value(QLatin1String("id")).toString() == id) {
            // Already recorded: the entry again, nothing new.
            send(client, QJsonObject {{QStringLiteral("type"), QStringLiteral("talk.entry")}, {QStringLiteral("entry"), v.toObject()}});
            return true;
        }
    addTalkEntry(entryOf(id, QStringLiteral("you"), text));
    setTalkBusy(true);
    QTimer::singleShot(m_talkAnswerDelay, this, [this, text, failure = std::exchange(m_talkFailure, std::nullopt)] {
        if (failure)
            addTalkEntry(entryOf(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("failed"), *failure));
        else
            answerTalk(text);
        setTalkBusy(false);
    });
    return true;
}

} // namespace quorvel::standin
