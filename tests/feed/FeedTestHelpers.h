#pragma once

// A compact, readable form of parsed agent text for table-driven tests.
//
//   T:text        a paragraph          H:text         a heading
//   C:lang:code   a fenced code block  TB:aligns:header|cells;row|cells  a table
//
// Inside text, a run with presentation flags is {flags:text} (e emphasized, s strong, c code,
// x strikethrough) and a link is <url|text>. Blocks are joined by " ## ".

#include "Features/Session/Model/AgentText.h"

#include <QStringList>

namespace quorvel::test {

inline QString dumpRuns(const AttributedText &t)
{
    QString out;
    for (const auto &r : t.runs) {
        QString part = r.text;
        QString flags;
        if (r.intent.testFlag(InlineIntent::emphasized))
            flags += u'e';
        if (r.intent.testFlag(InlineIntent::stronglyEmphasized))
            flags += u's';
        if (r.intent.testFlag(InlineIntent::code))
            flags += u'c';
        if (r.intent.testFlag(InlineIntent::strikethrough))
            flags += u'x';
        if (!flags.isEmpty())
            part = u'{' + flags + u':' + part + u'}';
        if (r.link)
            part = u'<' + r.link->toString() + u'|' + part + u'>';
        out += part;
    }
    return out;
}

inline QString dumpBlocks(const QList<AgentText::Block> &blocks)
{
    QStringList parts;
    for (const auto &b : blocks) {
        switch (b.kind) {
        case AgentText::Block::Kind::text:
            parts << QStringLiteral("T:") + dumpRuns(b.styled);
            break;
        case AgentText::Block::Kind::heading:
            parts << QStringLiteral("H:") + dumpRuns(b.styled);
            break;
        case AgentText::Block::Kind::code:
            parts << QStringLiteral("C:") + b.language.value_or(QString()) + u':' + b.code;
            break;
        case AgentText::Block::Kind::table: {
            QStringList aligns;
            for (auto a : b.table.aligns)
                aligns << (a == AgentText::Table::Align::leading  ? QStringLiteral("l")
                           : a == AgentText::Table::Align::center ? QStringLiteral("c")
                                                                  : QStringLiteral("t"));
            QStringList rows;
            QStringList header;
            for (const auto &c : b.table.header)
                header << dumpRuns(c);
            rows << header.join(u'|');
            for (const auto &row : b.table.rows) {
                QStringList cells;
                for (const auto &c : row)
                    cells << dumpRuns(c);
                rows << cells.join(u'|');
            }
            parts << QStringLiteral("TB:") + aligns.join(u',') + u':' + rows.join(u';');
            break;
        }
        }
    }
    return parts.join(QStringLiteral(" ## "));
}

} // namespace quorvel::test
