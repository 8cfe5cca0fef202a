#include "CodeCheck.h"

#include "SourceText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace quorvel::architecture {

QStringList productFolders()
{
    return {QStringLiteral("App"), QStringLiteral("Features"), QStringLiteral("Link"),
            QStringLiteral("UI"), QStringLiteral("Connection"), QStringLiteral("Protocol")};
}

std::vector<Source> readSources(const QString &root)
{
    std::vector<Source> out;
    const QDir base(root);
    for (const QString &top : productFolders()) {
        QDirIterator it(base.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            out.push_back({base.relativeFilePath(path), test::codeOnly(QString::fromUtf8(file.readAll()))});
        }
    }
    std::sort(out.begin(), out.end(), [](const Source &a, const Source &b) { return a.rel < b.rel; });
    return out;
}

namespace {

int lineOf(const QString &text, qsizetype pos) { return int(text.left(pos).count(QLatin1Char('\n'))) + 1; }

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

qsizetype skipSpace(const QString &text, qsizetype i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

QString wordAt(const QString &text, qsizetype i)
{
    qsizetype end = i;
    while (end < text.size() && isWordChar(text[end]))
        ++end;
    return text.mid(i, end - i);
}

// Past the '>' that closes the '<' at open, or -1.
qsizetype pastClosingAngle(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == u'<')
            ++depth;
        else if (text[i] == u'>' && !(i > 0 && text[i - 1] == u'-') && --depth == 0)
            return i + 1;
        else if (text[i] == u';')
            return -1;
    }
    return -1;
}

bool isViewOrApplication(const QString &rel)
{
    static const QRegularExpression view(QStringLiteral("^Features/[^/]+/Views/"));
    return rel.startsWith(QLatin1String("App/")) || view.match(rel).hasMatch();
}

// The names the product gives std::function types (using X = std::function<...>).
QSet<QString> functionAliases(const std::vector<Source> &sources)
{
    static const QRegularExpression usingAlias(QStringLiteral(R"(\busing\s+(\w+)\s*=\s*(?:::\s*)?std\s*::\s*function\s*<)"));
    static const QRegularExpression typedefAlias(QStringLiteral(R"(\btypedef\s+(?:::\s*)?std\s*::\s*function\s*<)"));
    QSet<QString> names;
    for (const Source &s : sources) {
        for (auto it = usingAlias.globalMatch(s.code); it.hasNext();)
            names.insert(it.next().captured(1));
        for (auto it = typedefAlias.globalMatch(s.code); it.hasNext();) {
            const auto m = it.next();
            const qsizetype past = pastClosingAngle(s.code, m.capturedEnd() - 1);
            if (past > 0)
                names.insert(wordAt(s.code, skipSpace(s.code, past)));
        }
    }
    return names;
}

// Where the std::function type starting at i ends, or -1 when no such type starts there.
qsizetype pastFunctionType(const QString &text, qsizetype i, const QSet<QString> &aliases)
{
    static const QRegularExpression stdFunction(QStringLiteral(R"(\G(?:::\s*)?std\s*::\s*function\s*<)"));
    const auto m = stdFunction.match(text, i);
    if (m.hasMatch())
        return pastClosingAngle(text, m.capturedEnd() - 1);
    // A qualified alias: Outer::Make.
    QString last;
    qsizetype j = i;
    for (;;) {
        const QString word = wordAt(text, j);
        if (word.isEmpty())
            return -1;
        last = word;
        j = skipSpace(text, j + word.size());
        if (text.mid(j, 2) != QLatin1String("::"))
            break;
        j = skipSpace(text, j + 2);
    }
    return aliases.contains(last) ? j : -1;
}

const QSet<QString> &constWords()
{
    static const QSet<QString> words {QStringLiteral("const"), QStringLiteral("constexpr")};
    return words;
}

const QSet<QString> &otherSpecifiers()
{
    static const QSet<QString> words {QStringLiteral("inline"), QStringLiteral("thread_local"), QStringLiteral("constinit"),
                                      QStringLiteral("volatile"), QStringLiteral("extern")};
    return words;
}

