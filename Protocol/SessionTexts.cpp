/*
 * Turns paths, moments and session states into the short texts that views show. The path functions
 * come in pairs: the overload without a home folder asks Qt for it and passes it on. The session
 * members build on one another: needsAnswer() and stoppedPartway() split the waiting status by
 * waitingFor, hasBackgroundWork() narrows the working status, and the status texts test these
 * special cases before they fall back to the plain status.
 */
#include "Protocol/SessionTexts.h"

#include "Protocol/Session.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvel {

QString upperFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A character beyond the 16-bit range takes two UTF-16 units, so a leading surrogate pair is
    // upper-cased as a whole. The result can be longer than the input: "ß" becomes "SS".
    const qsizetype first = (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

QString shortPath(const QString &path)
{
    return shortPath(path, QDir::homePath());
}

QString shortPath(const QString &path, const QString &homeFolder)
{
    // Plain text comparison, as the views have always shown it: no separator check.
    if (!homeFolder.isEmpty() && path.startsWith(homeFolder))
        return u'~' + path.mid(homeFolder.size());
    // Reached when the given home is empty or does not match. The pattern takes exactly one folder
    // name, so "/home/ann/src" becomes "~/src" and "/home/" stays as it is.
    static const QRegularExpression otherHome(QStringLiteral("^/(?:Users|home)/[^/]+"));
    const QRegularExpressionMatch m = otherHome.match(path);
    if (m.hasMatch())
        return u'~' + path.mid(m.capturedEnd());
    return path;
}

QString homeShortened(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added separator keeps siblings apart: with home "/home/ann", "/home/ann/src" becomes
    // "~/src" while "/home/anna" stays whole.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString homeShortened(const QString &path)
{
    return homeShortened(path, QDir::homePath());
}

QString age(const QDateTime &at, const QDateTime &now)
{
    double t = double(at.msecsTo(now)) / 1000.0;
    // An invalid moment on either side counts as age zero, so it reads "now" instead of some
    // arbitrary number of days.
    if (!at.isValid() || !now.isValid() || !(t > 0))
        t = 0;
    const qint64 n = qint64(std::floor(t));
    if (n < 5)
        return QStringLiteral("now");
    if (n < 60)
        return QString::number(n) + u's';
    // Units are cut, not rounded: 119 s reads "1m" and 7199 s reads "1h".
    if (n < 3600)
        return QString::number(n / 60) + u'm';
    if (n < 86400)
        return QString::number(n / 3600) + u'h';
    return QString::number(n / 86400) + u'd';
}

double ageShownAgainAt(double seconds)
{
    const double n = seconds > 0 ? std::floor(seconds) : 0;
    // The step of what the age shows: 5 s under a minute, then the unit it is written in.
    const double step = n < 60 ? 5 : n < 3600 ? 60 : n < 86400 ? 3600 : 86400;
    // The next multiple of the step strictly after n: 7 gives 10, 10 gives 15, 59 gives 60 and
    // 3700 gives 7200. The result is thus greater than the time passed in, even on an exact
    // multiple.
    return (std::floor(n / step) + 1) * step;
}

QString AgentKind::displayName() const
{
    if (rawValue == "claude"_L1)
        return QStringLiteral("Claude");
    if (rawValue == "codex"_L1)
        return QStringLiteral("Codex");
    if (rawValue == "shell"_L1)
        return QStringLiteral("Shell");
    return upperFirst(rawValue);
}

// ---- status of one session -----------------------------------------------------------------

bool Session::hasBackgroundWork() const
{
    // An absent list and an empty one both mean no background work, and a list held in any other
    // status is disregarded.
    return status == SessionStatus::working && background && !background->empty();
}

std::vector<BackgroundTask> Session::backgroundTasks() const
{
    if (status != SessionStatus::working || !background)
        return {};
    return *background;
}

bool Session::needsAnswer() const
{
    return status == SessionStatus::waiting && waitingFor == WaitingFor::answer;
}

bool Session::stoppedPartway() const
{
    return status == SessionStatus::waiting && waitingFor == WaitingFor::stopped;
}

bool Session::needsYou() const
{
    return needsAnswer() || stoppedPartway();
}

std::optional<QString> Session::statusWord() const
{
    if (stoppedPartway())
        return QStringLiteral("Stopped");
    if (hasBackgroundWork())
        return QStringLiteral("Background");
    switch (status) {
    case SessionStatus::working:
        return QStringLiteral("Working");
    case SessionStatus::idle:
        return QStringLiteral("Idle");
    case SessionStatus::gone:
        return QStringLiteral("Gone");
    case SessionStatus::waiting:
        break;
    }
    // Left for a waiting session that was not stopped: it has no word here, and the caller must
    // handle that.
    return std::nullopt;
}

QString Session::statusLabel(bool isMac) const
{
    if (stoppedPartway() || hasBackgroundWork()) {
        if (auto text = longStatus(isMac))
            return *text;
    }
    switch (status) {
    case SessionStatus::waiting:
        return QStringLiteral("Waiting for you");
    case SessionStatus::working:
        return QStringLiteral("Working");
    case SessionStatus::idle:
        return QStringLiteral("Idle");
    case SessionStatus::gone:
        return QStringLiteral("Gone");
    }
    return {};
}

std::optional<QString> Session::longStatus(bool isMac) const
{
    // Has to come before the switch, which would answer "Working" for the same session. The check
    // also ensures that background is set before it is dereferenced.
    if (hasBackgroundWork())
        return backgroundSummary(qint64(background->size()));
    switch (status) {
    case SessionStatus::idle:
        return QStringLiteral("Idle");
    case SessionStatus::gone:
        return QStringLiteral("Gone");
    case SessionStatus::working:
        return QStringLiteral("Working");
    case SessionStatus::waiting:
        break;
    }
    if (stoppedPartway()) {
        // Only sleep is named as a cause, together with the kind of machine; any other reason gets
        // the bare text below.
        if (stoppedBecause == StoppedBecause::sleep)
            return QStringLiteral("Stopped partway \u00B7 ") + (isMac ? "Mac"_L1 : "Computer"_L1) + " slept"_L1;
        return QStringLiteral("Stopped partway");
    }
    return std::nullopt;
}

} // namespace quorvel
