#pragma once

// Agent markdown as a short list of display blocks: paragraphs of styled text, headings,
// pipe tables and fenced code. A small, line-based subset is read; inside a line, emphasis,
// strong emphasis, strikethrough, code spans and links are read by a CommonMark inline
// reader. Links are limited to http, https and mailto, and web addresses inside code spans
// become links. Nothing fails: any text gives a (possibly empty) list of blocks.

#include <QFlags>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace quorvel {

// How a run of inline text is presented.
enum class InlineIntent : unsigned {
    emphasized = 1u << 0,
    stronglyEmphasized = 1u << 1,
    code = 1u << 2,
    strikethrough = 1u << 3,
};
Q_DECLARE_FLAGS(InlineIntents, InlineIntent)
Q_DECLARE_OPERATORS_FOR_FLAGS(InlineIntents)

// Styled text: runs of characters with presentation flags and an optional link. Adjacent runs
// with the same attributes are kept merged and no run is empty, so equal texts compare equal.
struct AttributedText {
    struct Run {
        QString text;
        InlineIntents intent;
        std::optional<QUrl> link;
        bool sameAttributes(const Run &o) const { return intent == o.intent && link == o.link; }
        bool operator==(const Run &) const = default;
    };

    QList<Run> runs;

    AttributedText() = default;
    static AttributedText plain(const QString &text);

    void append(const Run &run);
    void append(const AttributedText &other);
    void append(const QString &text, InlineIntents intent = {}, std::optional<QUrl> link = std::nullopt);

    QString string() const;
    bool isEmpty() const { return runs.isEmpty(); }
    // Every run's intent replaced by `intent`.
    AttributedText withIntent(InlineIntents intent) const;
    // `flag` added to (or removed from) every run's intent.
    AttributedText adding(InlineIntent flag) const;
    AttributedText removing(InlineIntent flag) const;

    bool operator==(const AttributedText &) const = default;
};

struct AgentText {
    struct Table {
        enum class Align { leading, center, trailing };
        QList<AttributedText> header;
        QList<Align> aligns;
        QList<QList<AttributedText>> rows;
        bool operator==(const Table &) const = default;
    };

    struct Block {
        enum class Kind { text, heading, table, code };
        Kind kind = Kind::text;
        AttributedText styled;               // text, heading
        Table table;                         // table
        QString code;                        // code
        std::optional<QString> language;     // code

        static Block text(AttributedText t) { return {Kind::text, std::move(t), {}, {}, {}}; }
        static Block heading(AttributedText t) { return {Kind::heading, std::move(t), {}, {}, {}}; }
        static Block makeTable(Table t) { return {Kind::table, {}, std::move(t), {}, {}}; }
        static Block makeCode(QString c, std::optional<QString> lang)
        {
            return {Kind::code, {}, {}, std::move(c), std::move(lang)};
        }
        bool operator==(const Block &) const = default;
    };

    struct Fence {
        QString marker;
        std::optional<QString> language;
        bool operator==(const Fence &) const = default;
    };

    static QList<Block> parse(const QString &markdown);
    // The words of agent markdown without its marks, on one line: what a row's preview shows
    // of it (no code spans, emphasis or headings, only what they say). The caller cuts the text
    // to what the row can show first.
    static QString plainWords(const QString &markdown);

    static std::optional<Fence> fence(const QString &line);
    static std::optional<QStringList> tableCells(const QString &line);
    static std::optional<QList<Table::Align>> tableAligns(const QString &line);
    static std::optional<QString> heading(const QString &line);
    static std::optional<AttributedText> headingLine(const QString &line);
    static void flushParagraph(QStringList &pending, QList<Block> &blocks);
    static AttributedText paragraph(const QString &text);
    static AttributedText paragraphLine(const QString &line);
    static AttributedText inlineText(const QString &text);
    static AttributedText findLinks(const AttributedText &text);

    // The CommonMark inline reader: emphasis, strong emphasis, strikethrough, code spans,
    // links, autolinks, escapes and entities, every space and line break kept as written.
    // Fails (nothing) on text that is not well-formed UTF-16.
    static std::optional<AttributedText> readInline(const QString &text);

    // Web addresses in plain text ("https://", "http://", "www."), with their UTF-16 ranges.
    struct FoundLink {
        int start = 0;
        int end = 0;
        QUrl url;
        bool operator==(const FoundLink &) const = default;
    };
    static QList<FoundLink> findAddresses(const QString &text);
};

} // namespace quorvel