// The name of the mutable std::function variable whose type starts at i, or nothing when the
// declaration is of another type, const, a reference or a function.
std::optional<QString> functionVariableAt(const QString &code, qsizetype i, bool isConst, const QSet<QString> &aliases)
{
    i = pastFunctionType(code, i, aliases);
    if (i < 0)
        return std::nullopt;
    i = skipSpace(code, i);
    if (wordAt(code, i) == QLatin1String("const")) {
        isConst = true;
        i = skipSpace(code, i + 5);
    }
    bool reference = false;
    while (i < code.size() && (code[i] == u'&' || code[i] == u'*')) {
        reference = reference || code[i] == u'&';
        i = skipSpace(code, i + 1);
    }
    const QString name = wordAt(code, i);
    if (name.isEmpty())
        return std::nullopt;
    i = skipSpace(code, i + name.size());
    if (i < code.size() && code[i] == u'(')
        return std::nullopt; // a function handing out a function, not one kept
    if (isConst || reference)
        return std::nullopt;
    return name;
}

struct Specified {
    qsizetype type; // where the declared type starts
    bool isConst = false;
};

// The specifiers around the static at pos (const static, inline static, static const ...):
// where the type starts past them, and whether one of them is const.
Specified pastStaticSpecifiers(const QString &code, qsizetype pos)
{
    bool isConst = false;
    for (qsizetype back = pos; back > 0;) {
        qsizetype end = back;
        while (end > 0 && code[end - 1].isSpace())
            --end;
        qsizetype start = end;
        while (start > 0 && isWordChar(code[start - 1]))
            --start;
        const QString word = code.mid(start, end - start);
        if (constWords().contains(word))
            isConst = true;
        else if (!otherSpecifiers().contains(word))
            break;
        back = start;
    }
    qsizetype i = skipSpace(code, pos + 6);
    for (;;) {
        const QString word = wordAt(code, i);
        if (constWords().contains(word))
            isConst = true;
        else if (!otherSpecifiers().contains(word))
            break;
        i = skipSpace(code, i + word.size());
    }
    return {i, isConst};
}

// The name of the mutable std::function variable declared by the static at pos, or nothing
// when the declaration is of another type, const, or a function.
std::optional<QString> staticFunctionVariable(const QString &code, qsizetype pos, const QSet<QString> &aliases)
{
    const Specified at = pastStaticSpecifiers(code, pos);
    return functionVariableAt(code, at.type, at.isConst, aliases);
}

// Whether a piece of a declaration names a function type: std::function, an alias of one or a
// class that holds functions.
bool mentionsFunctions(const QString &text, const QSet<QString> &aliases, const QSet<QString> &holders)
{
    static const QRegularExpression stdFunction(QStringLiteral(R"(\bstd\s*::\s*function\s*<)"));
    static const QRegularExpression word(QStringLiteral(R"(\b\w+\b)"));
    if (stdFunction.match(text).hasMatch())
        return true;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (aliases.contains(w) || holders.contains(w))
            return true;
    }
    return false;
}

struct HeldVariable {
    QString name;
    QString type;
};

// The mutable variable whose type starts at i when that type holds functions (a class that
// holds them, or a template over a function or such a class: a map of makers), or nothing
// when it is another type, const, a reference, a pointer or a function. A std::function
// itself is the other check's.
std::optional<HeldVariable> holderVariableAt(const QString &code, qsizetype i, bool isConst, const QSet<QString> &aliases,
                                             const QSet<QString> &holders)
{
    const qsizetype typeStart = i;
    QString last;
    if (code.mid(i, 2) == QLatin1String("::"))
        i = skipSpace(code, i + 2);
    for (;;) {
        const QString word = wordAt(code, i);
        if (word.isEmpty())
            return std::nullopt;
        last = word;
        i = skipSpace(code, i + word.size());
        if (code.mid(i, 2) != QLatin1String("::"))
            break;
        i = skipSpace(code, i + 2);
    }
    static const QSet<QString> guards {QStringLiteral("QPointer"), QStringLiteral("QWeakPointer"), QStringLiteral("weak_ptr")};
    if (guards.contains(last))
        return std::nullopt; // a guarded pointer: the object is another's
    bool holds = holders.contains(last);
    if (i < code.size() && code[i] == u'<') {
        const qsizetype past = pastClosingAngle(code, i);
        if (past < 0)
            return std::nullopt;
        if (last == QLatin1String("function"))
            return std::nullopt; // std::function itself
        holds = holds || mentionsFunctions(code.mid(i, past - i), aliases, holders);
        i = skipSpace(code, past);
    }
    if (!holds)
        return std::nullopt;
    const QString type = code.mid(typeStart, i - typeStart).simplified();
    if (wordAt(code, i) == QLatin1String("const")) {
        isConst = true;
        i = skipSpace(code, i + 5);
    }
    if (i < code.size() && (code[i] == u'&' || code[i] == u'*'))
        return std::nullopt; // an object held elsewhere
    const QString name = wordAt(code, i);
    if (name.isEmpty() || isConst)
        return std::nullopt;
    i = skipSpace(code, i + name.size());
    if (i < code.size() && (code[i] == u'(' || code[i] == u':'))
        return std::nullopt; // a function handing one out, or a qualified name (a definition)
    return HeldVariable {name, type};
}

