/*
 * Scans the product sources for two patterns and returns one line of text per match, so an empty
 * list means both rules hold. Each check takes its files from readSources, runs a regular
 * expression over their code and turns the offset of a match into a line number with lineOf.
 * checkToolTable searches twice: first for the definition of a function, then for the kinds named
 * in its body, up to the brace that closingBrace finds.
 */
#include "HouseCheck.h"

#include "CodeCheck.h"

#include <QRegularExpression>

namespace quorvel::architecture {

namespace {

int lineOf(const QString &code, qsizetype at)
{
    return int(code.left(at).count(u'\n')) + 1;
}

// The index just past the brace that closes the one at `open`; the end when it never closes.
qsizetype closingBrace(const QString &code, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == u'{')
            ++depth;
        else if (code[i] == u'}' && --depth == 0)
            return i + 1;
    }
    return code.size();
}

} // namespace

QStringList checkLivePages(const QString &root)
{
    // Leaving out `;`, braces and parentheses keeps a match inside one declaration. The guarded
    // type must be QObject or a name ending in Page, so a map of QPointer<QWidget> is not a match.
    static const QRegularExpression pages(QStringLiteral(
        R"(\b(?:std::map|std::unordered_map|QMap|QHash)\s*<[^;{}()]*\bQPointer\s*<\s*(?:QObject|\w*Page)\s*>\s*>\s*(\w+))"));
    QStringList problems;
    for (const Source &source : readSources(root)) {
        if (source.rel == QLatin1String("App/LivePages.h"))
            continue;
        for (auto m = pages.globalMatch(source.code); m.hasNext();) {
            const auto match = m.next();
            problems << QStringLiteral("a second home for live pages: %1:%2 %3")
                            .arg(source.rel)
                            .arg(lineOf(source.code, match.capturedStart()))
                            .arg(match.captured(1));
        }
    }
    return problems;
}

QStringList checkToolTable(const QString &root)
{
    // The pattern ends on the opening brace, so a declaration, which ends in `;`, does not match.
    static const QRegularExpression action(QStringLiteral(
        R"(\bToolboxController\s*::\s*(showTool|toggleTool|newTab|closeTab|moveTool|moveRefusal)\s*\([^{;]*\)\s*(?:const\s*)?\{)"));
    static const QRegularExpression kind(QStringLiteral(R"(\bTool\s*::\s*(\w+))"));
    QStringList problems;
    for (const Source &source : readSources(root)) {
        if (!source.rel.startsWith(QLatin1String("App/ToolboxController")))
            continue;
        for (auto m = action.globalMatch(source.code); m.hasNext();) {
            const auto match = m.next();
            const qsizetype open = match.capturedEnd() - 1;
            const QString body = source.code.mid(open, closingBrace(source.code, open) - open);
            // Offsets in body count from its opening brace, so open is added back before the line
            // is counted.
            for (auto k = kind.globalMatch(body); k.hasNext();) {
                const auto named = k.next();
                problems << QStringLiteral("the toolbox names a kind beside the tool table: %1:%2 %3 names Tool::%4")
                                .arg(source.rel)
                                .arg(lineOf(source.code, open + named.capturedStart()))
                                .arg(match.captured(1), named.captured(1));
            }
        }
    }
    return problems;
}

} // namespace quorvel::architecture
