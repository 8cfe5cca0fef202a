#pragma once

// The line-based markdown recogniser of plans: the ranges that carry markup and the cells of
// pipe tables, without a document tree; and a plan's title, first plain line and step count.
// Ranges are UTF-16 offsets into the whole text. Pure functions, no failures.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace quorvel {

struct PlanMarkdown {
    struct Kind {
        enum class Tag { heading, mark, bullet, bold, italic, code, codeBlock, tableHeader, tableRule, tablePipe };
        Tag tag = Tag::mark;
        int level = 0; // headings only

        static Kind heading(int level) { return {Tag::heading, level}; }
        static constexpr Kind of(Tag tag) { return {tag, 0}; }
        bool operator==(const Kind &o) const { return tag == o.tag && (tag != Tag::heading || level == o.level); }
    };

    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        qsizetype end() const { return location + length; }
        bool operator==(const Range &) const = default;
    };

    struct Span {
        Kind kind;
        Range range;
        bool operator==(const Span &) const = default;
    };

    struct Table {
        std::vector<std::vector<Range>> rows;
        bool operator==(const Table &) const = default;
    };

    enum class TableState { none, headerSeen, ruleSeen, inBody };
    // What a line hands the next one: inside a fence, and where a table stands.
    struct LineState {
        bool fence = false;
        TableState table = TableState::none;
        bool operator==(const LineState &) const = default;
        int packed() const { return (fence ? 4 : 0) | int(table); }
        static LineState unpacked(int v) { return v < 0 ? LineState {} : LineState {(v & 4) != 0, TableState(v & 3)}; }
    };

    static std::vector<Span> spans(const QString &text);
    static std::vector<Table> tables(const QString &text);

    // The spans of one line (`range` of `text`), given the state before it and whether the
    // next line is a table rule; returns the state after it. `spans` is this, line by line.
    static LineState lineSpans(QStringView text, Range range, LineState before, bool nextIsRule, std::vector<Span> &out);

    // Shared steps.
    static std::vector<Range> lines(QStringView text);
    static bool isTableRule(QStringView line);
    static Range trimmedRange(QStringView text, Range range);
    static std::vector<qsizetype> pipes(QStringView text, Range range);
    static std::vector<Range> cells(QStringView text, Range range);
    static int headingLevel(QStringView line);
    static qsizetype listMarkerLength(QStringView line);
    static void inlineSpans(QStringView text, Range range, std::vector<Span> &out);

    // The content ranges of the new text's lines that are not blank and occur nowhere among
    // the old text's lines, in text order.
    static std::vector<Range> changedLines(const QString &text, const QString &since);
};

// The heading text of a line that begins with "#", else none.
std::optional<QString> planHeadingText(const QString &line);

struct PlanSummary {
    std::optional<QString> title;
    std::optional<QString> lead;
    int steps = 0;
    bool operator==(const PlanSummary &) const = default;
};
PlanSummary planSummary(const QString &markdown);
// The lead, else "1 step." / "N steps.", else none.
std::optional<QString> planSummaryCaption(const std::optional<QString> &lead, int steps);
// A plan title without a leading "Plan: ", "Plan — " or "Plan - " (and the blanks after it),
// unless nothing would be left.
QString planTitleWithoutPrefix(const QString &title);

} // namespace quorvel
