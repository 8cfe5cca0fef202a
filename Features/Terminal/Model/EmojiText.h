#pragma once

// Emoji in the colour emoji face (Debian's fonts-noto-color-emoji). A font's own fallbacks
// would draw many emoji from a text face in one colour (a text face that has the pictograph
// wins), and giving every font the emoji face as a fallback would turn text symbols (check
// marks, arrows, hearts) into colour pictures. So only what shows as an emoji takes the face:
// a pictograph of emoji presentation (two cells wide in a terminal), one asked for in emoji
// style (U+FE0F), a keycap, a flag.

#include <QFont>
#include <QString>

#include <vector>

namespace quorvel::emoji {

inline constexpr const char *family = "Noto Color Emoji";

// Whether a cluster starting with this code point is a wide emoji: a pictograph two cells wide
// or a regional indicator (half of a flag).
bool isWide(char32_t cp);
// Whether this grapheme cluster shows as an emoji.
bool isEmoji(const QString &cluster);

// `like` with the emoji face in front of its own families, at its size.
QFont font(const QFont &like);

struct Run {
    QString text;
    bool emoji = false;
};
// The text cut at grapheme cluster boundaries into runs of emoji and runs of the rest; one run
// for text without emoji.
std::vector<Run> runs(const QString &text);

} // namespace quorvel::emoji
