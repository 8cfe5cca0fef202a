/*
 * Turns a parsed prompt into the chips, labels and detail rows shown for it. chips puts the single
 * parts first and then one chip per element and quote, whose index leads back into the prompt's
 * own lists. The labels and rows work on plain strings and need no prompt.
 */
#include "Features/Composer/Model/SentAttachments.h"


namespace quorvel::SentAttachments {

namespace {

QString lastComponent(const QString &path)
{
    QString p = path;
    // Trailing slashes go first, so "/a/b/" gives "b"; the size test keeps a lone "/" from being
    // emptied.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.section(QLatin1Char('/'), -1);
}

} // namespace

std::vector<Chip> chips(const SentPrompt &p)
{
    std::vector<Chip> out;
    if (p.canvas)
        out.push_back({Chip::Kind::canvas, 0, p.canvasName.value_or(QStringLiteral("Canvas")), 0});
    if (p.annotations)
        out.push_back({Chip::Kind::annotations, 0, QString(), *p.annotations});
    if (p.shareComments)
        out.push_back({Chip::Kind::shareComments, 0, p.shareComments->name, p.shareComments->count});
    for (int i = 0; i < int(p.elements.size()); ++i)
        out.push_back({Chip::Kind::element, i, p.elements[size_t(i)].name, 0});
    for (int i = 0; i < int(p.quotes.size()); ++i)
        out.push_back({Chip::Kind::quote, i, QString(), 0});
    return out;
}

QString imageLabel(const QString &path)
{
    return QStringLiteral("Attached image ") + lastComponent(path);
}

QString fileLabel(const QString &path)
{
    return QStringLiteral("Attached file ") + lastComponent(path);
}

std::vector<DetailRow> elementDetailRows(const QString &block)
{
    std::vector<DetailRow> out;
    for (const QString &line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('<')) || line.startsWith(QLatin1String("screenshot:")))
            continue;
        // Later colons stay in the value: "a: b: c" gives the key "a" and the value "b: c". A line
        // that starts with a colon gives an empty key.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        QString value = line.mid(colon + 1);
        qsizetype a = 0;
        qsizetype b = value.size();
        while (a < b && (value[a] == QLatin1Char(' ') || value[a] == QLatin1Char('\t')))
            ++a;
        while (b > a && (value[b - 1] == QLatin1Char(' ') || value[b - 1] == QLatin1Char('\t')))
            --b;
        out.push_back({line.left(colon), value.mid(a, b - a)});
    }
    return out;
}

} // namespace quorvel::SentAttachments
