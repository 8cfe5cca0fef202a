#include "ColourCopyScan.h"
#include "ScanKit.h"

#include "tests/support/SourceText.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace colourcopy {

namespace {

using quorvel::test::codeOnly;

// The view kit's own colour code: the one place that resolves a palette colour into a widget.
const char *const kKit[] = {"UI/Palette.h", "UI/Palette.cpp", "UI/ThemedPalette.h", "UI/ThemedPalette.cpp", "UI/Appearance.h", "UI/Appearance.cpp"};

// A place that may copy a colour's value, and why it is safe there: one finding of the rule in
// the file, on the line whose code (comments and literals blanked) holds `code`.
using scankit::Allowed;
using scankit::blockEnd;
using scankit::closing;
using scankit::lineAt;
using scankit::lineOf;
using scankit::topLevelSplit;

// The terminal's colours are its theme's (the person's choice, light or dark as the appearance
// is), not the palette's: its refresh gives them again at every switch and change of theme.
#define TERMINAL_THEME "the terminal's theme, given again by its refresh at every switch and change of theme"

const Allowed kAllowed[] = {
    {"App/CanvasPane.cpp", "kept", "m_page->setBackgroundColor(",
     "a web page takes a plain colour for what shows before its document paints; the pane gives it again at each switch with the page's scheme"},
    {"Features/Terminal/Views/LiveTerminalHost.cpp", "palette", "colours.setColor(QPalette::Window, TerminalTheme::color(t.backgroundHex))", TERMINAL_THEME},
    {"Features/Terminal/Views/LiveTerminalHost.cpp", "palette", "colours.setColor(QPalette::WindowText, t.faint)", TERMINAL_THEME},
    {"Features/Terminal/Views/LiveTerminalHost.cpp", "palette", "bar.setColor(QPalette::Window, TerminalTheme::color(t.backgroundHex).darker(", TERMINAL_THEME},
    {"Features/Terminal/Views/LiveTerminalHost.cpp", "palette", "bar.setColor(QPalette::WindowText, TerminalTheme::color(t.textHex))", TERMINAL_THEME},
    {"Features/Terminal/Views/PaneTerminal.cpp", "palette", "colours.setColor(QPalette::Base, back)", TERMINAL_THEME},
    {"Features/Terminal/Views/PaneTerminal.cpp", "palette", "colours.setColor(QPalette::Window, back)", TERMINAL_THEME},
    {"Features/Terminal/Views/PaneTerminal.cpp", "palette", "colours.setColor(QPalette::Text, TerminalTheme::color(m_theme->textHex))", TERMINAL_THEME},
    {"Features/Terminal/Views/PaneTerminal.cpp", "palette", "colours.setColor(QPalette::Button, m_theme->isLight ?", TERMINAL_THEME},
    {"Features/Terminal/Views/PaneTerminal.cpp", "palette", "colours.setColor(QPalette::Window, TerminalTheme::color(t.backgroundHex))", TERMINAL_THEME},
    {"Features/Terminal/Views/PaneTerminal.cpp", "palette", "colours.setColor(QPalette::WindowText, t.faint)", TERMINAL_THEME},
};

// `text` with the body of every lambda in it blanked.
QString withoutLambdas(QString text)
{
    static const QRegularExpression head(QStringLiteral("\\[[^\\[\\]]*\\]\\s*(?:\\([^()]*\\))?\\s*(?:mutable\\s*)?(?:->\\s*[\\w:<>]+\\s*)?\\{"));
    for (auto m = head.match(text); m.hasMatch(); m = head.match(text, m.capturedEnd())) {
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype end = closing(text, open);
        const qsizetype last = end < 0 ? text.size() : end;
        for (qsizetype i = open; i < last; ++i)
            if (text[i] != u'\n')
                text[i] = u' ';
    }
    return text;
}

// A themed colour resolved to a plain value here, for the appearance in force: what a switch
// leaves behind. (The status colours and black and white are the same in both appearances.)
const QRegularExpression &valueRead()
{
    static const QString adaptive = QStringLiteral("\\b(?:Palette|P)::(?!(?:gold|blue|green|teal|orange|red|white|nearBlack|black)\\b)\\w+");
    static const QRegularExpression r(QStringLiteral("\\.\\s*current\\s*\\(\\s*\\)|\\.\\s*resolve\\s*\\(|") + adaptive
                                      + QStringLiteral("\\s*\\.\\s*opacity\\s*\\(|\\bQColor\\s*[({]\\s*(?:\\w+::)*") + adaptive);
    return r;
}

// Any palette colour's value, the fixed ones' too: where a colour is given by role or written
// into a style sheet, only the kit gives it.
const QRegularExpression &anyValue()
{
    static const QRegularExpression r(QStringLiteral("\\.\\s*(?:current|color)\\s*\\(\\s*\\)|\\.\\s*resolve\\s*\\(|\\.\\s*opacity\\s*\\("));
    return r;
}

// A palette colour named at all: where only a plain colour can go, it is turned into its value.
const QRegularExpression &named()
{
    static const QRegularExpression r(QStringLiteral("\\b(?:Palette|P|ComputerInkColors)::\\w+"));
    return r;
}

// A local that holds a colour's value (or text made with one), from where it is declared to the
// end of its block.
struct Tainted {
    QString name;
    qsizetype from;
    qsizetype to;
    bool colour; // a QColor itself (or a value of a kind not written), so a setter that keeps it keeps the value
    bool adaptive; // of a colour that changes with the appearance
};

std::vector<Tainted> taintedLocals(const QString &code)
{
    std::vector<Tainted> out;
    static const QRegularExpression declared(QStringLiteral(
        "(?<![\\w:])(?:const\\s+)?(QColor|QString|QBrush|QPen|auto)\\s*&?\\s+(\\w+)\\s*=(?!=)"));
    for (auto it = declared.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const qsizetype end = code.indexOf(u';', m.capturedEnd());
        if (end < 0)
            continue;
        const QString init = withoutLambdas(code.mid(m.capturedEnd(), end - m.capturedEnd()));
        const bool adaptive = valueRead().match(init).hasMatch();
        const bool colour = m.captured(1) == QLatin1String("QColor");
        if (adaptive || anyValue().match(init).hasMatch() || (colour && named().match(init).hasMatch()))
            out.push_back({m.captured(2), end, blockEnd(code, m.capturedStart()), colour || m.captured(1) == QLatin1String("auto"), adaptive});
    }
    return out;
}

bool usesTainted(const QString &arguments, qsizetype at, const std::vector<Tainted> &tainted, bool colourOnly)
{
    for (const Tainted &t : tainted) {
        if (at < t.from || at > t.to || (colourOnly && !(t.colour && t.adaptive)))
            continue;
        if (QRegularExpression(QStringLiteral("(?<![\\w.>])") + QRegularExpression::escape(t.name) + QStringLiteral("\\b(?!\\s*\\()"))
                .match(arguments)
                .hasMatch())
            return true;
    }
    return false;
}

QStringList scan(const QString &relative, const QString &text, std::set<size_t> *usedInTree)
{
    const QString code = codeOnly(text);
    QStringList found;
    scankit::Allowances allowances(kAllowed, std::size(kAllowed), relative, usedInTree);
    auto report = [&](const QString &rule, qsizetype at, const QString &what) {
        if (!allowances.excuse(rule, lineAt(code, at)))
            found << relative + u':' + QString::number(lineOf(code, at)) + QStringLiteral(": ") + what;
    };
    const std::vector<Tainted> tainted = taintedLocals(code);
    // What a call is given, less the bodies of functions given to it (they resolve when called).
    const auto argumentsAt = [&](qsizetype open) {
        const qsizetype end = closing(code, open);
        return end < 0 ? QString() : withoutLambdas(code.mid(open + 1, end - open - 2));
    };
    // Where only a plain colour can go, a palette colour named at all is copied.
    const auto copiesAny = [&](const QString &arguments, qsizetype at) {
        return anyValue().match(arguments).hasMatch() || named().match(arguments).hasMatch() || usesTainted(arguments, at, tainted, false);
    };
    // Where a setter may take a themed colour, only its value read is a copy.
    const auto copiesValue = [&](const QString &arguments, qsizetype at) {
        return valueRead().match(arguments).hasMatch() || usesTainted(arguments, at, tainted, true);
    };

    static const QRegularExpression styleSheet(QStringLiteral("(?<![\\w])setStyleSheet\\s*\\("));
    for (auto it = styleSheet.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        static const QRegularExpression asText(QStringLiteral("\\.\\s*name\\s*\\(|\\bcolorCss\\s*\\("));
        const QString arguments = argumentsAt(m.capturedEnd() - 1);
        if (copiesAny(arguments, m.capturedStart()) || asText.match(arguments).hasMatch())
            report(QStringLiteral("style-sheet"), m.capturedStart(), QStringLiteral("a themed colour's value copied into a style sheet"));
    }
    static const QRegularExpression palette(QStringLiteral("(?<![\\w])setPalette\\s*\\("));
    for (auto it = palette.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (copiesAny(argumentsAt(m.capturedEnd() - 1), m.capturedStart()))
            report(QStringLiteral("palette"), m.capturedStart(), QStringLiteral("a themed colour's value copied into a palette"));
    }
    // A palette's colour by role is the kit's to give (ui::setThemedColor): here only a colour
    // that is the same in every appearance, written as such.
    static const QRegularExpression paletteColour(QStringLiteral("(?:\\.|->)\\s*set(?:Color|Brush)\\s*\\(\\s*QPalette::"));
    static const QRegularExpression constant(QStringLiteral("^(?:Qt::\\w+|QColor\\s*\\(\\s*[\\d\\s,.]*\\)|QColor\\s*\\{\\s*[\\d\\s,.]*\\})$"));
    // And a colour set on a palette kept in a local, by whatever role.
    static const QRegularExpression paletteLocal(QStringLiteral("\\bQPalette\\s*&?\\s+(\\w+)\\s*[=;({]"));
    std::map<int, qsizetype> sinks; // one call a line, by either way of finding it
    for (auto it = paletteColour.globalMatch(code); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        sinks.emplace(lineOf(code, at), at);
    }
    for (auto it = paletteLocal.globalMatch(code); it.hasNext();) {
        const auto local = it.next();
        const QRegularExpression set(QStringLiteral("(?<![\\w.>])") + local.captured(1) + QStringLiteral("\\s*\\.\\s*set(?:Color|Brush)\\s*\\("));
        const qsizetype end = blockEnd(code, local.capturedStart());
        for (auto s = set.globalMatch(code, local.capturedEnd()); s.hasNext();) {
            const auto m = s.next();
            if (m.capturedStart() > end)
                break;
            sinks.emplace(lineOf(code, m.capturedStart()), m.capturedStart());
        }
    }
    for (const auto &[line, at] : sinks) {
        const qsizetype open = code.indexOf(u'(', at);
        const QStringList arguments = topLevelSplit(argumentsAt(open), u',');
        if (arguments.size() >= 2 && !constant.match(arguments.last().simplified()).hasMatch())
            report(QStringLiteral("palette"), at, QStringLiteral("a colour put into a palette by role outside the kit"));
    }
    static const QRegularExpression setter(QStringLiteral("(?:\\.|->)\\s*(set\\w*(?:Color|Colour|Tint|Ink))\\s*\\((?!\\s*QPalette::)"));
    for (auto it = setter.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (copiesValue(argumentsAt(m.capturedEnd() - 1), m.capturedStart()))
            report(QStringLiteral("kept"), m.capturedStart(), QStringLiteral("a themed colour's value kept by %1").arg(m.captured(1)));
    }
    // The kit given a value rather than the colour: it has nothing to follow at a switch.
    static const QRegularExpression kit(QStringLiteral("(?<![\\w.>])(setThemedColors?|setThemedStyleSheet)\\s*\\("));
    for (auto it = kit.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (copiesValue(argumentsAt(m.capturedEnd() - 1), m.capturedStart()))
            report(QStringLiteral("kit"), m.capturedStart(), QStringLiteral("a themed colour's value given to %1, which cannot follow it").arg(m.captured(1)));
    }
    // Members: assigned, or given in a constructor's list.
    static const QRegularExpression assigned(QStringLiteral("(?<![\\w.>])(m_\\w+)\\s*=(?!=)"));
    for (auto it = assigned.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const qsizetype end = code.indexOf(u';', m.capturedEnd());
        if (end > 0 && copiesValue(withoutLambdas(code.mid(m.capturedEnd(), end - m.capturedEnd())), m.capturedStart()))
            report(QStringLiteral("member"), m.capturedStart(), QStringLiteral("a themed colour's value kept in %1").arg(m.captured(1)));
    }
    static const QRegularExpression initialised(QStringLiteral("[:,]\\s*(m_\\w+)\\s*([({])"));
    for (auto it = initialised.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (copiesValue(argumentsAt(m.capturedStart(2)), m.capturedStart(1)))
            report(QStringLiteral("member"), m.capturedStart(1), QStringLiteral("a themed colour's value kept in %1").arg(m.captured(1)));
    }
    // In the order of the file's lines.
    const auto line = [](const QString &finding) { return finding.section(u':', 1, 1).toInt(); };
    std::stable_sort(found.begin(), found.end(), [&](const QString &a, const QString &b) { return line(a) < line(b); });
    return found;
}

} // namespace

QStringList scanFile(const QString &relative, const QString &text)
{
    return scan(relative, text, nullptr);
}

QStringList scanTree(const QString &root)
{
    std::set<size_t> used;
    const auto kit = [](const QString &relative) {
        return std::find_if(std::begin(kKit), std::end(kKit), [&](const char *k) { return relative == QLatin1String(k); }) != std::end(kKit);
    };
    QStringList found = scankit::scanSources(root, [&](const QString &relative, const QString &text) { return scan(relative, text, &used); }, kit);
    found << scankit::unusedAllowances(kAllowed, std::size(kAllowed), used);
    found.sort();
    return found;
}

} // namespace colourcopy
