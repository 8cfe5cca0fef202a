#include "PlainTextScan.h"
#include "ScanKit.h"

#include "tests/support/SourceText.h"

#include <QRegularExpression>

#include <iterator>
#include <optional>
#include <set>

namespace plaintext {

namespace {

using quorvel::test::codeOnly;

// A place that may do what the rules forbid, and why it is safe there: one finding of the
// rule in the file, on the line whose code (comments and literals blanked) holds `code`. A
// second finding of the same code, or another line, is found as any other.
using scankit::Allowed;
using scankit::blockEnd;
using scankit::closing;
using scankit::lineAt;
using scankit::lineOf;
using scankit::topLevelSplit;

const Allowed kAllowed[] = {
    {"UI/PlainText.cpp", "message-box", "new QMessageBox(",
     "the helpers themselves: they make the box and set its informative text once its labels are plain"},
    {"UI/PlainText.cpp", "message-box", "setInformativeText(QStringLiteral(", "the helpers: a blank text that makes the label to turn plain"},
    {"UI/PlainText.cpp", "message-box", "box->setInformativeText(text)", "the helpers: the text, once the label is plain"},
    {"App/MainWindow.cpp", "message-box", "QMessageBox::about(", "the About box: its markup is written there around the escaped version"},
    {"App/OnboardingViews_Steps.cpp", "open-links", "caption->setOpenExternalLinks(true)",
     "the one link is the application's own (brew.sh), in markup it writes itself"},
    {"Features/CommandCenter/Views/CommandCenterRows.cpp", "rich-format", "setTextFormat(Qt::RichText)", "the heard words are escaped into two colours"},
    {"Features/Composer/Views/SentViews.cpp", "rich-format", "address->setTextFormat(Qt::RichText)",
     "a quote's address is escaped into a link the view opens itself after checking its scheme (links never open by themselves)"},
    {"Features/Feed/Views/AgentTextView.cpp", "rich-format", "setTextFormat(Qt::RichText)", "the agent's text is escaped run by run into its emphasis"},
    {"Features/Feed/Views/AgentTextView.cpp", "markup", "doc.setHtml(html)", "the same escaped text, laid out to measure it"},
    {"Features/Feed/Views/AgentTextView.cpp", "open-links", "setOpenExternalLinks(true)", "its links are only http, https and mailto (AgentText::findLinks drops the rest)"},
    {"Features/Feed/Views/FeedCards.cpp", "rich-format", "body->setTextFormat(Qt::RichText)", "the empty card's two sentences are escaped into two colours"},
    {"Features/Launcher/Views/FolderLauncher.cpp", "rich-format", "m_title->setTextFormat(Qt::RichText)", "a folder's prefix and name are escaped into two weights"},
    {"Features/Onboarding/Views/OnboardingKit.cpp", "rich-format", "setTextFormat(Qt::RichText)", "ThemedRichLabel: each use writes its markup around escaped text"},
    {"Features/Pairing/Views/PairPhoneSheet.cpp", "rich-format", "label->setTextFormat(Qt::RichText)", "a bold lead and its rest, both escaped"},
    {"Features/Terminal/Views/PaneTerminal.cpp", "open-links", "setOpenExternalLinks(true)", "the only links are those the view marks itself, http and https (LinkFinder)"},
    {"Features/Browser/Views/WebPage.cpp", "markup", "m_page->setHtml(html, base)",
     "the page's own call, handed on to the engine: each caller's setHtml is scanned where it is"},
    {"Features/Canvas/Views/BoardStillView.cpp", "markup", "page->setHtml(html, QUrl())",
     "a board's own page in a web view whose every request but that document is blocked; no widget guesses its format"},
};

// Whether `expression` (blanked as codeOnly does) can only be text the code wrote itself, or
// passes through the escaping helper.
bool fixedText(QString expression)
{
    expression = expression.simplified();
    while (expression.startsWith(u'(') && closing(expression, 0) == expression.size())
        expression = expression.mid(1, expression.size() - 2).simplified();
    if (expression.isEmpty())
        return false;
    // c ? a : b, a question mark and a colon with no bracket open.
    int depth = 0;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression[i];
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']')
            --depth;
        else if (depth == 0 && c == u'?') {
            const QStringList branches = topLevelSplit(expression.mid(i + 1), u':');
            if (branches.size() < 2)
                return false;
            // a ? b : c ? d : e leaves the later colons in the second branch.
            return fixedText(branches.first()) && fixedText(branches.mid(1).join(u':'));
        }
    }
    const QStringList terms = topLevelSplit(expression, u'+');
    if (terms.size() > 1) {
        for (const QString &term : terms)
            if (!fixedText(term))
                return false;
        return true;
    }
    static const QRegularExpression literal(QStringLiteral("^(?:(?:u8|u|U|L)?R?\"\\s*\"\\s*)+(?:_s|_L1)?$"));
    static const QRegularExpression wrapped(QStringLiteral(
        "^(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromUtf8|QString::fromLatin1|tr|QObject::tr|QCoreApplication::translate)"
        "\\s*\\((.*)\\)$"));
    static const QRegularExpression empty(QStringLiteral("^(?:QString\\s*\\(\\s*\\)|QString\\s*\\{\\s*\\}|\\{\\s*\\})$"));
    static const QRegularExpression helper(QStringLiteral("^(?:quorvel::)?(?:ui::)?(?:plainTip|wrappedPlainTip)\\s*\\("));
    if (literal.match(expression).hasMatch() || empty.match(expression).hasMatch())
        return true;
    if (const auto m = wrapped.match(expression); m.hasMatch() && closing(expression, expression.indexOf(u'(')) == expression.size()) {
        const QStringList arguments = topLevelSplit(m.captured(1), u',');
        return literal.match(arguments.first().simplified()).hasMatch();
    }
    if (const auto m = helper.match(expression); m.hasMatch())
        return closing(expression, m.capturedEnd() - 1) == expression.size();
    return false;
}

