/*
 * Picks the newest matching report out of the given folders and turns it into text that can be
 * shown or sent. The text passes through decoding, then for hang reports the selection of one
 * process, then redaction and the size limit. With no folders, as folders() returns, the search
 * finds nothing.
 */
#include "Features/System/Model/SystemReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace quorvel::SystemReport {

QStringList folders() { return {}; }

std::optional<QString> find(const QDateTime &since, const QString &name, const QStringList &folders)
{
    std::optional<QFileInfo> chosen;
    for (const QString &folder : folders) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            const QString file = entry.fileName();
            if (!file.startsWith(name + u'_') && !file.startsWith(name + u'-'))
                continue;
            if (!file.endsWith(u".hang"_s) && !file.endsWith(u".ips"_s))
                continue;
            const QDateTime modified = entry.lastModified();
            if (!modified.isValid() || modified < since)
                continue;
            // The listing is unsorted, so times are compared here; on a tie the first one found
            // stays.
            if (!chosen || modified > chosen->lastModified())
                chosen = entry;
        }
    }
    // Only the newest report is tried: if it cannot be opened or decoded, no older one takes its
    // place.
    if (!chosen)
        return std::nullopt;
    QFile file(chosen->filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Stateless makes a sequence broken off at the end of the file count as an error too.
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(file.readAll());
    if (decode.hasError())
        return std::nullopt;
    if (chosen->suffix() == u"hang"_s)
        text = processPart(text, name);
    // Redaction comes before the cut, since a home path split by the cut would no longer match.
    return cut(redact(text, QDir::homePath(), qEnvironmentVariable("USER")));
}

QString processPart(const QString &text, const QString &name)
{
    QStringList kept;
    // Lines ahead of the first "Process:" line belong to no process and are kept as the report's
    // head.
    bool keep = true;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u"Process:"_s)) {
            QStringView rest = QStringView(line).mid(8);
            while (rest.startsWith(u' '))
                rest = rest.mid(1);
            // The " [" closes the name: for "App", "App [12]" matches and "App Helper [13]" does
            // not.
            keep = rest.startsWith(QString(name + u" ["_s));
        }
        if (keep)
            kept << line;
    }
    return kept.join(u'\n');
}

QString redact(const QString &text, const QString &home, const QString &user)
{
    QStringList lines = text.split(u'\n');
    lines.removeIf([](const QString &line) { return line.contains(u"crashReporterKey"_s); });
    QString out = lines.join(u'\n');
    // A match counts only where a path element ends: not followed by more of a name.
    const QString end = u"(?![^/\\s\"':;,)\\]>])"_s;
    // Home goes first, so the second pattern is left with paths that home does not cover, as when
    // home is /data/ann and the text has /home/ann.
    if (!home.isEmpty())
        out.replace(QRegularExpression(QRegularExpression::escape(home) + end), u"~"_s);
    if (!user.isEmpty())
        out.replace(QRegularExpression(u"/home/"_s + QRegularExpression::escape(user) + end), u"/home/USER"_s);
    return out;
}

QString cut(const QString &text, qsizetype characters)
{
    if (text.size() <= characters)
        return text; // never more clusters than code units
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    // Cuts on a cluster's end: with a limit of 3, an e with a combining accent followed by "xyz"
    // has boundaries at 2, 3 and 4, so 4 code units stay.
    while (graphemes.toNextBoundary() >= 0)
        if (++seen == characters)
            return text.left(graphemes.position());
    return text;
}

} // namespace quorvel::SystemReport
