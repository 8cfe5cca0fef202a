#pragma once

// What the source scans share: allowances that each excuse one finding on one line of one file
// and are reported when they excuse nothing, bracket matching and lines over code whose comments
// and strings are blanked, and the walk over the application's sources.

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <set>

namespace scankit {

struct Allowed {
    const char *file;
    const char *rule;
    const char *code;
    const char *reason;
};

// Which allowances of a table a file's findings have used so far.
class Allowances {
public:
    Allowances(const Allowed *table, size_t count, const QString &relative, std::set<size_t> *usedInTree)
        : m_table(table), m_count(count), m_relative(relative), m_usedInTree(usedInTree)
    {
    }
    // Whether an allowance not yet used excuses a finding of `rule` on a line of this code.
    bool excuse(const QString &rule, const QString &lineCode)
    {
        for (size_t i = 0; i < m_count; ++i) {
            const Allowed &a = m_table[i];
            if (m_used.count(i) || m_relative != QLatin1String(a.file) || rule != QLatin1String(a.rule)
                || !lineCode.simplified().contains(QString::fromLatin1(a.code).simplified()))
                continue;
            m_used.insert(i);
            if (m_usedInTree)
                m_usedInTree->insert(i);
            return true;
        }
        return false;
    }

private:
    const Allowed *m_table;
    size_t m_count;
    QString m_relative;
    std::set<size_t> m_used;
    std::set<size_t> *m_usedInTree;
};

// The index just past the bracket that closes the one at `open`, or -1.
inline qsizetype closing(const QString &code, qsizetype open)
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
inline QStringList topLevelSplit(const QString &text, QChar separator)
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

// Where the block that holds `at` ends: at the brace that closes it, or the end.
inline qsizetype blockEnd(const QString &code, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < code.size(); ++i) {
        if (code[i] == u'{')
            ++depth;
        else if (code[i] == u'}' && depth-- == 0)
            return i;
    }
    return code.size();
}

inline int lineOf(const QString &code, qsizetype at)
{
    return int(code.left(at).count(u'\n')) + 1;
}

// The code of the line that holds `at`.
inline QString lineAt(const QString &code, qsizetype at)
{
    const qsizetype from = code.lastIndexOf(u'\n', at > 0 ? at - 1 : 0) + 1;
    const qsizetype to = code.indexOf(u'\n', at);
    return code.mid(from, (to < 0 ? code.size() : to) - from);
}

// Every source under App, Features and UI of `root`: `scan` is given each one's path from the
// root and its text, and `skip` (when given) passes over a path.
inline QStringList scanSources(const QString &root, const std::function<QStringList(const QString &relative, const QString &text)> &scan,
                               const std::function<bool(const QString &relative)> &skip = {})
{
    QStringList found;
    for (const QString &folder : {QStringLiteral("App"), QStringLiteral("Features"), QStringLiteral("UI")}) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (skip && skip(relative))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            found << scan(relative, QString::fromUtf8(file.readAll()));
        }
    }
    return found;
}

// A finding for each allowance of the table that excused nothing in the tree: it would excuse
// the next finding written there.
inline QStringList unusedAllowances(const Allowed *table, size_t count, const std::set<size_t> &used)
{
    QStringList found;
    for (size_t i = 0; i < count; ++i)
        if (!used.count(i))
            found << QString::fromLatin1(table[i].file) + QStringLiteral(": an allowance of ") + QLatin1String(table[i].rule)
                    + QStringLiteral(" that excuses nothing (") + QLatin1String(table[i].code) + u')';
    return found;
}

} // namespace scankit