// The code that a widget made under `name` at `at` lives in as that widget: up to the next
// widget made under the same name, or the end of the block it was made in (the whole rest of
// the file for a member, whose name outlives the block).
QString regionOf(const QString &code, const QString &name, qsizetype at, qsizetype madeEnd)
{
    const bool member = name.startsWith(QLatin1String("m_"));
    qsizetype end = member ? code.size() : blockEnd(code, madeEnd);
    const QRegularExpression again(QStringLiteral("(?<![\\w.>])") + QRegularExpression::escape(name)
                                   + QStringLiteral("\\s*=\\s*new\\b|\\b\\w+\\s+") + QRegularExpression::escape(name) + QStringLiteral("\\s*[({;]"));
    if (const auto next = again.match(code, madeEnd); next.hasMatch() && next.capturedStart() < end)
        end = next.capturedStart();
    // A member's format may be given before it is made (a helper that makes and formats it).
    return member ? code : code.mid(at, end - at);
}

// Whether `region` calls `method` on `name` with its first argument one of `values`.
bool calls(const QString &region, const QString &name, const QString &method, const QString &values = QString())
{
    const QRegularExpression call(QStringLiteral("(?<![\\w])") + QRegularExpression::escape(name) + QStringLiteral("\\s*(?:->|\\.)\\s*")
                                  + method + QStringLiteral("\\s*\\(\\s*") + values);
    return call.match(region).hasMatch();
}

// The body of the constructor whose initializer list holds the "(" at `open`: the braces
// after the list (a member's braces inside it are skipped), or nothing.
QString constructorBody(const QString &code, qsizetype open)
{
    qsizetype i = closing(code, open);
    while (i > 0 && i < code.size()) {
        const QChar c = code[i];
        if (c == u'(') {
            i = closing(code, i);
        } else if (c == u'{') {
            qsizetype before = i - 1;
            while (before >= 0 && code[before].isSpace())
                --before;
            const bool member = before >= 0 && (code[before].isLetterOrNumber() || code[before] == u'_');
            const qsizetype end = closing(code, i);
            if (!member)
                return end < 0 ? code.mid(i) : code.mid(i, end - i);
            i = end;
        } else if (c == u';') {
            return {};
        } else {
            ++i;
        }
    }
    return {};
}

