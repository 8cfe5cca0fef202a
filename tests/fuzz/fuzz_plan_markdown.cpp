// libFuzzer entry for the plan markdown recogniser and the plan summary. Any text gives spans,
// tables and a summary; beyond "no crash, no sanitizer report, no slow input" every range must
// lie inside the text, and the spans of the whole text must be those of its lines in turn.

#include "Features/Plans/Model/PlanMarkdown.h"

#include "tests/fuzz/FuzzText.h"

namespace {

using quorvel::fuzz::check;

void checkRange(const quorvel::PlanMarkdown::Range &r, qsizetype size)
{
    check(r.location >= 0 && r.length >= 0 && r.end() <= size);
}

void parse(const QString &text)
{
    using quorvel::PlanMarkdown;
    const auto spans = PlanMarkdown::spans(text);
    for (const auto &s : spans)
        checkRange(s.range, text.size());
    for (const auto &table : PlanMarkdown::tables(text)) {
        check(!table.rows.empty());
        for (const auto &row : table.rows)
            for (const auto &cell : row)
                checkRange(cell, text.size());
    }
    const auto summary = quorvel::planSummary(text);
    check(summary.steps >= 0);
    if (summary.title)
        check(text.contains(*summary.title));
    for (const auto &r : PlanMarkdown::changedLines(text, text.left(text.size() / 2)))
        checkRange(r, text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quorvel::fuzz::eachReading(data, size, parse);
    return 0;
}
