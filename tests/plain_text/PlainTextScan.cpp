#include "PlainTextScan.h"

#include "tests/support/SourceText.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace plaintext {

namespace {

using quorvel::test::codeOnly;

// A place that may do what the rules forbid, and why it is safe there.
struct Allowed {
    const char *file;
    const char *rule;
    const char *reason;
};

const Allowed kAllowed[] = {
    {"UI/PlainText.cpp", "message-box",
     "the helpers themselves: they make the box and set its informative text once its labels are plain"},
    {"App/MainWindow.cpp", "message-box", "the About box: its markup is written there around the escaped version"},
    {"App/OnboardingViews_Steps.cpp", "open-links", "the one link is the application's own (brew.sh), in markup it writes itself"},
    {"Features/CommandCenter/Views/CommandCenterRows.cpp", "rich-format", "the heard words are escaped into two colours"},
    {"Features/Composer/Views/PromptCard.cpp", "rich-format", "a permission's detail is escaped after a fainter \"$ \""},
    {"Features/Composer/Views/SentViews.cpp", "rich-format",
     "a quote's address is escaped into a link the view opens itself after checking its scheme (links never open by themselves)"},
    {"Features/Feed/Views/AgentTextView.cpp", "rich-format", "the agent's text is escaped run by run into its emphasis"},
    {"Features/Feed/Views/AgentTextView.cpp", "open-links", "its links are only http, https and mailto (AgentText::findLinks drops the rest)"},
    {"Features/Feed/Views/FeedCards.cpp", "rich-format", "the empty card's two sentences are escaped into two colours"},
    {"Features/Launcher/Views/FolderLauncher.cpp", "rich-format", "a folder's prefix and name are escaped into two weights"},
    {"Features/Onboarding/Views/OnboardingKit.cpp", "rich-format", "ThemedRichLabel: each use writes its markup around escaped text"},
    {"Features/Pairing/Views/PairPhoneSheet.cpp", "rich-format", "a bold lead and its rest, both escaped"},
    {"Features/Terminal/Views/PaneTerminal.cpp", "open-links", "the only links are those the view marks itself, http and https (LinkFinder)"},
};

bool allowed(const QString &relative, const QString &rule)
{
    for (const Allowed &a : kAllowed)
        if (relative == QLatin1String(a.file) && rule == QLatin1String(a.rule))
            return true;
    return false;
}


// The index just past the bracket that closes the one at `open`, or -1.
qsizetype closing(const QString &code, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// `text` cut at `separator` where no bracket is open.
QStringList topLevelSplit(const QString &text, QChar separator)
{
    QStringList parts;
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']')
            --depth;
        else if (depth == 0 && c == separator) {
            parts << text.mid(from, i - from);
            from = i + 1;
        }
    }
    parts << text.mid(from);
    return parts;
}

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
    static const QRegularExpression helper(QStringLiteral("^(?:quorvel::)?(?:ui::)?plainTip\\s*\\("));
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

int lineOf(const QString &code, qsizetype at)
{
    return int(code.left(at).count(u'\n')) + 1;
}

} // namespace

QStringList scanFile(const QString &relative, const QString &text)
{
    const QString code = codeOnly(text);
    QStringList found;
    auto report = [&](const QString &rule, qsizetype at, const QString &what) {
        if (!allowed(relative, rule))
            found << relative + u':' + QString::number(lineOf(code, at)) + QStringLiteral(": ") + what;
    };

    // Labels: each one made here is given its format here, by the name it is made under.
    static const QRegularExpression newLabel(QStringLiteral("\\bnew\\s+QLabel\\s*[({]"));
    static const QRegularExpression assigned(QStringLiteral("(\\w+)\\s*=\\s*$"));
    for (auto it = newLabel.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QString before = code.mid(qMax<qsizetype>(0, m.capturedStart() - 120), qMin<qsizetype>(120, m.capturedStart()));
        const auto name = assigned.match(before);
        if (!name.hasMatch()) {
            report(QStringLiteral("label-format"), m.capturedStart(), QStringLiteral("a QLabel made with no name its text format can be given by"));
            continue;
        }
        const QRegularExpression given(QStringLiteral("\\b") + QRegularExpression::escape(name.captured(1)) + QStringLiteral("\\s*(?:->|\\.)\\s*setTextFormat\\s*\\("));
        if (!given.match(code).hasMatch())
            report(QStringLiteral("label-format"), m.capturedStart(), QStringLiteral("QLabel %1 is given no text format").arg(name.captured(1)));
    }
    static const QRegularExpression stackLabel(QStringLiteral("\\bQLabel\\s+(\\w+)\\s*[({;]"));
    for (auto it = stackLabel.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        const QRegularExpression given(QStringLiteral("\\b") + QRegularExpression::escape(m.captured(1)) + QStringLiteral("\\s*\\.\\s*setTextFormat\\s*\\("));
        if (!given.match(code).hasMatch())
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

    // A guessed or rich format, and links that open on a click.
    static const QRegularExpression rich(QStringLiteral("\\bQt::(?:RichText|AutoText)\\b"));
    for (auto it = rich.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        report(QStringLiteral("rich-format"), m.capturedStart(), m.captured(0) + QStringLiteral(" where only the application's own markup may go"));
    }
    static const QRegularExpression openLinks(QStringLiteral("\\bsetOpenExternalLinks\\s*\\(\\s*true\\b"));
    for (auto it = openLinks.globalMatch(code); it.hasNext();)
        report(QStringLiteral("open-links"), it.next().capturedStart(), QStringLiteral("links that open on a click"));

    // Message boxes and dialogs that guess: only through the helpers of UI/PlainText.h.
    static const QRegularExpression box(QStringLiteral(
        "\\bnew\\s+QMessageBox\\b|\\bQMessageBox\\s+\\w+\\s*[({;]|\\bQMessageBox::(?:about|aboutQt|information|warning|critical|question)\\s*\\("
        "|(?<![\\w:])(?:setInformativeText|setDetailedText)\\s*\\(|\\bQInputDialog\\b|\\bQErrorMessage\\b"));
    for (auto it = box.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        report(QStringLiteral("message-box"), m.capturedStart(), m.captured(0).simplified() + QStringLiteral(" outside ui::plainMessageBox"));
    }

    // Tips: written here, or escaped by ui::plainTip.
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

QStringList scanTree(const QString &root)
{
    QStringList found;
    for (const QString &folder : {QStringLiteral("App"), QStringLiteral("Features"), QStringLiteral("UI")}) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            found << scanFile(path.mid(root.size() + 1), QString::fromUtf8(file.readAll()));
        }
    }
    found.sort();
    return found;
}

} // namespace plaintext
