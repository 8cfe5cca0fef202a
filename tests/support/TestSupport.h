#pragma once

// Small helpers shared by the tests.
//
// moc 6.4 misreads raw string literals, so JSON fixtures in files with Q_OBJECT classes are
// written with single quotes and turned into JSON by jq(): jq("{'type':'ping'}").
// A literal single quote inside a fixture is written as \\' (backslash, quote).

#include <QByteArray>
#include <QString>

namespace quorvel::test {

inline QByteArray jq(const char *text)
{
    QByteArray out;
    for (const char *p = text; *p; ++p) {
        if (p[0] == '\\' && p[1] == '\'') {
            out += '\'';
            ++p;
        } else if (*p == '\'') {
            out += '"';
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace quorvel::test
