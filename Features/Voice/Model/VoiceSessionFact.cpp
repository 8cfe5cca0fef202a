/*
 * Describes sessions to the voice model as JSON and turns the handles it answers with back into
 * session keys. Writing a fact also creates the session's handle if it has none yet, so the
 * VoiceHandles passed in changes. The same object has to serve the later lookups, because the
 * handle a session gets depends on those given out before it.
 */
#include "Features/Voice/Model/VoiceSessionFact.h"

#include "Protocol/WireCoding.h"

#include <cmath>

namespace quorvel {

// Session "qv-7f3a" becomes "7f3a"; a session of the same id on another computer has a different
// key and becomes "7f3a-2".
QString VoiceHandles::handle(const VoiceSessionFact &fact)
{
    const QString k = fact.key();
    if (const auto it = byKey.find(k); it != byKey.end())
        return it->second;
    const QString base = fact.session.id.startsWith(QLatin1String("qv-")) ? fact.session.id.mid(3) : fact.session.id;
    QString candidate = base;
    for (qint64 n = 2; keys.count(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    // Both maps are written together and must stay inverse to each other: one keeps a session's
    // handle stable, the other detects clashes and serves key().
    byKey[k] = candidate;
    keys[candidate] = k;
    return candidate;
}

namespace {

// White space other than line breaks.
bool isBlank(QChar c)
{
    return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x0B) && c != QChar(0x0C)
        && c != QChar(0x85) && c != QChar(0x2028) && c != QChar(0x2029);
}

} // namespace

std::optional<QString> VoiceHandles::key(const QString &handle) const
{
    qsizetype from = 0;
    qsizetype to = handle.size();
    while (from < to && isBlank(handle.at(from)))
        ++from;
    while (to > from && isBlank(handle.at(to - 1)))
        --to;
    // Handles keep the case of their id when made, so one with capitals is found only by the
    // second lookup, which needs the exact text.
    const QString wanted = handle.mid(from, to - from).toLower();
    if (const auto it = keys.find(wanted); it != keys.end())
        return it->second;
    if (const auto it = keys.find(handle); it != keys.end())
        return it->second;
    return std::nullopt;
}

// "/work/app//" gives "app", "/" stays itself, and a path without a slash comes back whole.
QString voiceFolderName(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return p;
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString voiceStatusWord(SessionStatus status)
{
    return wire::rawValue(status);
}

QString voiceWaitingWord(WaitingFor waitingFor)
{
    return wire::rawValue(waitingFor);
}

qint64 voiceSecondsSince(const QDateTime &from, const QDateTime &now)
{
    // Dividing as double keeps the half second for rounding: 2500 ms gives 3.
    const double seconds = double(from.msecsTo(now)) / 1000.0;
    return seconds <= 0 ? 0 : qint64(std::round(seconds));
}

VoiceJSON voiceFactJson(const VoiceSessionFact &fact, VoiceHandles &handles, const QDateTime &now)
{
    const Session &s = fact.session;
    VoiceJSON::Object o {
        {QStringLiteral("handle"), handles.handle(fact)},
        {QStringLiteral("title"), fact.title()},
        {QStringLiteral("computer"), fact.computer},
        {QStringLiteral("folder"), voiceFolderName(s.cwd)},
        {QStringLiteral("agent"), fact.agent},
        {QStringLiteral("status"), voiceStatusWord(s.status)},
        {QStringLiteral("status_for_seconds"), voiceSecondsSince(s.statusSince, now)},
    };
    // Sent only while the status fits, so a value left from an earlier state is not told. Optional
    // members are left out rather than sent as null.
    if (s.status == SessionStatus::waiting && s.waitingFor)
        o[QStringLiteral("waiting_for")] = voiceWaitingWord(*s.waitingFor);
    if (s.status == SessionStatus::working && s.background && !s.background->empty())
        o[QStringLiteral("background_tasks")] = qint64(s.background->size());
    if (s.summary)
        o[QStringLiteral("summary")] = *s.summary;
    if (fact.asking)
        o[QStringLiteral("asking")] = *fact.asking;
    return VoiceJSON(std::move(o));
}

// Handles are made in list order, so on a clash the earlier session gets the plain one.
VoiceJSON voiceFactList(const std::vector<VoiceSessionFact> &facts, VoiceHandles &handles, const QDateTime &now)
{
    VoiceJSON::Array list;
    list.reserve(facts.size());
    for (const VoiceSessionFact &f : facts)
        list.push_back(voiceFactJson(f, handles, now));
    return VoiceJSON(std::move(list));
}

} // namespace quorvel
