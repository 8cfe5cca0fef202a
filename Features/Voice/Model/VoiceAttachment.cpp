/*
 * Words the note that tells the model what the owner attached, and turns the model's request to
 * pause or end listening into checked values.
 */
#include "Features/Voice/Model/VoiceAttachment.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace quorvel {

std::optional<QString> VoiceAttachment::noteForModel(const std::vector<VoiceAttachment> &attachments, qsizetype previousCount)
{
    // An empty list is news only if something was attached before: a previous count of 2 gives the
    // take-back note, 0 gives none.
    if (attachments.empty()) {
        if (previousCount >= 1)
            return QStringLiteral("The owner took back what they had attached on the phone: nothing goes with the next prompt.");
        return std::nullopt;
    }
    const qsizetype images = std::count_if(attachments.begin(), attachments.end(), [](const VoiceAttachment &a) { return a.isImage; });
    // Whatever is not an image counts as a file. Two images and one PDF read "2 images and one
    // file"; a kind with no items is left out.
    const qsizetype files = qsizetype(attachments.size()) - images;
    auto part = [](qsizetype n, const char *noun) {
        return n == 1 ? QStringLiteral("one ") + QLatin1String(noun) : QString::number(n) + QLatin1Char(' ') + QLatin1String(noun) + QLatin1Char('s');
    };
    QStringList parts;
    if (images > 0)
        parts << part(images, "image");
    if (files > 0)
        parts << part(files, "file");
    QStringList names;
    for (const VoiceAttachment &a : attachments)
        names << a.name;
    return QStringLiteral("The owner attached ") + parts.join(QStringLiteral(" and ")) + QStringLiteral(" on the phone (") + names.join(QStringLiteral(", "))
        + QStringLiteral("). It goes with the next prompt you send with send_to_session, to that session, and not with a session you start. "
                         "You cannot see it. When you send, say it went with the prompt.");
}

// An unknown word gives no result instead of falling back to pause, so the caller can refuse it.
std::optional<VoiceListening> VoiceListening::make(const std::optional<QString> &mode, std::optional<qint64> minutes)
{
    const QString word = mode.value_or(QStringLiteral("pause")).toLower();
    VoiceListening out;
    if (word == QLatin1String("pause"))
        out.mode = Mode::pause;
    else if (word == QLatin1String("end"))
        out.mode = Mode::end;
    else
        return std::nullopt;
    // Out-of-range minutes are pulled in, not refused: 0 becomes 1 and 90 becomes 30.
    out.minutes = minutes ? std::clamp<qint64>(*minutes, 1, 30) : 5;
    return out;
}

QString VoiceListening::pauseNote(const QDateTime &closesAt)
{
    // The time is shown in the computer's time zone and in the locale's short form, so the clock
    // style varies.
    return QStringLiteral("Paused by voice · tap to resume · closes at ") + QLocale().toString(closesAt.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace quorvel
