/*
 * Turns the state of a voice conversation and its log entries into the sentences and menu rows
 * that a person reads. The functions work on the values they are given and keep nothing between
 * calls, so they can be called in any order. The answer of outLoudSetting fits
 * showsSpokenControls, whose answer in turn fits spokenControlsShown, and an empty optional has a
 * meaning of its own at each step. Fields that an entry leaves out are replaced by neutral
 * wording, so a sparse entry still gives a full sentence.
 */
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"

#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/VoiceConversation.h"

#include <cmath>

namespace quorvel::CommandCenterPageWords {

QString statusLine(const VoicePhase &phase, bool hasKey, const std::optional<QString> &pauseNote, double conversationDollars)
{
    // Cases that break out of the switch end at the cost line below; the others return their own
    // words.
    switch (phase.kind) {
    case VoicePhaseKind::failed:
        if (!phase.message.isEmpty())
            return phase.message;
        // A failure without words reads as at rest.
        [[fallthrough]];
    case VoicePhaseKind::ready:
        return hasKey ? QStringLiteral("Ask what your sessions are doing, or tell one what to do.")
                      : QStringLiteral("Add an API key to start: click the circle.");
    case VoicePhaseKind::paused:
        // A pause without a note falls through to the running cost, like the live phases.
        if (pauseNote)
            return *pauseNote;
        break;
    case VoicePhaseKind::connecting:
    case VoicePhaseKind::listening:
    case VoicePhaseKind::thinking:
    case VoicePhaseKind::speaking:
        break;
    }
    return VoiceConversation::costText(conversationDollars);
}

std::optional<QString> keyHint(bool anyVoiceKey, ComputerWord shown)
{
    if (anyVoiceKey)
        return std::nullopt;
    return QStringLiteral("Want to talk out loud? Add an OpenAI or Gemini key on your ") + shown.word();
}

std::optional<bool> outLoudSetting(const SettingsStore &store)
{
    // An absent setting stays none here; showsSpokenControls is where it turns into true.
    return settings::talkOutLoud.stored(&store);
}

std::optional<bool> showsSpokenControls(bool hasTypedThread, bool anyVoiceKey, std::optional<bool> outLoud)
{
    if (!hasTypedThread)
        return std::nullopt;
    // The key decides first: without one the answer is false whatever the setting says. With a key
    // and no stored setting it is true.
    return anyVoiceKey && outLoud.value_or(true);
}

bool spokenControlsShown(std::optional<bool> showsSpokenControls, bool live)
{
    // None counts as shown. A live conversation overrides a false, so its controls do not vanish
    // when the setting is turned off midway.
    return showsSpokenControls.value_or(true) || live;
}

std::optional<QString> projectWord(const QStringList &pinnedFirst, const QStringList &recentThen)
{
    // The pinned folders are gone through completely before the recent ones, and the first usable
    // path wins.
    for (const QStringList *list : {&pinnedFirst, &recentThen})
        for (const QString &path : *list) {
            if (path == u"~" || path == u"/")
                continue;
            // Skipping empty parts makes "/home/me/web/" give "web" despite the trailing slash. A
            // path of slashes alone, such as "//", has no pieces and is returned as it is.
            const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            return pieces.isEmpty() ? path : pieces.last();
        }
    return std::nullopt;
}

QString matchSuffix(const std::optional<double> &confidence)
{
    // A confidence of 1 or more adds no suffix. 0.875 becomes 87.5 and reads 88%, while 0.996 is
    // still below 1 but rounds to 100%.
    if (!confidence || std::isnan(*confidence) || !(*confidence < 1))
        return {};
    // std::round halves away from zero; a percentage beyond 64 bits has no integer to show.
    const double percent = std::round(*confidence * 100);
    // Converting a double outside the range of qint64 is undefined behaviour, so this must come
    // before the cast. The upper bound is excluded because 2^63 itself does not fit. Negative
    // infinity passes the test above and is stopped here.
    if (!(percent >= -9223372036854775808.0 && percent < 9223372036854775808.0))
        return {};
    return QStringLiteral(" · matched ") + QString::number(qint64(percent)) + QLatin1Char('%');
}

QString receiptHeadline(const VoiceEntry &entry)
{
    const QString title = entry.title.value_or(QStringLiteral("a session"));
    // An entry without a delivery counts as sent.
    switch (entry.delivery.value_or(VoiceEntry::Delivery::sent)) {
    case VoiceEntry::Delivery::sent:
        return QStringLiteral("Sent to ") + title + matchSuffix(entry.confidence);
    case VoiceEntry::Delivery::queued:
        return QStringLiteral("Queued for ") + title + matchSuffix(entry.confidence);
    case VoiceEntry::Delivery::failed:
        break;
    }
    // Only a failed delivery gets here, and its line leaves out the match percentage.
    return QStringLiteral("Not sent to ") + title;
}

QString startedHeadline(const VoiceEntry &entry)
{
    return QStringLiteral("Started ") + entry.title.value_or(QStringLiteral("a session")) + QStringLiteral(" in ")
           + entry.project.value_or(QStringLiteral("a project"));
}

std::optional<QString> firstPromptLine(const VoiceEntry &entry)
{
    // Only a missing prompt gives none; a prompt that is present but empty still gets its line.
    if (!entry.prompt)
        return std::nullopt;
    QString word = QStringLiteral("First prompt sent");
    switch (entry.delivery.value_or(VoiceEntry::Delivery::sent)) {
    case VoiceEntry::Delivery::sent: break;
    case VoiceEntry::Delivery::queued: word = QStringLiteral("First prompt waiting for the agent"); break;
    case VoiceEntry::Delivery::failed: word = QStringLiteral("First prompt not sent"); break;
    }
    return word + QStringLiteral(": ") + *entry.prompt;
}

QString startedFooter(const VoiceEntry &entry, const QString &time)
{
    return entry.creator.value_or(QStringLiteral("Command Center, by voice")) + QStringLiteral(" · ") + time;
}

QString noteLine(const VoiceEntry &entry, const QString &time)
{
    const QString text = entry.kind == VoiceEntry::Kind::askedWhich ? QStringLiteral("Asked which session: ") + entry.text : entry.text;
    return text + QStringLiteral(" · ") + time;
}

double todayDollars(const VoiceTranscript &transcript, const QDateTime &now)
{
    // Days are matched as text, so the key has to come from the same dayKey format that the
    // transcript's days use.
    const QString key = VoiceTranscript::dayKey(now);
    for (const VoiceDay &day : transcript.days)
        if (day.day == key)
            return day.dollars;
    return 0;
}

std::vector<MenuEntry> menuEntries(double today, bool showsCommandCenter, const VoicePhase &phase)
{
    using Kind = MenuEntry::Kind;
    std::vector<MenuEntry> out;
    // The order of the pushes is the order of the entries. Dividers carry an empty text.
    out.push_back({Kind::cost, QStringLiteral("Today ") + VoiceConversation::dollarText(today)});
    out.push_back({Kind::divider, {}});
    out.push_back({Kind::toggleCommandCenter, showsCommandCenter ? QStringLiteral("Close Command Center") : QStringLiteral("Open Command Center")});
    // This entry exists only while a conversation is live, so the ones after it move: settings is
    // at index 4 without it and at 5 with it. Find entries by kind, not by position.
    if (phase.isLive())
        out.push_back({Kind::endConversation, QStringLiteral("End Conversation")});
    out.push_back({Kind::divider, {}});
    out.push_back({Kind::settings, QStringLiteral("Settings…")});
    return out;
}

} // namespace quorvel::CommandCenterPageWords