// The statements of a class body at its own level, the bodies nested in it (its functions',
// its nested classes') each left as the end of a statement.
QStringList memberStatements(const QString &code, qsizetype open)
{
    QString level;
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'{') {
            if (depth++ == 1)
                level += u';';
            continue;
        }
        if (c == u'}') {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth == 1)
            level += c;
    }
    return level.split(u';');
}

// Whether a class member's declaration keeps a function (of a type that is one or holds one),
// rather than being a function, a static, an alias or a reference to one kept elsewhere.
bool memberHoldsFunctions(QString statement, const QSet<QString> &aliases, const QSet<QString> &holders)
{
    static const QRegularExpression access(
        QStringLiteral(R"(\b(?:public|protected|private|signals|Q_SIGNALS)\b(?:\s+(?:slots|Q_SLOTS))?\s*:(?!:))"));
    static const QRegularExpression leadingMacro(QStringLiteral(R"(^\s*[A-Z][A-Z0-9_]*\b(?:\s*\([^()]*(?:\([^()]*\)[^()]*)*\))?)"));
    static const QRegularExpression keeps(QStringLiteral(R"(^\s*(?:static|using|typedef|friend|template|enum|class|struct|operator)\b)"));
    statement.replace(access, QStringLiteral(" "));
    for (;;) {
        const auto m = leadingMacro.match(statement);
        if (!m.hasMatch() || m.capturedLength() == 0)
            break;
        statement = statement.mid(m.capturedEnd());
    }
    if (keeps.match(statement).hasMatch())
        return false;
    // The declaration before its initialiser, with the template arguments set apart.
    QString outside;
    QString inside;
    int angles = 0;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement[i];
        if (c == u'<')
            ++angles;
        else if (c == u'>' && angles > 0 && !(i > 0 && statement[i - 1] == u'-'))
            --angles;
        else if (c == u'=' && angles == 0)
            break;
        (angles > 0 || c == u'>' ? inside : outside) += c;
    }
    if (outside.contains(u'(') || outside.contains(u'&') || outside.contains(u'*'))
        return false; // a function, or a reference or pointer to what another keeps
    return mentionsFunctions(outside + u' ' + inside, aliases, holders)
        || QRegularExpression(QStringLiteral(R"(\bstd\s*::\s*function\b)")).match(outside).hasMatch();
}

// The classes whose objects hold functions: one with a data member of a std::function type (or
// an alias of one), of a template over one (a map of makers) or of another such class, and one
// deriving from such a class. A class defined in a header is known by its name everywhere; one
// defined in a source file only there, where it stands for its name in place of a header's, so
// two classes of one name in different places are not confused.
struct Holders {
    QSet<QString> everywhere;
    QHash<QString, QSet<QString>> inFile;
    QHash<QString, QSet<QString>> definedInSource;
    QSet<QString> in(const QString &file) const { return (everywhere - definedInSource.value(file)) + inFile.value(file); }
};