// The first argument of the call whose "(" is at `open`, or nothing.
std::optional<QString> firstArgument(const QString &code, qsizetype open)
{
    const qsizetype end = closing(code, open);
    if (end < 0)
        return std::nullopt;
    return topLevelSplit(code.mid(open + 1, end - open - 2), u',').first();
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
    static const QRegularExpression assigned(QStringLiteral("(\\w+)\\s*=\\s*$"));

    // Labels: each one made here is given its format here, by the name it is made under, in the
    // code that name is that label in.
    static const QRegularExpression newLabel(QStringLiteral("\\bnew\\s+QLabel\\s*[({]"));
    for (auto it = newLabel.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QString before = code.mid(qMax<qsizetype>(0, m.capturedStart() - 120), qMin<qsizetype>(120, m.capturedStart()));
        const auto name = assigned.match(before);
        if (!name.hasMatch()) {
            report(QStringLiteral("label-format"), m.capturedStart(), QStringLiteral("a QLabel made with no name its text format can be given by"));
            continue;
        }
        const qsizetype at = m.capturedStart() - (before.size() - name.capturedStart(1));
        if (!calls(regionOf(code, name.captured(1), at, m.capturedEnd()), name.captured(1), QStringLiteral("setTextFormat")))
            report(QStringLiteral("label-format"), m.capturedStart(), QStringLiteral("QLabel %1 is given no text format").arg(name.captured(1)));
    }
    static const QRegularExpression stackLabel(QStringLiteral("\\bQLabel\\s+(\\w+)\\s*[({;]"));
    for (auto it = stackLabel.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (!calls(regionOf(code, m.captured(1), m.capturedStart(1), m.capturedEnd()), m.captured(1), QStringLiteral("setTextFormat")))
            report(QStringLiteral("label-format"), m.capturedStart(), QStringLiteral("QLabel %1 is given no text format").arg(m.captured(1)));
    }
    // A label of the application's own kind sets its format in its constructor.
    static const QRegularExpression baseLabel(QStringLiteral("[:,]\\s*QLabel\\s*[({]"));
    static const QRegularExpression ownFormat(QStringLiteral("(?<![\\w.>])setTextFormat\\s*\\("));
    // (as many formats set unqualified as such constructors: each one's own, as far as a scan can tell)
    qsizetype formats = 0;
    for (auto it = ownFormat.globalMatch(code); it.hasNext(); it.next())
        ++formats;
    for (auto it = baseLabel.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (formats-- <= 0)
            report(QStringLiteral("label-format"), m.capturedStart(), QStringLiteral("a QLabel of its own kind that sets no text format"));
    }

    // A guessed, rich or markdown format, and links that open on a click.
    static const QRegularExpression rich(QStringLiteral("\\bQt::(?:RichText|AutoText|MarkdownText)\\b"));
    for (auto it = rich.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        report(QStringLiteral("rich-format"), m.capturedStart(), m.captured(0) + QStringLiteral(" where only the application's own markup may go"));
    }
    static const QRegularExpression openLinks(QStringLiteral("\\bsetOpenExternalLinks\\s*\\(\\s*true\\b"));
    for (auto it = openLinks.globalMatch(code); it.hasNext();)
        report(QStringLiteral("open-links"), it.next().capturedStart(), QStringLiteral("links that open on a click"));

    // HTML and markdown handed to a text widget, a document or a page: only the application's
    // own text. A function of that name declared or defined here is none of these.
    static const QRegularExpression markup(QStringLiteral("(?<![\\w])(setHtml|setMarkdown|insertHtml|appendHtml)\\s*\\("));
    static const QRegularExpression declaration(QStringLiteral("\\b(?:void|bool|auto)\\s+(?:\\w+::)*$"));
    for (auto it = markup.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QString before = code.mid(qMax<qsizetype>(0, m.capturedStart() - 80), qMin<qsizetype>(80, m.capturedStart()));
        if (declaration.match(before).hasMatch())
            continue;
        const auto argument = firstArgument(code, m.capturedEnd() - 1);
        if (argument && fixedText(*argument))
            continue;
        report(QStringLiteral("markup"), m.capturedStart(), m.captured(1) + QStringLiteral(" of text not written here"));
    }

    // Text edits: QTextEdit reads text given where it is made as markup, guesses at setText and
    // append, and takes pasted rich text unless told not to.
    static const QRegularExpression newEdit(QStringLiteral("\\bnew\\s+(QTextEdit|QTextBrowser)\\s*([({])"));
    static const QRegularExpression stackEdit(QStringLiteral("\\b(QTextEdit|QTextBrowser)\\s+(\\w+)\\s*[({;]"));
    static const QRegularExpression baseEdit(QStringLiteral("[:,]\\s*QTextEdit\\s*\\("));
    const auto checkEdit = [&](const QString &kind, const QString &name, qsizetype at, qsizetype madeEnd) {
        const QString region = regionOf(code, name, at, madeEnd);
        if (kind == QLatin1String("QTextEdit") && !calls(region, name, QStringLiteral("setAcceptRichText"), QStringLiteral("false")))
            report(QStringLiteral("text-edit"), at, QStringLiteral("%1 %2 takes pasted rich text").arg(kind, name));
        static const QRegularExpression guessing(QStringLiteral("(?<![\\w])(\\w+)\\s*(?:->|\\.)\\s*(setText|append)\\s*\\("));
        for (auto g = guessing.globalMatch(region); g.hasNext();) {
            const auto c = g.next();
            if (c.captured(1) != name)
                continue;
            const auto argument = firstArgument(region, c.capturedEnd() - 1);
            if (!argument || !fixedText(*argument))
                report(QStringLiteral("text-edit"), at + c.capturedStart(),
                       QStringLiteral("%1 %2 guesses the format of the text given to %3").arg(kind, name, c.captured(2)));
        }
    };
    for (auto it = newEdit.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const qsizetype open = m.capturedStart(2);
        const qsizetype end = closing(code, open);
        if (end > 0 && m.captured(1) == QLatin1String("QTextEdit")
            && topLevelSplit(code.mid(open + 1, end - open - 2), u',').size() > 1)
            report(QStringLiteral("text-edit"), m.capturedStart(), QStringLiteral("a QTextEdit made with text, which it reads as markup"));
        const QString before = code.mid(qMax<qsizetype>(0, m.capturedStart() - 120), qMin<qsizetype>(120, m.capturedStart()));
        const auto name = assigned.match(before);
        if (!name.hasMatch()) {
            report(QStringLiteral("text-edit"), m.capturedStart(), QStringLiteral("a %1 made with no name it can be told by").arg(m.captured(1)));
            continue;
        }
        checkEdit(m.captured(1), name.captured(1), m.capturedStart() - (before.size() - name.capturedStart(1)), m.capturedEnd());
    }
    for (auto it = stackEdit.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        checkEdit(m.captured(1), m.captured(2), m.capturedStart(2), m.capturedEnd());
    }
    // A text edit of the application's own kind refuses rich text in its constructor's body.
    static const QRegularExpression ownRefusal(QStringLiteral("(?<![\\w.>])setAcceptRichText\\s*\\(\\s*false\\b"));
    for (auto it = baseEdit.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (!ownRefusal.match(constructorBody(code, m.capturedEnd() - 1)).hasMatch())
            report(QStringLiteral("text-edit"), m.capturedStart(), QStringLiteral("a QTextEdit of its own kind that takes pasted rich text"));
    }

    // Message boxes and dialogs that guess: only through the helpers of UI/PlainText.h.
    static const QRegularExpression box(QStringLiteral(
        "\\bnew\\s+QMessageBox\\b|\\bQMessageBox\\s+\\w+\\s*[({;]|\\bQMessageBox::(?:about|aboutQt|information|warning|critical|question)\\s*\\("
        "|(?<![\\w:])(?:setInformativeText|setDetailedText)\\s*\\(|\\bQInputDialog\\b|\\bQErrorMessage\\b"));
    for (auto it = box.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        report(QStringLiteral("message-box"), m.capturedStart(), m.captured(0).simplified() + QStringLiteral(" outside ui::plainMessageBox"));
    }

    // Tips: written here, or escaped by ui::plainTip (or ui::wrappedPlainTip).
    static const QRegularExpression tip(QStringLiteral("(?<![\\w])(setToolTip|setWhatsThis|setTabToolTip|QToolTip::showText|showText)\\s*\\("));
    for (auto it = tip.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype end = closing(code, open);
        if (end < 0)
            continue;
        const QStringList arguments = topLevelSplit(code.mid(open + 1, end - open - 2), u',');
        const bool second = m.captured(1) != QLatin1String("setToolTip") && m.captured(1) != QLatin1String("setWhatsThis");
        if (second && arguments.size() < 2)
            continue; // another showText
        static const QRegularExpression declared(QStringLiteral("^(?:const\\s+)?[\\w:<>]+\\s*[&*]*\\s*\\w+$"));
        if (declared.match(arguments.first().simplified()).hasMatch() && arguments.first().contains(u'&'))
            continue; // a declaration
        if (!fixedText(arguments.at(second ? 1 : 0)))
            report(QStringLiteral("tip"), m.capturedStart(), m.captured(1) + QStringLiteral(" of text not written here and not through ui::plainTip"));
    }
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
    QStringList found = scankit::scanSources(root, [&](const QString &relative, const QString &text) { return scan(relative, text, &used); });
    found << scankit::unusedAllowances(kAllowed, std::size(kAllowed), used);
    found.sort();
    return found;
}

} // namespace plaintext
