/*
 * Checks the words, rows and measures that the command center page draws, by passing fixed inputs
 * to model functions and comparing what they return; no window is opened. Where a slot has a
 * partner ending in _data, the partner fills a table of rows and QTest runs the slot once per row,
 * fetching columns by name. The transcript tests share a fixed zone and a fixed present moment, so
 * their expected labels don't depend on the day they run. The cost tests read the real clock
 * instead, and the setting test writes a settings file in a temporary directory.
 */
#include "Features/CommandCenter/Model/CommandCenterCircleShape.h"
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/CommandCenter/Model/VoiceTranscriptRows.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace quorvel;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(VoicePhase)

namespace {

// Must stay above kNow, which is built from it: constants in one source file are initialised from
// top to bottom.
const QTimeZone kZone("Europe/Berlin");
// A Thursday afternoon in the test's calendar.
const QDateTime kNow(QDate(2026, 3, 12), QTime(15, 0), kZone);

// Builds a wall clock time in kZone, counted in calendar days from kNow. A negative daysBack goes
// forward: at(-1, 9) is 13 March at 09:00.
QDateTime at(int daysBack, int hour, int minute = 0)
{
    return QDateTime(kNow.date().addDays(-daysBack), QTime(hour, minute), kZone);
}

// The default text is not empty on purpose: rows() drops some entries without text, so a test that
// is about emptiness passes {} itself.
VoiceEntry entry(const QString &id, const QDateTime &when, VoiceEntry::Kind kind = VoiceEntry::Kind::you, const QString &text = u"words"_s)
{
    VoiceEntry e;
    e.id = id;
    e.kind = kind;
    e.at = when;
    e.text = text;
    return e;
}

// Everything but the id and the time is constant, so two lines made with the same arguments
// compare equal. dividerIdsAndPayloads relies on that.
CommandCenterLine line(const QString &id, const QDateTime &when)
{
    CommandCenterLine l;
    l.id = id;
    l.at = when;
    l.kind = u"you"_s;
    l.text = u"typed"_s;
    l.macId = u"m1"_s;
    return l;
}

// "D:label" for a divider, the row id otherwise.
QStringList shape(const std::vector<VoiceTranscriptRows::Row> &rows)
{
    QStringList out;
    for (const auto &row : rows)
        out << (row.divider() ? u"D:"_s + row.divider()->label : row.rowId());
    return out;
}

} // namespace

