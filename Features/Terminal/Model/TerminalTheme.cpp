/*
 * Holds the fixed colour tables and computes the palette entries above them. Each theme is built
 * on first use and lives until the program ends, so the references handed out stay valid and can
 * be shared.
 */
#include "Features/Terminal/Model/TerminalTheme.h"

namespace quorvel {

const TerminalTheme &TerminalTheme::dark()
{
    // Filled by position, so the values must keep the order in which the struct declares its
    // fields. The sixteen colours are indexed by ANSI number, the bright ones from 8 on.
    static const TerminalTheme t {false, 0x111316, 0xE4E1DA, QColor(0x8A9099), QColor(0x6F757D), QColor(0x94BEFF),
                                  {0x2C3138, 0xEF6F6C, 0x7FD19B, 0xF0B341, 0x6FA6F7, 0xA493F0, 0x3DBFA8, 0xC9C6BF,
                                   0x626973, 0xFF928F, 0xA3E3B7, 0xFFCF6E, 0x94BEFF, 0xC2B6FF, 0x71DCC6, 0xF7F5F0},
                                  0xF0B341, 0x243750};
    return t;
}

const TerminalTheme &TerminalTheme::light()
{
    static const TerminalTheme t {true, 0xFAF8F4, 0x16181B, QColor(0x6A7077), QColor(0x8A9099), QColor(0x2A6BD5),
                                  {0x16181B, 0xC3363D, 0x28794C, 0x8F620E, 0x2867CE, 0x8E44AD, 0x1A776F, 0x4A5058,
                                   0x666C73, 0xD0232A, 0x237A47, 0x8E6307, 0x0D61EC, 0x9348C1, 0x1B776F, 0x0F1113},
                                  0xD97757, 0xD9E1EF};
    return t;
}

const TerminalTheme &TerminalTheme::agentDark()
{
    // The agent themes set neither cursor nor selection colour, so whoever draws them must choose
    // a fallback.
    static const TerminalTheme t {false, 0x0A0C0E, 0xE8E6E1, QColor(0x8A9099), QColor(0x6F757D), QColor(0x7FB5FF),
                                  {0x3A3F46, 0xE5676B, 0x6BCB8B, 0xF0B341, 0x5B9CF6, 0xC792EA, 0x3DBFA8, 0xD4D2CD,
                                   0x8A9099, 0xFF8A8D, 0x8FE0A8, 0xFFD27A, 0x7FB5FF, 0xDDB3FF, 0x6FE0CB, 0xF5F3EE},
                                  std::nullopt, std::nullopt};
    return t;
}

const TerminalTheme &TerminalTheme::agentLight()
{
    static const TerminalTheme t {true, 0xFFFFFF, 0x16181B, QColor(0x6A7077), QColor(0x8A9099), QColor(0x2A6BD5),
                                  {0x16181B, 0xC7383F, 0x2A7E4F, 0x94660F, 0x2A6BD5, 0x8E44AD, 0x1B7C74, 0x4A5058,
                                   0x6A7077, 0xD7252C, 0x247E49, 0x936708, 0x0E65F4, 0x994BC8, 0x1C7C74, 0x0F1113},
                                  std::nullopt, std::nullopt};
    return t;
}

quint32 TerminalTheme::paletteHex(int index)
{
    // The grey ramp: 232 gives 0x080808, and 255 gives 0xEEEEEE.
    if (index >= 232) {
        const quint32 v = quint32(8 + 10 * (index - 232));
        return v << 16 | v << 8 | v;
    }
    // The rest is a cube of six levels per channel: 0, 95, 135, 175, 215, 255. Index 196 gives i =
    // 180, so levels 5, 0, 0 and 0xFF0000. Indexes below 16 must be handled by the caller.
    const int i = index - 16;
    auto level = [](int k) { return quint32(k == 0 ? 0 : 55 + 40 * k); };
    return level(i / 36) << 16 | level((i / 6) % 6) << 8 | level(i % 6);
}

} // namespace quorvel
