#pragma once

// A project the show checks open with every tool's words in it: src/refund.ts committed and
// then changed, so git sees one file's changes, and a plan in PLAN.md.

#include "tests/support/Git.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace quorvel::test {

inline bool writeProjectFile(const QString &project, const QString &name, const QByteArray &text)
{
    QFile f(project + u'/' + name);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

inline bool makeRefundProject(const QString &project)
{
    return QDir().mkpath(project + QStringLiteral("/src"))
        && writeProjectFile(project, QStringLiteral("src/refund.ts"), "export const refund = (order) => order.total;\n")
        && git(project, {QStringLiteral("init"), QStringLiteral("-q")}) && git(project, {QStringLiteral("add"), QStringLiteral(".")})
        && git(project, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Refunds")})
        && writeProjectFile(project, QStringLiteral("src/refund.ts"), "export const refund = (order, part) => part ?? order.total;\n")
        && writeProjectFile(project, QStringLiteral("PLAN.md"),
                            "# Plan: Partial refunds\n\nRefunds go back to the card.\n\n1. Take a part\n2. Ship on Friday\n");
}

} // namespace quorvel::test
