/*
 * Turns one status answer into the single row to show, and orders version texts for it. An install
 * in progress is looked at first, then a newer release already on disk, then one on offer; the
 * first case that fits wins. Nothing is kept between calls.
 */
#include "Features/Onboarding/Model/CLIUpdate.h"

#include <QStringList>

#include <vector>

namespace quorvel {

namespace {

// Reads only the leading run of digits and dots: "v1.10.2-beta3" gives 1, 10, 2, and a text
// without such a run gives an empty list.
std::vector<qint64> numbers(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'v')
        ++i;
    qsizetype end = i;
    while (end < text.size() && (text[end].isDigit() || text[end] == u'.'))
        ++end;
    std::vector<qint64> out;
    for (const QString &piece : text.mid(i, end - i).split(u'.', Qt::SkipEmptyParts)) {
        bool ascii = true;
        for (QChar c : piece)
            ascii = ascii && c >= u'0' && c <= u'9';
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        if (ascii && ok)
            out.push_back(n);
    }
    return out;
}

} // namespace

bool compareVersions(const QString &a, const QString &b)
{
    const auto x = numbers(a), y = numbers(b);
    // The shorter list counts as padded with zeros, so 1.2 equals 1.2.0, and 1.10 is newer than
    // 1.9.
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p > q;
    }
    return false;
}

namespace CLIUpdate {

Row row(const Status &status)
{
    if (!status.update)
        return Row::none();
    const Status::Update &u = *status.update;
    const QString have = u.installed.value_or(status.version);
    const QString &running = status.version;
    if (u.install) {
        const QString &state = u.install->state;
        if (state == QLatin1String("installing"))
            return Row::installing(u.install->version);
        if (state == QLatin1String("needsAdmin"))
            return Row::needsAdmin(u.install->version, u.install->command.value_or(QStringLiteral("sudo npm install -g @tarnwickley/cli@latest")));
        // A failure shows only while nothing newer is on disk. Running 1.4.0 with 1.5.0 installed
        // falls through to ready, since a restart is then enough.
        if (state == QLatin1String("failed") && !compareVersions(have, running))
            return Row::failed(u.install->version, u.install->error.value_or(QStringLiteral("it did not work")), u.install->retryAt.has_value());
        if (state == QLatin1String("pinned"))
            return Row::none();
    }
    if (compareVersions(have, running))
        return Row::ready(have, u.restarts);
    if (!u.latest)
        return Row::none();
    if (compareVersions(*u.latest, have)) {
        if (!u.method)
            return Row::available(*u.latest, have, QStringLiteral("Homebrew"), false);
        if (*u.method == QLatin1String("source"))
            return Row::none();
        if (*u.method == QLatin1String("npm"))
            return Row::available(*u.latest, have, QStringLiteral("npm"), true);
        return Row::available(*u.latest, have, QStringLiteral("Homebrew"), true);
    }
    return Row::none();
}

} // namespace CLIUpdate

} // namespace quorvel
