#pragma once

// The colours of every terminal the application draws: a dark and a light theme for shell
// terminals and for agent terminals, and the xterm palette above the sixteen colours.

#include <QColor>
#include <QRgb>

#include <array>
#include <optional>

namespace quorvel {

struct TerminalTheme {
    bool isLight = false;
    quint32 backgroundHex = 0;
    quint32 textHex = 0;
    QColor muted;
    QColor faint;
    QColor promptBlue;
    std::array<quint32, 16> ansiHex {};
    std::optional<quint32> cursorHex;
    std::optional<quint32> selectionHex;

    bool operator==(const TerminalTheme &) const = default;

    static const TerminalTheme &dark();
    static const TerminalTheme &light();
    static const TerminalTheme &agentDark();
    static const TerminalTheme &agentLight();
    // Shell terminals or agent terminals, by the colour scheme.
    static const TerminalTheme &forShell(bool light) { return light ? TerminalTheme::light() : dark(); }
    static const TerminalTheme &forAgent(bool light) { return light ? agentLight() : agentDark(); }

    // The xterm colour of palette index 16 to 255.
    static quint32 paletteHex(int index);
    // An opaque colour of a 0xRRGGBB value.
    static QColor color(quint32 hex) { return QColor::fromRgb(QRgb(0xFF000000u | hex)); }
};

} // namespace quorvel