// A failing QVERIFY or QCOMPARE returns from its slot at once, so later lines may rely on what
// earlier ones checked, such as a pointer not being null.
class TestCommandCenterPageWords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Without the system's time zone data the dates above would be invalid. When initTestCase
        // fails, QTest skips the other slots, so the cause is reported once rather than as many
        // wrong labels.
        QVERIFY(kZone.isValid());
        // Some calls below pass no locale yet expect English words, so the default is pinned
        // instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Today is split at 12:00 and 18:00, one day back is "Yesterday", two to six days back give
    // the weekday, and anything older or later gives day and month. Rows sit on both sides of
    // these edges.
    void dividerLabels_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("label");
        QTest::newRow("11:59") << at(0, 11, 59) << u"en_US"_s << u"This morning"_s;
        QTest::newRow("midnight today") << at(0, 0, 0) << u"en_US"_s << u"This morning"_s;
        QTest::newRow("12:00") << at(0, 12) << u"en_US"_s << u"This afternoon"_s;
        QTest::newRow("17:59") << at(0, 17, 59) << u"en_US"_s << u"This afternoon"_s;
        // This is three hours after kNow and still gets today's wording: the label depends on the
        // calendar day and the hour, not on whether the moment has passed.
        QTest::newRow("18:00") << at(0, 18) << u"en_US"_s << u"This evening"_s;
        QTest::newRow("yesterday late") << at(1, 23, 30) << u"en_US"_s << u"Yesterday"_s;
        QTest::newRow("two days back") << at(2, 9) << u"en_US"_s << u"Tuesday"_s;
        // Six days before Thursday 12 March is Friday 6 March, the furthest day whose weekday name
        // is unambiguous. Seven days back would be "Thursday" again, the same name as today, so
        // the next row expects a date.
        QTest::newRow("six days back") << at(6, 9) << u"en_US"_s << u"Friday"_s;
        QTest::newRow("seven days back") << at(7, 9) << u"en_US"_s << u"Mar 5"_s;
        // A date after today must not be taken for a recent weekday, although it is only one day
        // away.
        QTest::newRow("a later day") << at(-1, 9) << u"en_US"_s << u"Mar 13"_s;
        // The year is left out even when it differs from the current one.
        QTest::newRow("last year") << QDateTime(QDate(2025, 12, 24), QTime(9, 0), kZone) << u"en_US"_s << u"Dec 24"_s;
        // The locale decides the weekday's name and, in the two rows below, the order of day and
        // month and the form of the month.
        QTest::newRow("weekday in German") << at(6, 9) << u"de_DE"_s << u"Freitag"_s;
        QTest::newRow("day before month in German") << at(7, 9) << u"de_DE"_s << u"5. März"_s;
        QTest::newRow("day before month in British") << at(7, 9) << u"en_GB"_s << u"5 Mar"_s;
    }

    void dividerLabels()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, locale);
        QFETCH(QString, label);
        QCOMPARE(VoiceTranscriptRows::dividerLabel(date, kNow, kZone, QLocale(locale)), label);
    }

    void dividerFollowsTheCalendarsZone()
    {
        // 23:30 in Berlin the day before is already today in Tokyo.
        const QTimeZone tokyo("Asia/Tokyo");
        QVERIFY(tokyo.isValid());
        const QDateTime late = at(1, 23, 30);
        QCOMPARE(VoiceTranscriptRows::dividerLabel(late, kNow, kZone), u"Yesterday"_s);
        // 23:30 in Berlin is 07:30 on 12 March in Tokyo, and kNow is 23:00 there on that same day.
        // Both moments must be converted to the given zone before their days are compared.
        QCOMPARE(VoiceTranscriptRows::dividerLabel(late, kNow, tokyo), u"This morning"_s);
    }

    // Spoken entries and typed lines go in as two lists and come out as one in time order, with a
    // divider wherever the label changes. The shape column uses the notation of the helper of that
    // name.
    void rowsShape_data()
    {
        using K = VoiceEntry::Kind;
        QTest::addColumn<std::vector<VoiceEntry>>("spoken");
        QTest::addColumn<std::vector<CommandCenterLine>>("typed");
        QTest::addColumn<QStringList>("shape");
        QTest::newRow("nothing") << std::vector<VoiceEntry> {} << std::vector<CommandCenterLine> {} << QStringList {};
        // Even a single item gets a divider above it, while the empty case above yields no rows at
        // all.
        QTest::newRow("one item") << std::vector<VoiceEntry> {entry(u"a"_s, at(0, 9))} << std::vector<CommandCenterLine> {}
                                  << QStringList {u"D:This morning"_s, u"a"_s};
        QTest::newRow("one typed line") << std::vector<VoiceEntry> {} << std::vector<CommandCenterLine> {line(u"a"_s, at(0, 9))}
                                        << QStringList {u"D:This morning"_s, u"typed-a"_s};
        QTest::newRow("noon splits")
            << std::vector<VoiceEntry> {entry(u"a"_s, at(0, 11, 59)), entry(u"b"_s, at(0, 12)), entry(u"c"_s, at(0, 18))}
            << std::vector<CommandCenterLine> {}
            << QStringList {u"D:This morning"_s, u"a"_s, u"D:This afternoon"_s, u"b"_s, u"D:This evening"_s, u"c"_s};
        // The two entries are only 40 minutes apart; the change of calendar day is what puts a
        // divider between them.
        QTest::newRow("across midnight") << std::vector<VoiceEntry> {entry(u"a"_s, at(1, 23, 30)), entry(u"b"_s, at(0, 0, 10))}
                                         << std::vector<CommandCenterLine> {}
                                         << QStringList {u"D:Yesterday"_s, u"a"_s, u"D:This morning"_s, u"b"_s};
        // Both items have the id "a" and the same time. The "typed-" prefix keeps their row ids
        // distinct, and the fixed order on a tie keeps the list stable.
        QTest::newRow("a tie goes spoken first under one divider")
            << std::vector<VoiceEntry> {entry(u"a"_s, at(0, 9))} << std::vector<CommandCenterLine> {line(u"a"_s, at(0, 9))}
            << QStringList {u"D:This morning"_s, u"a"_s, u"typed-a"_s};
        // Only today is split into parts of the day: 09:00, 20:00 and 21:00 seven days back all
        // stand under "Mar 5". The typed line at 21:00 joins the spoken ones there without a
        // divider of its own, and three days back is Monday 9 March.
        QTest::newRow("days share their dividers")
            << std::vector<VoiceEntry> {entry(u"a"_s, at(7, 9)), entry(u"b"_s, at(7, 20)), entry(u"c"_s, at(3, 9))}
            << std::vector<CommandCenterLine> {line(u"x"_s, at(7, 21)), line(u"y"_s, at(3, 10))}
            << QStringList {u"D:Mar 5"_s, u"a"_s, u"b"_s, u"typed-x"_s, u"D:Monday"_s, u"c"_s, u"typed-y"_s};
        // The entry without text is the last one here, and being last doesn't save an entry of
        // kind it.
        QTest::newRow("empty it never shows")
            << std::vector<VoiceEntry> {entry(u"a"_s, at(0, 9)), entry(u"b"_s, at(0, 9, 1), K::it, {})}
            << std::vector<CommandCenterLine> {} << QStringList {u"D:This morning"_s, u"a"_s};
        // The same empty text at the end is kept when the kind is you; the row after this one
        // shows that it goes as soon as another entry follows.
        QTest::newRow("empty you shows while it is the last")
            << std::vector<VoiceEntry> {entry(u"a"_s, at(0, 9), K::it), entry(u"b"_s, at(0, 9, 1), K::you, {})}
            << std::vector<CommandCenterLine> {} << QStringList {u"D:This morning"_s, u"a"_s, u"b"_s};
        QTest::newRow("empty you before the last goes")
            << std::vector<VoiceEntry> {entry(u"a"_s, at(0, 9), K::you, {}), entry(u"b"_s, at(0, 9, 1), K::it)}
            << std::vector<CommandCenterLine> {} << QStringList {u"D:This morning"_s, u"b"_s};
        // For these three kinds the text doesn't decide whether the row appears: the first two are
        // kept although they are not last.
        QTest::newRow("empty receipt and events show")
            << std::vector<VoiceEntry> {entry(u"a"_s, at(0, 9), K::receipt, {}), entry(u"b"_s, at(0, 9, 1), K::finished, {}),
                   entry(u"c"_s, at(0, 9, 2), K::listening, {})}
            << std::vector<CommandCenterLine> {} << QStringList {u"D:This morning"_s, u"a"_s, u"b"_s, u"c"_s};
    }

    void rowsShape()
    {
        QFETCH(std::vector<VoiceEntry>, spoken);
        QFETCH(std::vector<CommandCenterLine>, typed);
        QFETCH(QStringList, shape);
        // The leading :: is needed because the fetched column is a local variable named shape,
        // which hides the helper function.
        QCOMPARE(::shape(VoiceTranscriptRows::rows(spoken, typed, kNow, kZone, QLocale(u"en_US"_s))), shape);
    }

    // A divider's id joins the calendar date and the label, so "This morning" and "This afternoon"
    // of one day have different ids, and so do the mornings of two days.
    void dividerIdsAndPayloads()
    {
        const auto rows = VoiceTranscriptRows::rows({entry(u"a"_s, at(1, 23, 30))}, {line(u"t"_s, at(0, 0, 10))}, kNow, kZone);
        // Two items on different days make four rows: divider, spoken entry, divider, typed line.
        // The indexes below depend on this order.
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(rows[0].rowId(), u"divider-2026-03-11-Yesterday"_s);
        QCOMPARE(rows[2].rowId(), u"divider-2026-03-12-This morning"_s);
        QVERIFY(rows[1].entry());
        QCOMPARE(rows[1].entry()->id, u"a"_s);
        QVERIFY(rows[3].typed());
        QCOMPARE(*rows[3].typed(), line(u"t"_s, at(0, 0, 10)));
        // Equal rows are the same case with equal payloads.
        QCOMPARE(rows, VoiceTranscriptRows::rows({entry(u"a"_s, at(1, 23, 30))}, {line(u"t"_s, at(0, 0, 10))}, kNow, kZone));
        // The dividers agree in their first field and differ only in the second, so equality has
        // to look at both.
        QVERIFY(!(VoiceTranscriptRows::Row {VoiceTranscriptRows::Divider {u"x"_s, u"a"_s}}
                  == VoiceTranscriptRows::Row {VoiceTranscriptRows::Divider {u"x"_s, u"b"_s}}));
    }

    // The phase is decided first. Failed shows its own words if it has any; otherwise it reads
    // like ready, where only the key matters. Paused prefers the note over the cost, and the
    // remaining phases show the cost.
    void statusLine_data()
    {
        QTest::addColumn<VoicePhase>("phase");
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<double>("dollars");
        QTest::addColumn<QString>("line");
        const QString ask = u"Ask what your sessions are doing, or tell one what to do."_s;
        const QString add = u"Add an API key to start: click the circle."_s;
        using P = VoicePhaseKind;
        QTest::newRow("failed") << VoicePhase(P::failed, u"The key was refused."_s) << true << std::optional<QString>() << 1.0
                                << u"The key was refused."_s;
        QTest::newRow("failed without words") << VoicePhase(P::failed) << false << std::optional<QString>() << 1.0 << add;
        // Both a note and a cost are given, and neither may appear while the phase is ready.
        QTest::newRow("ready with a key") << VoicePhase(P::ready) << true << std::optional<QString>(u"note"_s) << 1.0 << ask;
        QTest::newRow("ready without") << VoicePhase(P::ready) << false << std::optional<QString>() << 1.0 << add;
        QTest::newRow("paused with a note") << VoicePhase(P::paused) << true << std::optional<QString>(u"Back in a minute"_s) << 1.0
                                            << u"Back in a minute"_s;
        QTest::newRow("paused without") << VoicePhase(P::paused) << true << std::optional<QString>() << 0.5
                                        << u"$0.50 this conversation"_s;
        QTest::newRow("connecting from zero") << VoicePhase(P::connecting) << true << std::optional<QString>() << 0.0
                                              << u"$0.00 this conversation"_s;
        // The note is ignored here, unlike in the paused phase. The amount is rounded to two
        // decimals: 3.456 becomes $3.46.
        QTest::newRow("listening") << VoicePhase(P::listening) << true << std::optional<QString>(u"note"_s) << 3.456
                                   << u"$3.46 this conversation"_s;
        // A negative sum is shown as zero, and the missing key makes no difference once a
        // conversation is under way.
        QTest::newRow("thinking") << VoicePhase(P::thinking) << false << std::optional<QString>() << -2.0
                                  << u"$0.00 this conversation"_s;
        QTest::newRow("speaking") << VoicePhase(P::speaking) << true << std::optional<QString>() << 12.0
                                  << u"$12.00 this conversation"_s;
    }

    void statusLine()
    {
        QFETCH(VoicePhase, phase);
        QFETCH(bool, hasKey);
        QFETCH(std::optional<QString>, note);
        QFETCH(double, dollars);
        QFETCH(QString, line);
        QCOMPARE(CommandCenterPageWords::statusLine(phase, hasKey, note, dollars), line);
    }

    void keyHint()
    {
        const QString hint = u"Want to talk out loud? Add an OpenAI or Gemini key on your "_s;
        // With a key there is nothing to hint at, and the result is no value rather than an empty
        // string.
        QCOMPARE(CommandCenterPageWords::keyHint(true, ComputerWord {true}), std::nullopt);
        // The flag in ComputerWord chooses the last word: true gives "Mac", false gives
        // "computer". ComputerWord::of derives it from a paired daemon's os, which the later
        // checks cover.
        QCOMPARE(CommandCenterPageWords::keyHint(false, ComputerWord {true}), std::optional<QString>(hint + u"Mac"_s));
        QCOMPARE(CommandCenterPageWords::keyHint(false, ComputerWord {false}), std::optional<QString>(hint + u"computer"_s));
        PairedDaemon linux;
        linux.os = u"linux"_s;
        PairedDaemon mac;
        mac.os = u"macos"_s;
        PairedDaemon unnamed;
        QCOMPARE(CommandCenterPageWords::keyHint(false, ComputerWord::of(linux)), std::optional<QString>(hint + u"computer"_s));
        QCOMPARE(CommandCenterPageWords::keyHint(false, ComputerWord::of(mac)), std::optional<QString>(hint + u"Mac"_s));
        // An absent os is this machine's own kind.
        QCOMPARE(CommandCenterPageWords::keyHint(false, ComputerWord::of(unnamed)), std::optional<QString>(hint + u"computer"_s));
    }

    // Without a typed thread the controls are shown whatever the setting and key. With one, a
    // stored true or false decides, and with no usable value the controls follow the key. A live
    // conversation shows them in every case, even over a stored false.
    void outLoudMatrix_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("typedThread");
        QTest::addColumn<bool>("anyKey");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("shown");
        const QVariant absent;
        const QVariant off(false);
        const QVariant on(true);
        // A value of the wrong type, as a settings file may contain. Its rows expect the same
        // results as the absent ones.
        const QVariant text(u"loud"_s);
        struct Case {
            const char *name;
            QVariant stored;
            bool typed, key, live, shown;
        };
        const Case cases[] = {
            {"absent, no thread", absent, false, false, false, true},
            {"false, no thread", off, false, true, false, true},
            {"text, no thread", text, false, false, false, true},
            {"absent, thread, key", absent, true, true, false, true},
            {"absent, thread, no key", absent, true, false, false, false},
            {"absent, thread, no key, live", absent, true, false, true, true},
            {"false, thread, key", off, true, true, false, false},
            {"false, thread, key, live", off, true, true, true, true},
            {"true, thread, key", on, true, true, false, true},
            {"text, thread, key", text, true, true, false, true},
            {"text, thread, no key", text, true, false, false, false},
            {"text, thread, no key, live", text, true, false, true, true},
        };
        for (const Case &c : cases)
            QTest::newRow(c.name) << c.stored << c.typed << c.key << c.live << c.shown;
    }

    void outLoudMatrix()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, typedThread);
        QFETCH(bool, anyKey);
        QFETCH(bool, live);
        QFETCH(bool, shown);
        // Each data row gets its own settings file, so a value stored by one row can't be read by
        // the next.
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(u"settings.conf"_s));
        // An invalid QVariant stands for a setting that was never written, so the key is left out
        // of the file altogether.
        if (stored.isValid())
            store.setValue(settings::talkOutLoud.key(), stored);
        const auto setting = CommandCenterPageWords::outLoudSetting(store);
        // The type is tested, not the converted value: QVariant turns the text "loud" into true,
        // while outLoudSetting must report no value for it.
        if (stored.typeId() == QMetaType::Bool)
            QCOMPARE(setting, std::optional<bool>(stored.toBool()));
        else
            QCOMPARE(setting, std::nullopt);
        const auto shows = CommandCenterPageWords::showsSpokenControls(typedThread, anyKey, setting);
        // Without a typed thread showsSpokenControls gives no answer at all, and
        // spokenControlsShown then takes the missing answer as shown.
        QCOMPARE(shows.has_value(), typedThread);
        QCOMPARE(CommandCenterPageWords::spokenControlsShown(shows, live), shown);
    }

    // The word is the last component of the first path that names a project. Pinned paths are
    // tried before recent ones, and "~" and "/" are passed over.
    void projectWord_data()
    {
        QTest::addColumn<QStringList>("pinned");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<std::optional<QString>>("word");
        QTest::newRow("nothing known") << QStringList {} << QStringList {} << std::optional<QString>();
        QTest::newRow("only home") << QStringList {u"~"_s} << QStringList {u"/"_s} << std::optional<QString>();
        // The pinned "~" is skipped, then the first recent path wins, giving "app" and not
        // "other".
        QTest::newRow("inside home") << QStringList {u"~"_s} << QStringList {u"~/app"_s, u"~/other"_s} << std::optional<QString>(u"app"_s);
        QTest::newRow("trailing slash") << QStringList {u"/srv/site/"_s} << QStringList {} << std::optional<QString>(u"site"_s);
        QTest::newRow("pinned first") << QStringList {u"~/code/pinned"_s} << QStringList {u"~/recent"_s} << std::optional<QString>(u"pinned"_s);
        // No component is left once the slashes are removed, so the path itself is returned rather
        // than an empty word.
        QTest::newRow("only slashes") << QStringList {u"//"_s} << QStringList {} << std::optional<QString>(u"//"_s);
    }

    void projectWord()
    {
        QFETCH(QStringList, pinned);
        QFETCH(QStringList, recent);
        QFETCH(std::optional<QString>, word);
        QCOMPARE(CommandCenterPageWords::projectWord(pinned, recent), word);
    }

    // The match suffix appears for a confidence below 1, as a whole percentage, but not for values
    // that are no usable number, nor when the delivery failed.
    void receiptHeadline_data()
    {
        QTest::addColumn<std::optional<VoiceEntry::Delivery>>("delivery");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<double>>("confidence");
        QTest::addColumn<QString>("headline");
        using D = VoiceEntry::Delivery;
        const std::optional<QString> login(u"Login page"_s);
        const double huge = 1e300;
        QTest::newRow("0.875") << std::optional<D>(D::sent) << login << std::optional<double>(0.875) << u"Sent to Login page · matched 88%"_s;
        // 12.5 % tells the rounding modes apart: halves away from zero give 13, halves to even
        // would give 12. 0.125 is exact in binary, so the tie is real. The row also shows that a
        // receipt without a delivery reads as sent.
        QTest::newRow("0.125 halves away") << std::optional<D>() << login << std::optional<double>(0.125) << u"Sent to Login page · matched 13%"_s;
        // 99.6 % rounds to 100 and still gets the suffix, because the test against 1 is made on
        // the confidence and not on the rounded figure. The next row, exactly 1, has none.
        QTest::newRow("0.996") << std::optional<D>(D::sent) << login << std::optional<double>(0.996) << u"Sent to Login page · matched 100%"_s;
        QTest::newRow("1") << std::optional<D>(D::sent) << login << std::optional<double>(1.0) << u"Sent to Login page"_s;
        QTest::newRow("none") << std::optional<D>(D::sent) << login << std::optional<double>() << u"Sent to Login page"_s;
        QTest::newRow("not a number") << std::optional<D>(D::sent) << login << std::optional<double>(std::numeric_limits<double>::quiet_NaN())
                                      << u"Sent to Login page"_s;
        // A percentage this large doesn't fit a 64-bit integer, and converting such a double is
        // undefined in C++, so the suffix has to be ruled out before the conversion.
        QTest::newRow("beyond 64 bits") << std::optional<D>(D::sent) << login << std::optional<double>(-huge) << u"Sent to Login page"_s;
        QTest::newRow("minus infinity") << std::optional<D>(D::sent) << login
                                        << std::optional<double>(-std::numeric_limits<double>::infinity()) << u"Sent to Login page"_s;
        QTest::newRow("queued") << std::optional<D>(D::queued) << login << std::optional<double>(0.5) << u"Queued for Login page · matched 50%"_s;
        QTest::newRow("failed has no suffix") << std::optional<D>(D::failed) << login << std::optional<double>(0.5) << u"Not sent to Login page"_s;
        QTest::newRow("no title") << std::optional<D>(D::sent) << std::optional<QString>() << std::optional<double>() << u"Sent to a session"_s;
    }

    void receiptHeadline()
    {
        QFETCH(std::optional<VoiceEntry::Delivery>, delivery);
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<double>, confidence);
        QFETCH(QString, headline);
        VoiceEntry e = entry(u"r"_s, kNow, VoiceEntry::Kind::receipt);
        e.delivery = delivery;
        e.title = title;
        e.confidence = confidence;
        QCOMPARE(CommandCenterPageWords::receiptHeadline(e), headline);
    }

    // A negative or undefined sum must still give a readable amount, so both come out as $0.00.
    void todaysCost_data()
    {
        QTest::addColumn<double>("dollars");
        QTest::addColumn<QString>("text");
        QTest::newRow("3.456") << 3.456 << u"Today $3.46"_s;
        QTest::newRow("0.42") << 0.42 << u"Today $0.42"_s;
        QTest::newRow("negative") << -1.0 << u"Today $0.00"_s;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"Today $0.00"_s;
    }

    void todaysCost()
    {
        QFETCH(double, dollars);
        QFETCH(QString, text);
        // One reading of the clock serves the day keys and the lookup, so midnight passing during
        // the test can't put them on different days.
        const QDateTime now = QDateTime::currentDateTime();
        VoiceTranscript transcript;
        // Yesterday's 9 dollars come first in the list, so picking the first day or adding up all
        // days would show in the text.
        transcript.days.push_back(VoiceDay {VoiceTranscript::dayKey(now.addDays(-1)), {}, 9.0, std::nullopt});
        transcript.days.push_back(VoiceDay {VoiceTranscript::dayKey(now), {}, dollars, std::nullopt});
        const auto entries = CommandCenterPageWords::menuEntries(CommandCenterPageWords::todayDollars(transcript, now), false, VoicePhase());
        QCOMPARE(entries.front().text, text);
    }

    // Covers a transcript with no days at all and one that holds only another day; both cost 0.
    void noDayForTodayCostsNothing()
    {
        const QDateTime now = QDateTime::currentDateTime();
        VoiceTranscript transcript;
        QCOMPARE(CommandCenterPageWords::todayDollars(transcript, now), 0.0);
        transcript.days.push_back(VoiceDay {VoiceTranscript::dayKey(now.addDays(-1)), {}, 9.0, std::nullopt});
        QCOMPARE(CommandCenterPageWords::todayDollars(transcript, now), 0.0);
    }

    // The shape is built from a position between 0, the large circle, and 1, the compact one, and
    // its measures run linearly between the two. At 0.5 the side is (272 + 88) / 2 = 180 and the
    // disc (160 + 60) / 2 = 110.
    void circleMeasures()
    {
        const CommandCenterCircleShape large {0};
        const CommandCenterCircleShape compact {1};
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // macro arguments. The compact content scale below, 0.375, equals 60 / 160, the ratio of
        // the two discs.
        QCOMPARE((std::array<qreal, 5> {large.side(), large.disc(), large.halo(), large.spinner(), large.contentScale()}),
                 (std::array<qreal, 5> {272, 160, 216, 216, 1}));
        QCOMPARE((std::array<qreal, 5> {compact.side(), compact.disc(), compact.halo(), compact.spinner(), compact.contentScale()}),
                 (std::array<qreal, 5> {88, 60, 88, 80, 0.375}));
        const CommandCenterCircleShape half {0.5};
        QCOMPARE(half.side(), 180.0);
        QCOMPARE(half.disc(), 110.0);
    }

    // The amplitude is eight times the level, held between 0 and 1: 0.0625 gives 0.5, and from
    // 0.125 upwards it stays at 1. A level that is not a number counts as silence.
    void circleAmplitude_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<qreal>("amplitude");
        QTest::newRow("silence") << 0.0f << 0.0;
        QTest::newRow("half") << 0.0625f << 0.5;
        QTest::newRow("0.125 saturates") << 0.125f << 1.0;
        QTest::newRow("loud") << 3.0f << 1.0;
        QTest::newRow("negative") << -0.5f << 0.0;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.0;
    }

    void circleAmplitude()
    {
        QFETCH(float, level);
        QFETCH(qreal, amplitude);
        QCOMPARE(CommandCenterCircleShape::amplitude(level), amplitude);
    }

    void circleBars()
    {
        // Still bars (muted, silent) stand at 30 % of their peaks whatever the time.
        const std::array<qreal, 5> still {8.4, 16.8, 12, 19.2, 9.6};
        // The times lie far apart so that any movement left at level 0 would show in at least one
        // of them.
        for (double t : {0.0, 1.3, 812345.25}) {
            const auto bars = CommandCenterCircleShape::barHeights(0, t, false);
            for (size_t i = 0; i < bars.size(); ++i)
                QVERIFY(qFuzzyCompare(bars[i], still[i]));
        }
        // With reduce motion a full level reaches every peak.
        const auto full = CommandCenterCircleShape::barHeights(1, 12.0, true);
        for (size_t i = 0; i < full.size(); ++i)
            QVERIFY(qFuzzyCompare(full[i], CommandCenterCircleShape::kPeaks[i]));
        // At t = 0 the first bar's wave is 0.6.
        QVERIFY(qFuzzyCompare(CommandCenterCircleShape::barHeights(1, 0, false)[0], 28 * (0.3 + 0.7 * 0.6)));
        // The spinner turns 180 degrees a second and wraps at a full turn: 3 seconds make 540
        // degrees, shown as 180. A negative time keeps its sign, and reduce motion holds the angle
        // at 0.
        QCOMPARE(CommandCenterCircleShape::spinnerAngle(0.5, false), 90.0);
        QCOMPARE(CommandCenterCircleShape::spinnerAngle(3.0, false), 180.0);
        QCOMPARE(CommandCenterCircleShape::spinnerAngle(-0.5, false), -90.0);
        QCOMPARE(CommandCenterCircleShape::spinnerAngle(3.0, true), 0.0);
    }

    // Two things vary independently: whether the page shows turns Open into Close, and a phase
    // with a conversation under way adds End Conversation. Failed counts as being at rest.
    void menuEntriesByPhase_data()
    {
        QTest::addColumn<VoicePhase>("phase");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<QStringList>("texts");
        const QString cost = u"Today $0.00"_s;
        using P = VoicePhaseKind;
        const QStringList atRest {cost, u"-"_s, u"Open Command Center"_s, u"-"_s, u"Settings…"_s};
        const QStringList live {cost, u"-"_s, u"Close Command Center"_s, u"End Conversation"_s, u"-"_s, u"Settings…"_s};
        QTest::newRow("ready") << VoicePhase(P::ready) << false << atRest;
        QTest::newRow("failed") << VoicePhase(P::failed, u"x"_s) << false << atRest;
        // The kind's number goes into the name so that a failing row can be told from the others.
        // QTest::newRow copies the name, so the temporary string behind qPrintable lives long
        // enough.
        for (P kind : {P::connecting, P::listening, P::thinking, P::speaking, P::paused})
            QTest::newRow(qPrintable(u"live %1"_s.arg(int(kind)))) << VoicePhase(kind) << true << live;
        QTest::newRow("shown at rest") << VoicePhase(P::ready) << true
                                       << QStringList {cost, u"-"_s, u"Close Command Center"_s, u"-"_s, u"Settings…"_s};
    }

    void menuEntriesByPhase()
    {
        QFETCH(VoicePhase, phase);
        QFETCH(bool, shows);
        QFETCH(QStringList, texts);
        QStringList got;
        // Dividers are written as "-", so their places are compared along with the texts.
        for (const auto &e : CommandCenterPageWords::menuEntries(0, shows, phase))
            got << (e.kind == CommandCenterPageWords::MenuEntry::Kind::divider ? u"-"_s : e.text);
        QCOMPARE(got, texts);
    }
};

// Runs on a QCoreApplication without a GUI, so the tests need no display and the code they call
// must not need one either.
QTEST_GUILESS_MAIN(TestCommandCenterPageWords)
#include "test_command_center_page_words.moc"
