#pragma once

// What dbus-monitor printed of the Notify calls on a private session bus: the tests of the
// desktop notifications read what reached the notification server through it.

#include <QString>
#include <QStringList>

namespace quorvel::test {

// One Notify call as dbus-monitor printed it: the top-level arguments in order.
struct NotifyCall {
    uint replaces = 0;
    QString summary;
    QString body;
    QStringList actions;
    QString desktopEntry;
};

// dbus-monitor prints a string argument as `string "…"`, with newlines inside it kept.
inline QList<NotifyCall> parseMonitor(const QString &text)
{
    QList<NotifyCall> calls;
    const QStringList blocks = text.split(QStringLiteral("method call "));
    for (const QString &block : blocks) {
        if (!block.contains(QStringLiteral("member=Notify")))
            continue;
        QStringList lines = block.split(u'\n');
        lines.removeFirst();
        QStringList strings;
        NotifyCall call;
        bool inString = false, inHints = false;
        QString current;
        for (const QString &line : lines) {
            if (inString) {
                current += u'\n' + line;
                if (line.endsWith(u'"')) {
                    inString = false;
                    strings << current.chopped(1);
                }
                continue;
            }
            const QString trimmed = line.trimmed();
            if (line.startsWith(QStringLiteral("   uint32 ")))
                call.replaces = trimmed.mid(7).toUInt();
            if (trimmed.startsWith(QStringLiteral("string \"desktop-entry\"")))
                inHints = true;
            const int quote = line.indexOf(QStringLiteral("string \""));
            if (quote < 0)
                continue;
            const QString value = line.mid(quote + 8);
            if (inHints && line.contains(QStringLiteral("variant"))) {
                call.desktopEntry = value.chopped(1);
                inHints = false;
            } else if (line.startsWith(QStringLiteral("   string "))) {
                if (value.endsWith(u'"') && value.size() >= 1)
                    strings << value.chopped(1);
                else {
                    inString = true;
                    current = value;
                }
            } else if (line.startsWith(QStringLiteral("      string ")) && call.actions.size() < 2 && strings.size() >= 4) {
                call.actions << value.chopped(1);
            }
        }
        // Application name, icon, summary, body; the replaced id is no string.
        if (strings.size() >= 4) {
            call.summary = strings[2];
            call.body = strings[3];
            calls << call;
        }
    }
    return calls;
}

} // namespace quorvel::test
