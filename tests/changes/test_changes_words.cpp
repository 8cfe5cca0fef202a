// The summary words of a session's git state, the branch words, the push target and the quote
// of a diff line, as tables of summaries.

#include "Features/Changes/Model/ChangesWords.h"

#include <QLocale>
#include <QTest>

using namespace quorvel;
using Line = ChangesWords::Line;
using Glyph = ChangesWords::Glyph;

// Feeds tables of git summaries, diff lines and ages to the functions of ChangesWords and compares
// the exact text that comes back. Qt Test calls each _data function first, then runs the function
// of the same name once per row, where QFETCH reads the columns back by name and type. Table cells
// are stored through Qt's meta types, so the optional and struct types used as columns are
// declared to that system ahead of the class.
Q_DECLARE_METATYPE(std::optional<SessionChanges>)
Q_DECLARE_METATYPE(std::optional<ChangesWords::Line>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(DiffLine)

namespace {

// A summary in one line: branch, upstream, remote, then ahead/behind/commits/files/added/removed.
SessionChanges sum(std::optional<QString> branch, std::optional<QString> upstream, std::optional<QString> remote, qint64 ahead,
                   qint64 behind, qint64 commits, qint64 files, qint64 added = 0, qint64 removed = 0, std::optional<bool> pushing = {})
{
    // The values are matched to the members by position. Several neighbours share the type qint64,
    // so a changed member order in SessionChanges would still compile and silently shift the
    // counts.
    return SessionChanges {branch, upstream, remote, ahead, behind, commits, files, added, removed, pushing};
}

// The underscore keeps this name apart from the main function that the macro at the end defines.
const QString main_ = QStringLiteral("main");
const QString origin = QStringLiteral("origin");
const QString originMain = QStringLiteral("origin/main");

} // namespace

class ChangesWordsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tables. The expected words are US English, so the default locale is
    // pinned here and the machine's own settings cannot change them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The rows fix an order of precedence: a running push comes first, then changed files, then
    // commits ahead of the upstream, then commits with no upstream. An expected Line reads glyph,
    // main words, added, removed, trailing words.
    void line_data()
    {
        QTest::addColumn<std::optional<SessionChanges>>("changes");
        QTest::addColumn<std::optional<Line>>("expected");
        const auto none = std::optional<Line>();
        QTest::newRow("no summary") << std::optional<SessionChanges>() << none;
        // Zero removed lines stay a 0 here, while the rows about commits leave both counts unset.
        QTest::newRow("one file, no upstream, no commits")
            << std::optional(sum(main_, {}, {}, 0, 0, 0, 1, 3, 0))
            << std::optional(Line {Glyph::changed, QStringLiteral("1 file changed"), 3, 0, {}});
        QTest::newRow("two files, upstream ahead 1")
            << std::optional(sum(main_, originMain, origin, 1, 0, 1, 2, 5, 1))
            << std::optional(Line {Glyph::changed, QStringLiteral("2 files changed"), 5, 1, QStringLiteral("\u00B7 \u21911 not pushed")});
        // With no upstream the ahead count is 0, so the 4 after the arrow comes from the commit
        // count.
        QTest::newRow("two files, no upstream, 4 commits")
            << std::optional(sum(main_, {}, {}, 0, 0, 4, 2, 5, 1))
            << std::optional(Line {Glyph::changed, QStringLiteral("2 files changed"), 5, 1, QStringLiteral("\u00B7 \u21914 not pushed")});
        QTest::newRow("commits on main, no remote")
            << std::optional(sum(main_, {}, {}, 0, 0, 2, 0))
            << std::optional(Line {Glyph::committed, QStringLiteral("2 commits"), {}, {}, QStringLiteral("on main \u00B7 no remote")});
        QTest::newRow("commits on main, a remote")
            << std::optional(sum(main_, {}, origin, 0, 0, 1, 0))
            << std::optional(Line {Glyph::committed, QStringLiteral("1 commit"), {}, {}, QStringLiteral("on main")});
        // Without a branch the "on main" part drops out, but the dot before "no remote" stays.
        QTest::newRow("detached, no remote")
            << std::optional(sum({}, {}, {}, 0, 0, 2, 0))
            << std::optional(Line {Glyph::committed, QStringLiteral("2 commits"), {}, {}, QStringLiteral("\u00B7 no remote")});
        QTest::newRow("detached, a remote")
            << std::optional(sum({}, {}, origin, 0, 0, 2, 0)) << std::optional(Line {Glyph::committed, QStringLiteral("2 commits"), {}, {}, {}});
        // A branch with no files and no commits gives no line at all, just like an absent summary.
        QTest::newRow("no upstream, nothing") << std::optional(sum(main_, {}, origin, 0, 0, 0, 0)) << none;
        // The main words count the 1 commit ahead; the 3 behind only add a trailing part. Being
        // behind with nothing ahead gives no line, as the "ahead 0, behind 3" row shows.
        QTest::newRow("ahead 1, behind 3")
            << std::optional(sum(main_, originMain, origin, 1, 3, 1, 0))
            << std::optional(Line {Glyph::unpushed, QStringLiteral("1 commit not pushed"), {}, {}, QStringLiteral("to origin/main \u00B7 \u21933 to pull")});
        QTest::newRow("ahead 2, behind 0")
            << std::optional(sum(main_, originMain, origin, 2, 0, 2, 0))
            << std::optional(Line {Glyph::unpushed, QStringLiteral("2 commits not pushed"), {}, {}, QStringLiteral("to origin/main")});
        QTest::newRow("ahead 0, behind 3") << std::optional(sum(main_, originMain, origin, 0, 3, 0, 0)) << none;
        // Four changed files with 9 added and 9 removed would make a changed line; the push hides
        // them and leaves both counts unset.
        QTest::newRow("pushing wins over files")
            << std::optional(sum(main_, originMain, origin, 1, 0, 1, 4, 9, 9, true))
            << std::optional(Line {Glyph::pushing, QStringLiteral("Pushing\u2026"), {}, {}, QStringLiteral("to origin/main")});
        // With no upstream the destination is put together from remote and branch: origin and main
        // give origin/main. The next two rows take parts away, first down to the bare remote, then
        // to no trailing words.
        QTest::newRow("pushing, remote and branch")
            << std::optional(sum(main_, {}, origin, 0, 0, 1, 0, 0, 0, true))
            << std::optional(Line {Glyph::pushing, QStringLiteral("Pushing\u2026"), {}, {}, QStringLiteral("to origin/main")});
        QTest::newRow("pushing, detached with a remote")
            << std::optional(sum({}, {}, origin, 0, 0, 1, 0, 0, 0, true))
            << std::optional(Line {Glyph::pushing, QStringLiteral("Pushing\u2026"), {}, {}, QStringLiteral("to origin")});
        QTest::newRow("pushing, nowhere")
            << std::optional(sum(main_, {}, {}, 0, 0, 1, 0, 0, 0, true)) << std::optional(Line {Glyph::pushing, QStringLiteral("Pushing\u2026"), {}, {}, {}});
    }
    void line()
    {
        QFETCH(std::optional<SessionChanges>, changes);
        QFETCH(std::optional<Line>, expected);
        QCOMPARE(ChangesWords::line(changes), expected);
    }

    // Branch words and push target are checked from the same summary, since one can exist without
    // the other: a detached head has words but no target.
    void branchAndTarget_data()
    {
        QTest::addColumn<std::optional<SessionChanges>>("changes");
        QTest::addColumn<std::optional<QString>>("branch");
        QTest::addColumn<std::optional<QString>>("target");
        QTest::newRow("no summary") << std::optional<SessionChanges>() << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("detached, nothing") << std::optional(sum({}, {}, {}, 0, 0, 0, 0))
                                           << std::optional(QStringLiteral("detached HEAD \u00B7 no remote")) << std::optional<QString>();
        QTest::newRow("main on origin, no upstream") << std::optional(sum(main_, {}, origin, 0, 0, 0, 0))
                                                     << std::optional(QStringLiteral("main \u00B7 not on origin yet")) << std::optional(originMain);
        // The upstream's branch differs from the local one on purpose: the target must be
        // origin/work, not origin/main built from remote and branch.
        QTest::newRow("with upstream") << std::optional(sum(main_, QStringLiteral("origin/work"), origin, 0, 0, 0, 0))
                                       << std::optional(QStringLiteral("main \u2192 origin/work")) << std::optional(QStringLiteral("origin/work"));
        // A remote alone is no push target, although the line shown during a push still names it.
        QTest::newRow("detached with a remote") << std::optional(sum({}, {}, origin, 0, 0, 0, 0))
                                                << std::optional(QStringLiteral("detached HEAD \u00B7 not on origin yet")) << std::optional<QString>();
    }
    void branchAndTarget()
    {
        QFETCH(std::optional<SessionChanges>, changes);
        QFETCH(std::optional<QString>, branch);
        QFETCH(std::optional<QString>, target);
        QCOMPARE(ChangesWords::branch(changes), branch);
        QCOMPARE(ChangesWords::pushTarget(changes), target);
    }

    // A DiffLine here reads kind, text, old number, new number. The quote puts + or - before the
    // text for added and removed lines and a space for the other kinds.
    void quote_data()
    {
        QTest::addColumn<DiffLine>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("added, new number") << DiffLine {DiffLine::Kind::added, QStringLiteral("  let x = 1"), {}, 7}
                                           << QStringLiteral("In src/a.ts, line 7:\n```\n+  let x = 1\n```\n");
        QTest::newRow("removed, old number, hyphen") << DiffLine {DiffLine::Kind::removed, QStringLiteral("gone"), 9, {}}
                                                     << QStringLiteral("In src/a.ts, line 9:\n```\n-gone\n```\n");
        QTest::newRow("context prefers new") << DiffLine {DiffLine::Kind::context, QStringLiteral("same"), 3, 4}
                                             << QStringLiteral("In src/a.ts, line 4:\n```\n same\n```\n");
        // With neither number the heading drops its ", line" part instead of showing a zero.
        QTest::newRow("hunk without numbers") << DiffLine {DiffLine::Kind::hunk, QStringLiteral("@@ -1,3 +1,4 @@"), {}, {}}
                                              << QStringLiteral("In src/a.ts:\n```\n @@ -1,3 +1,4 @@\n```\n");
    }
    void quote()
    {
        QFETCH(DiffLine, line);
        QFETCH(QString, expected);
        QCOMPARE(ChangesWords::quote(QStringLiteral("src/a.ts"), line), expected);
    }

    // Ages are numbers with short units, never named days.
    void age_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seconds") << qint64(30) << QStringLiteral("30 sec. ago");
        // 310 seconds give 5 minutes; the 10 left over are dropped, not rounded.
        QTest::newRow("minutes") << qint64(5 * 60 + 10) << QStringLiteral("5 min. ago");
        QTest::newRow("hours") << qint64(3 * 3600) << QStringLiteral("3 hr. ago");
        // 26 hours before the fixed noon falls on the previous calendar day, the case where a
        // locale could say "yesterday" instead of a number.
        QTest::newRow("one day, not yesterday") << qint64(26 * 3600) << QStringLiteral("1 day ago");
    }
    void age()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        // The present is a fixed UTC moment passed in, so neither the clock nor the time zone of
        // the machine plays a part.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
        QCOMPARE(ChangesWords::age(now.addSecs(-secondsAgo), now), expected);
    }
};

// The guiless main creates no GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(ChangesWordsTest)
#include "test_changes_words.moc"
