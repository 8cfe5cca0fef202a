/*
 * Turns a folder, a conversation title or typed text into a session name, and checks the fields of
 * a new session. Names are compared by the id that sessionIdFor makes from sessionSlug, not by
 * their text, so "My App" and "my-app" clash. Callers pass in the taken ids; nothing here reserves
 * a name, so two calls with the same set give the same answer.
 */
#include "Link/SessionNames.h"

#include "Protocol/Characters.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

QString withSuffix(const QString &base, int n) { return base + u'-' + QString::number(n); }

// The stem of a folder: its last non-empty "/" piece, "home" for none or "~".
QString folderStem(const QString &folder)
{
    // Skipping empty parts lets "/code/app/" give "app", while "/" and blank text give no piece at
    // all.
    const QStringList pieces = folder.trimmed().split(u'/', Qt::SkipEmptyParts);
    const QString stem = pieces.isEmpty() ? QString() : pieces.last();
    return stem.isEmpty() || stem == "~"_L1 ? QStringLiteral("home") : stem;
}

// The name, or the first of name-2, name-3, ... whose id is not taken.
QString freeName(const QString &name, const QSet<QString> &taken)
{
    if (!taken.contains(sessionIdFor(name)))
        return name;
    for (int n = 2;; ++n)
        if (const QString candidate = withSuffix(name, n); !taken.contains(sessionIdFor(candidate)))
            return candidate;
}

} // namespace

QString sessionSlug(const QString &text)
{
    QString out;
    // A gap is only remembered, and written before the next kept character, so no "-" leads and
    // none trails unless the cut leaves one: " My App!" gives "my-app".
    bool gap = false;
    for (const QChar c : text.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (gap && !out.isEmpty())
                out += u'-';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    out.truncate(kSessionNameLimit);
    return out.isEmpty() ? QStringLiteral("session") : out;
}

QString uniqueSessionName(const QString &folder, const QSet<QString> &taken) { return freeName(folderStem(folder), taken); }

QString launcherSessionName(const QString &folder, const QSet<QString> &taken)
{
    const QString stem = folderStem(folder);
    auto cut = [&](qsizetype room) {
        QString piece = firstCharacters(stem, room);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        return piece;
    };
    if (const QString whole = cut(kSessionNameLimit); !taken.contains(sessionIdFor(whole)))
        return whole;
    for (int n = 2;; ++n) {
        // The suffix takes its room from the stem: "-2" leaves 38 characters and "-10" leaves 37.
        // The slug is cut at 40 too, so a suffix beyond that would not change the id.
        const QString suffix = u'-' + QString::number(n);
        if (const QString candidate = cut(kSessionNameLimit - suffix.size()) + suffix; !taken.contains(sessionIdFor(candidate)))
            return candidate;
    }
}

std::optional<QString> newSessionProblem(const QString &name, const QString &folder, const QSet<QString> &taken)
{
    const QString n = name.trimmed();
    const QString f = folder.trimmed();
    if (characterCount(n) > kSessionNameLimit)
        return "Keep the name to "_L1 + QString::number(kSessionNameLimit) + " characters."_L1;
    if (!f.isEmpty() && f != "~"_L1 && !f.startsWith("~/"_L1) && !f.startsWith(u'/'))
        return QStringLiteral("Use a full path, like ~/code/app.");
    // An empty name is not reported as a problem; isNewSessionComplete is what demands both
    // fields.
    if (n.isEmpty())
        return std::nullopt;
    if (taken.contains(sessionIdFor(n)))
        return "A session called "_L1 + n + " is already running."_L1;
    return std::nullopt;
}

bool isNewSessionComplete(const QString &name, const QString &folder)
{
    return !name.trimmed().isEmpty() && !folder.trimmed().isEmpty();
}

QString resumedSessionName(const Conversation &conversation, const QSet<QString> &taken)
{
    // The loop stops at 38, so a base of whole words has at most 37 characters, which leaves room
    // within 40 for suffixes up to "-99".
    constexpr qsizetype kRoom = 38;
    QString base;
    for (const QString &word : whitespaceWords(conversation.title)) {
        const QString candidate = base.isEmpty() ? word : base + u' ' + word;
        if (characterCount(candidate) >= kRoom)
            break;
        base = candidate;
    }
    // Reached when the first word alone has 38 characters or more, or when the title has no word.
    if (base.isEmpty())
        base = firstCharacters(conversation.title, kRoom - 1);
    const QString name = sessionSlug(base) == "session"_L1 ? QStringLiteral("resumed") : base;
    return freeName(name, taken);
}

} // namespace quorvel
