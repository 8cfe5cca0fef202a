#pragma once

// What the source scans share: allowances that each excuse one finding on one line of one file
// and are reported when they excuse nothing, and bracket matching over code whose comments and
// strings are blanked.

#include <QString>

#include <cstddef>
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

} // namespace scankit