Holders functionHolders(const std::vector<Source> &sources, const QSet<QString> &aliases)
{
    static const QRegularExpression head(QStringLiteral(R"(\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(:[^{};()]*)?\{)"));
    static const QRegularExpression word(QStringLiteral(R"(\b\w+\b)"));
    struct Body {
        QString file;
        bool isHeader = false;
        QString name;
        QStringList bases;
        QStringList members;
    };
    std::vector<Body> bodies;
    for (const Source &s : sources) {
        for (auto it = head.globalMatch(s.code); it.hasNext();) {
            const auto m = it.next();
            Body body {s.rel, s.rel.endsWith(QLatin1String(".h")), m.captured(1), {}, memberStatements(s.code, m.capturedEnd() - 1)};
            for (auto b = word.globalMatch(m.captured(2)); b.hasNext();)
                body.bases << b.next().captured();
            bodies.push_back(std::move(body));
        }
    }
    Holders holders;
    for (const Body &body : bodies)
        if (!body.isHeader)
            holders.definedInSource[body.file].insert(body.name);
    for (bool grew = true; grew;) {
        grew = false;
        for (const Body &body : bodies) {
            const QSet<QString> known = holders.in(body.file);
            if (known.contains(body.name))
                continue;
            const bool holds = std::any_of(body.bases.begin(), body.bases.end(), [&](const QString &b) { return known.contains(b); })
                || std::any_of(body.members.begin(), body.members.end(),
                               [&](const QString &m) { return memberHoldsFunctions(m, aliases, known); });
            if (holds) {
                (body.isHeader ? holders.everywhere : holders.inFile[body.file]).insert(body.name);
                grew = true;
            }
        }
    }
    return holders;
}

struct GlobalFunction {
    qsizetype at;
    QString name;
    QString holder; // the type that holds functions; empty for a std::function itself
};

// The mutable std::function variables, and objects holding functions, declared at namespace
// scope without static (inline, extern or plain): a global any code may set, which the static
// check alone does not see.
std::vector<GlobalFunction> globalFunctionVariables(const QString &code, const QSet<QString> &aliases,
                                                   const QSet<QString> &holders)
{
    static const QRegularExpression opensNamespace(QStringLiteral(R"(\b(?:namespace|extern)\b)"));
    std::vector<GlobalFunction> found;
    std::vector<bool> scopes; // true: a namespace's braces
    int parens = 0;
    qsizetype statement = 0; // where the statement being read starts
    const auto atNamespaceScope = [&] { return parens == 0 && std::all_of(scopes.begin(), scopes.end(), [](bool n) { return n; }); };
    const auto readStatement = [&](qsizetype from) {
        qsizetype i = skipSpace(code, from);
        bool isConst = false;
        for (;;) {
            const QString word = wordAt(code, i);
            if (word == QLatin1String("static") || word == QLatin1String("template") || word == QLatin1String("using"))
                return; // statics have their own check; templates and aliases keep nothing
            if (constWords().contains(word))
                isConst = true;
            else if (!otherSpecifiers().contains(word))
                break;
            i = skipSpace(code, i + word.size());
        }
        if (const std::optional<QString> name = functionVariableAt(code, i, isConst, aliases))
            found.push_back({i, *name, {}});
        else if (const std::optional<HeldVariable> held = holderVariableAt(code, i, isConst, aliases, holders))
            found.push_back({i, held->name, held->type});
    };
    for (qsizetype i = 0; i <= code.size(); ++i) {
        const bool end = i == code.size();
        const QChar c = end ? QChar() : code[i];
        // A preprocessor line ends a statement as well.
        const qsizetype first = skipSpace(code, statement);
        const bool directiveEnds = c == u'\n' && first < code.size() && code[first] == u'#';
        if (!end && c == u'(')
            ++parens;
        else if (!end && c == u')')
            parens = std::max(0, parens - 1);
        if (!end && c != u';' && c != u'{' && c != u'}' && !directiveEnds)
            continue;
        if (atNamespaceScope() && !directiveEnds && (end || c == u';' || c == u'{'))
            readStatement(statement);
        if (c == u'{')
            scopes.push_back(opensNamespace.match(code.mid(statement, i - statement)).hasMatch() && atNamespaceScope());
        else if (c == u'}' && !scopes.empty())
            scopes.pop_back();
        statement = i + 1;
    }
    return found;
}

struct Maker {
    QString owner; // the class (or namespace) of its definition
    QString name;
    bool isStatic = false;
};

