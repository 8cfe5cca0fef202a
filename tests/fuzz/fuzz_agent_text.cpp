// libFuzzer entry for the agent-markdown parser. Any text gives blocks; what this checks
// beyond "no crash, no sanitizer report, no slow input" is the shape every result keeps.

#include "Features/Session/Model/AgentText.h"

#include "tests/fuzz/FuzzText.h"

namespace {

using quorvel::fuzz::check;

void checkText(const quorvel::AttributedText &t)
{
    for (qsizetype i = 0; i < t.runs.size(); ++i) {
        check(!t.runs[i].text.isEmpty());
        check(i == 0 || !t.runs[i - 1].sameAttributes(t.runs[i]));
    }
}

void parse(const QString &text)
{
    using Kind = quorvel::AgentText::Block::Kind;
    for (const auto &block : quorvel::AgentText::parse(text)) {
        checkText(block.styled);
        if (block.kind != Kind::table)
            continue;
        const auto &table = block.table;
        check(!table.header.isEmpty());
        check(table.aligns.size() == table.header.size());
        for (const auto &row : table.rows) {
            check(row.size() == table.header.size());
            for (const auto &cell : row)
                checkText(cell);
        }
    }
    for (const auto &found : quorvel::AgentText::findAddresses(text))
        check(found.start >= 0 && found.start < found.end && found.end <= text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quorvel::fuzz::eachReading(data, size, parse);
    return 0;
}