// The functions outside the views that hand out a frame: a view calling one builds a frame too.
std::vector<Maker> frameMakers(const std::vector<Source> &sources)
{
    static const QRegularExpression definition(QStringLiteral(R"(\bClientFrame\s+((?:\w+\s*::\s*)+)(\w+)\s*\()"));
    static const QRegularExpression staticDeclaration(QStringLiteral(R"(\bstatic\s+(?:inline\s+)?ClientFrame\s+(\w+)\s*\()"));
    QSet<QString> statics;
    std::vector<Maker> makers;
    for (const Source &s : sources) {
        if (isViewOrApplication(s.rel))
            continue;
        for (auto it = staticDeclaration.globalMatch(s.code); it.hasNext();)
            statics.insert(it.next().captured(1));
        for (auto it = definition.globalMatch(s.code); it.hasNext();) {
            const auto m = it.next();
            QStringList owners = m.captured(1).split(QStringLiteral("::"), Qt::SkipEmptyParts);
            makers.push_back({owners.last().trimmed(), m.captured(2), false});
        }
    }
    for (Maker &m : makers)
        m.isStatic = statics.contains(m.name);
    return makers;
}

} // namespace

QStringList checkCode(const QString &root)
{
    const std::vector<Source> sources = readSources(root);
    const QSet<QString> aliases = functionAliases(sources);
    const Holders allHolders = functionHolders(sources, aliases);

    std::vector<std::pair<QRegularExpression, QString>> makerCalls;
    for (const Maker &m : frameMakers(sources)) {
        const QString qualified = QStringLiteral("\\b%1\\s*::\\s*%2\\s*\\(").arg(m.owner, m.name);
        makerCalls.emplace_back(QRegularExpression(m.isStatic ? qualified
                                                              : qualified + QStringLiteral("|(?:\\.|->)\\s*%1\\s*\\(").arg(m.name)),
                                m.owner + QStringLiteral("::") + m.name);
    }

    static const QRegularExpression frameType(QStringLiteral(R"(\bClientFrame\b)"));
    static const QRegularExpression staticWord(QStringLiteral(R"(\bstatic\b)"));
    QStringList problems;
    for (const Source &s : sources) {
        const QSet<QString> holders = allHolders.in(s.rel);
        if (isViewOrApplication(s.rel)) {
            for (auto it = frameType.globalMatch(s.code); it.hasNext();)
                problems << QStringLiteral("a view builds a wire frame: %1:%2 names ClientFrame")
                                .arg(s.rel)
                                .arg(lineOf(s.code, it.next().capturedStart()));
            for (const auto &[call, name] : makerCalls)
                for (auto it = call.globalMatch(s.code); it.hasNext();)
                    problems << QStringLiteral("a view builds a wire frame: %1:%2 calls %3")
                                    .arg(s.rel)
                                    .arg(lineOf(s.code, it.next().capturedStart()))
                                    .arg(name);
        }
        for (auto it = staticWord.globalMatch(s.code); it.hasNext();) {
            const qsizetype at = it.next().capturedStart();
            if (const std::optional<QString> name = staticFunctionVariable(s.code, at, aliases)) {
                problems << QStringLiteral("a static mutable std::function: %1:%2 %3").arg(s.rel).arg(lineOf(s.code, at)).arg(*name);
                continue;
            }
            const Specified specified = pastStaticSpecifiers(s.code, at);
            if (const std::optional<HeldVariable> held = holderVariableAt(s.code, specified.type, specified.isConst, aliases, holders))
                problems << QStringLiteral("a static object holding functions: %1:%2 %3 (%4)")
                                .arg(s.rel)
                                .arg(lineOf(s.code, at))
                                .arg(held->name, held->type);
        }
        for (const GlobalFunction &g : globalFunctionVariables(s.code, aliases, holders))
            problems << (g.holder.isEmpty()
                             ? QStringLiteral("a global mutable std::function: %1:%2 %3").arg(s.rel).arg(lineOf(s.code, g.at)).arg(g.name)
                             : QStringLiteral("a global object holding functions: %1:%2 %3 (%4)")
                                   .arg(s.rel)
                                   .arg(lineOf(s.code, g.at))
                                   .arg(g.name, g.holder));
    }
    return problems;
}

} // namespace quorvel::architecture
