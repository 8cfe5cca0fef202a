// The address rules (typed text to an address, display text, tab titles, local ports, history
// keys), the suggestion sections, the page scheme cycle and the status pill's words and
// colours, each as a table.

#include "Features/Browser/Model/BrowserAddress.h"
#include "Features/Browser/Model/BrowserSuggestions.h"
#include "Features/Browser/Model/PageScheme.h"
#include "Features/Browser/Model/StatusPill.h"

#include <QTest>
#include <QTimeZone>

using namespace quorvel;
namespace ba = quorvel::browserAddress;

// addColumn and QFETCH pass values through QVariant, which needs these types declared. The macro
// must stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::vector<BrowserHistory::Entry>)
Q_DECLARE_METATYPE(statusPill::Status)
Q_DECLARE_METATYPE(statusPill::Tint)
Q_DECLARE_METATYPE(BrowserScheme)

namespace {

// Builds the expected search address without calling browserURL. Everything but unreserved
// characters is escaped, so a space becomes %20 and a typed plus becomes %2B; left as it is, that
// plus could be read as a space.
QString search(const QString &text)
{
    return ba::searchEndpoint + QStringLiteral("?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Each entry gets the same visit time, so the order of suggestions in these tests comes from the
// order of the list alone.
BrowserHistory::Entry entry(const char *url, std::optional<QString> title = std::nullopt, std::optional<QString> typed = std::nullopt)
{
    return {QUrl(QString::fromUtf8(url)), title, typed, QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc())};
}

// Flattens the sections into one list: the title in brackets, then the ids under it. An empty
// section would still show as a lone title, so an expected empty list means that there are no
// sections at all.
QStringList ids(const std::vector<BrowserSuggestions::Section> &sections)
{
    QStringList out;
    for (const auto &s : sections) {
        out << QStringLiteral("[") + s.title + QStringLiteral("]");
        for (const auto &g : s.suggestions)
            out << g.id();
    }
    return out;
}

} // namespace

// Most tests are a pair: Qt Test runs the _data function once to fill the table, then the function
// of the same name for each row. QFETCH finds a column by its name and type, so the variable, the
// column name and the column type must change together. The objects tested are plain values or
// free functions, so no state passes from one row to the next.
class TestBrowserRules : public QObject {
    Q_OBJECT

private slots:
    void typedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("empty") << "" << "";
        QTest::newRow("spaces") << "   " << "";
        QTest::newRow("line break") << "\n" << "";
        // A bare number from 1 to 65535 is a port on this computer. It is read as a number and
        // written out again, which is how the plus sign and the leading zero of the next two rows
        // vanish.
        QTest::newRow("3000") << "3000" << "http://localhost:3000";
        QTest::newRow("+3000") << "+3000" << "http://localhost:3000";
        QTest::newRow("03000") << "03000" << "http://localhost:3000";
        QTest::newRow("1") << "1" << "http://localhost:1";
        QTest::newRow("65535") << "65535" << "http://localhost:65535";
        // Numbers outside the port range are searched for, not rejected. That includes one too
        // long for an integer, two rows down, where the failed conversion must not yield some
        // port.
        QTest::newRow("0") << "0" << search("0");
        QTest::newRow("-1") << "-1" << search("-1");
        QTest::newRow("65536") << "65536" << search("65536");
        QTest::newRow("overflow") << "99999999999999999999999" << search("99999999999999999999999");
        QTest::newRow("localhost") << "localhost" << "http://localhost";
        // Read directly as a URL, this would have the scheme "localhost" and the path "3000". The
        // host and port have to be recognised before the text is judged by its scheme.
        QTest::newRow("localhost:3000") << "localhost:3000" << "http://localhost:3000";
        // The parser lower-cases the host; the rest is the typed text.
        QTest::newRow("LOCALHOST:5173/app") << "LOCALHOST:5173/app" << "http://localhost:5173/app";
        QTest::newRow("127.0.0.1:8000/docs") << "127.0.0.1:8000/docs" << "http://127.0.0.1:8000/docs";
        QTest::newRow("0.0.0.0:4000") << "0.0.0.0:4000" << "http://0.0.0.0:4000";
        QTest::newRow("myapp.localhost:3000") << "myapp.localhost:3000" << "http://myapp.localhost:3000";
        // Names ending in .local get http like localhost, whereas the private network address in
        // the next row gets https like any remote host.
        QTest::newRow("printer.local") << "printer.local" << "http://printer.local";
        QTest::newRow("lan address") << "192.168.1.20:8080" << "https://192.168.1.20:8080";
        QTest::newRow("example.com") << "example.com" << "https://example.com";
        QTest::newRow("path and query") << "example.com/path?x=1" << "https://example.com/path?x=1";
        QTest::newRow("port") << "example.com:8443" << "https://example.com:8443";
        QTest::newRow("full http") << "http://example.com" << "http://example.com";
        QTest::newRow("full HTTPS") << "HTTPS://Example.com/a" << "https://example.com/a";
        QTest::newRow("full with space") << "http://example.com/a b" << "http://example.com/a%20b";
        // Schemes other than http and https are not opened. The whole text, scheme included,
        // becomes the search.
        QTest::newRow("ftp") << "ftp://files.example.com" << search("ftp://files.example.com");
        QTest::newRow("mailto") << "mailto:someone" << search("mailto:someone");
        QTest::newRow("words") << "how to bake bread" << search("how to bake bread");
        QTest::newRow("words with a host") << "example.com is down" << search("example.com is down");
        // A host needs a dot with something on both sides, unless it is a local name. One word, a
        // leading dot and a trailing dot therefore all end as searches.
        QTest::newRow("no dot") << "example" << search("example");
        QTest::newRow("leading dot") << ".com" << search(".com");
        QTest::newRow("trailing dot") << "example." << search("example.");
        QTest::newRow("trimmed") << "  example.com\n" << "https://example.com";
        // These characters have a meaning inside a query. Unescaped, the & would start a second
        // parameter and the # would cut off the rest as a fragment.
        QTest::newRow("query signs stay words") << "a+b & c=d #e" << search("a+b & c=d #e");
    }
    void typedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const auto url = ba::browserURL(typed);
        // An empty expectation means no address at all, and the test has to stop here because
        // there is nothing to dereference.
        if (expected.isEmpty()) {
            QVERIFY(!url);
            return;
        }
        // QVERIFY leaves the function when it fails, so the next line is reached only with an
        // address to read.
        QVERIFY(url);
        QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    }

    void searchAddressesAreKnown()
    {
        // Ties the two functions together: what browserURL builds for words must be recognised as
        // a search, and an ordinary site must not be.
        QVERIFY(ba::isSearchAddress(*ba::browserURL("how to bake bread")));
        QVERIFY(!ba::isSearchAddress(*ba::browserURL("example.com")));
        // Decoding the query gives back the typed words, so the escaping loses nothing.
        QCOMPARE(QUrl(*ba::browserURL("a b")).query(QUrl::FullyDecoded), QStringLiteral("q=a b"));
    }

    // Only a root slash that ends the address is dropped. As soon as a query or fragment follows,
    // the slash stays, and even the empty query of a lone "?" counts as one. A folder's closing
    // slash is part of its path and stays too.
    void displayText_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("root") << "https://example.com/" << "https://example.com";
        QTest::newRow("query") << "https://example.com/?q=1" << "https://example.com/?q=1";
        QTest::newRow("fragment") << "https://example.com/#top" << "https://example.com/#top";
        QTest::newRow("empty query") << "https://example.com/?" << "https://example.com/?";
        QTest::newRow("folder") << "https://example.com/docs/" << "https://example.com/docs/";
        QTest::newRow("none") << "" << "";
    }
    void displayText()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        // The empty text in the table stands for having no address, which is shown as empty text.
        QCOMPARE(ba::displayString(url.isEmpty() ? std::nullopt : std::optional(QUrl(url))), shown);
    }

    // A title may have 20 characters. A longer one keeps 19 and gets an ellipsis, so 21 letters
    // end after the "s" and are again 20 long. Each flag in the last row is two code points and
    // four QChars: 80 QChars that must count as 20 characters and stay uncut.
    void tabTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("20 characters") << "abcdefghijklmnopqrst" << "" << "abcdefghijklmnopqrst";
        QTest::newRow("21 characters") << "abcdefghijklmnopqrstu" << "" << "abcdefghijklmnopqrs\u2026";
        // The first 19 characters are 16 letters and three spaces. The spaces are removed before
        // the ellipsis is added, so the result is shorter than the limit.
        QTest::newRow("spaces before the cut") << "abcdefghijklmnop    xyz" << "" << "abcdefghijklmnop\u2026";
        // A title of spaces counts as none. The host stands in for it, and without an address the
        // word "Browser" does. The host is cut by the same rule, as the long host row shows.
        QTest::newRow("blank with address") << "  " << "https://example.com/a" << "example.com";
        QTest::newRow("blank without address") << "" << "" << "Browser";
        QTest::newRow("long host") << "" << "https://averyveryverylonghostname.example.com/" << "averyveryverylongho\u2026";
        QTest::newRow("trimmed") << "  Docs \n" << "" << "Docs";
        // Characters as a person counts them: twenty flags stay whole.
        QTest::newRow("graphemes") << QString("\U0001F1E9\U0001F1EA").repeated(20) << "" << QString("\U0001F1E9\U0001F1EA").repeated(20);
    }
    void tabTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(ba::browserTabTitle(title, url.isEmpty() ? std::nullopt : std::optional(QUrl(url))), expected);
    }

    // A label needs both a local host and a port written in the address. A remote host gets none
    // even with a port, and a local host without one does not fall back to 80.
    void localPorts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("label");
        QTest::newRow("localhost") << "http://localhost:5173/" << ":5173";
        QTest::newRow("ipv6") << "http://[::1]:8080/" << ":8080";
        QTest::newRow("no port") << "http://localhost/" << "";
        QTest::newRow("remote") << "https://example.com:8443/" << "";
        QTest::newRow("dot local") << "http://printer.local:631/" << ":631";
        // The host ends in "local" but not in ".local", so comparing the ending without its dot
        // would wrongly take it for a local name.
        QTest::newRow("not a suffix") << "http://mylocal:80/" << "";
    }
    void localPorts()
    {
        QFETCH(QString, url);
        QFETCH(QString, label);
        // No label is compared as empty text, so the table can use "" for it.
        QCOMPARE(ba::localPortLabel(QUrl(url)).value_or(QString()), label);
    }

    // Two addresses with equal keys are one page. Case is ignored in the scheme and host only, and
    // just the root slash is optional. Path, query and fragment count as written, since a server
    // may answer /docs and /docs/ differently. A looser key would merge different pages;
    // TestBrowserHistory::oneEntryPerPage expects the same distinctions from the history.
    void historyKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("root slash and case") << "https://Example.com/" << "https://example.com" << true;
        QTest::newRow("scheme case") << "HTTPS://example.com/a" << "https://example.com/a" << true;
        QTest::newRow("path case kept") << "https://example.com/A" << "https://example.com/a" << false;
        QTest::newRow("query case kept") << "https://example.com/?q=A" << "https://example.com/?q=a" << false;
        QTest::newRow("query") << "https://example.com/?a=1" << "https://example.com/" << false;
        QTest::newRow("fragment") << "https://example.com/#top" << "https://example.com/" << false;
        QTest::newRow("folder slash") << "https://example.com/docs/" << "https://example.com/docs" << false;
    }
    void historyKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Compares the keys with each other and not with fixed text, so the form of a key may
        // change as long as the same pages stay equal.
        QCOMPARE(ba::historyKey(QUrl(a)) == ba::historyKey(QUrl(b)), same);
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::vector<BrowserHistory::Entry>>("history");
        QTest::addColumn<QStringList>("expected");
        // With an empty query the four common addresses are shown in this order, history or not.
        const QStringList common {"[Common]", "common:http://localhost:3000", "common:http://localhost:4000",
                                  "common:http://localhost:5173", "common:http://localhost:8080"};
        QTest::newRow("empty history") << "" << std::vector<BrowserHistory::Entry> {} << common;
        std::vector<BrowserHistory::Entry> twenty;
        // entry() copies the text into a QUrl before the temporary byte array is destroyed at the
        // end of the statement, so the pointer from constData() stays valid long enough.
        for (int i = 0; i < 20; ++i)
            twenty.push_back(entry(QByteArray("https://site") .append(QByteArray::number(i)).append(".example.com/").constData()));
        QStringList newest = common;
        newest << "[Recent]";
        // Of the twenty pages only the first 8 are shown, site0 to site7, in the order of the
        // history.
        for (int i = 0; i < 8; ++i)
            newest << QStringLiteral("recent:https://site%1.example.com").arg(i);
        QTest::newRow("twenty pages") << "" << twenty << newest;
        // One remote page with 5173 in its path, and one page that is also a common address. The
        // next three rows rely on this pair.
        const std::vector<BrowserHistory::Entry> dev {entry("https://a.example.com/5173"), entry("http://localhost:5173/", "Dev server")};
        QTest::newRow("8080") << "8080" << dev << QStringList {"[Common]", "common:http://localhost:8080"};
        // The localhost page matches too but is listed under Common only, so it does not appear
        // twice. The remote page matches through its path.
        QTest::newRow("5173") << "5173" << dev
                              << QStringList {"[Common]", "common:http://localhost:5173", "[Recent]", "recent:https://a.example.com/5173"};
        // The words occur in no common address. The match comes from the title "Dev server" that
        // the history holds for localhost:5173, so common entries have to take their titles from
        // the history before they are filtered.
        QTest::newRow("common title matches") << "dev server" << dev << QStringList {"[Common]", "common:http://localhost:5173"};
        const std::vector<BrowserHistory::Entry> docs {entry("https://x.example.com/", "layout docs"), entry("https://y.example.com/", "docs only")};
        // Each word must be found, in any order and any case, with extra spaces ignored. The
        // second page has "docs" but not "layout" and is left out.
        QTest::newRow("two words") << "Docs  Layout" << docs << QStringList {"[Recent]", "recent:https://x.example.com"};
        QTest::newRow("nothing") << "zzz" << docs << QStringList {};
        QTest::newRow("ids lower-case the host") << "example" << std::vector {entry("https://Example.com/")}
                                                 << QStringList {"[Recent]", "recent:https://example.com"};
    }
    void suggestions()
    {
        QFETCH(QString, query);
        QFETCH(std::vector<BrowserHistory::Entry>, history);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(BrowserSuggestions::sections(query, history)), expected);
    }

    void suggestionTexts()
    {
        // Three kinds of page at once: a search with its typed words, a page without a title, and
        // a page that is also a common address.
        const auto sections = BrowserSuggestions::sections("", {entry("https://www.google.com/search?q=bread", "bread - Search", "bread"),
                                                                entry("https://untitled.example.com/"), entry("http://localhost:3000/", "App")});
        QCOMPARE(sections.size(), size_t(2));
        // The history's title for port 3000 becomes the detail of that common entry. Port 4000 was
        // not visited and has none.
        QCOMPARE(sections[0].suggestions[0].detail, std::optional<QString>("App"));
        QVERIFY(!sections[0].suggestions[1].detail);
        const auto &recent = sections[1].suggestions;
        // Two and not three, because the localhost page is already listed under Common.
        QCOMPARE(recent.size(), size_t(2));
        // The typed words are preferred to the page title "bread - Search", and the address moves
        // to the detail.
        QCOMPARE(recent[0].title, QStringLiteral("bread"));
        QCOMPARE(recent[0].detail, std::optional<QString>("https://www.google.com/search?q=bread"));
        // Without typed words or a title the address itself is the title. The detail then stays
        // empty so that the address is not shown twice.
        QCOMPARE(recent[1].title, QStringLiteral("https://untitled.example.com"));
        QVERIFY(!recent[1].detail);
        // The number of spaces between words must make no difference to the whole result, not only
        // to the ids.
        QCOMPARE(BrowserSuggestions::sections("a  b", {entry("https://a.example.com/b")}),
                 BrowserSuggestions::sections("a b", {entry("https://a.example.com/b")}));
    }

    // "on" means that the page is shown differently from the app, not merely that a choice is
    // stored: light stored in a light app is off. "next" is the opposite of what is shown. For
    // light stored in a dark app, the page is shown light, "on" is true and the next choice is
    // dark.
    void schemeCycle_data()
    {
        QTest::addColumn<BrowserScheme>("stored");
        QTest::addColumn<bool>("appDark");
        QTest::addColumn<bool>("shownDark");
        QTest::addColumn<bool>("on");
        QTest::addColumn<BrowserScheme>("next");
        QTest::newRow("system light") << BrowserScheme::system << false << false << false << BrowserScheme::dark;
        QTest::newRow("system dark") << BrowserScheme::system << true << true << false << BrowserScheme::light;
        QTest::newRow("light light") << BrowserScheme::light << false << false << false << BrowserScheme::dark;
        QTest::newRow("light dark") << BrowserScheme::light << true << false << true << BrowserScheme::dark;
        QTest::newRow("dark light") << BrowserScheme::dark << false << true << true << BrowserScheme::light;
        QTest::newRow("dark dark") << BrowserScheme::dark << true << true << false << BrowserScheme::light;
    }
    void schemeCycle()
    {
        QFETCH(BrowserScheme, stored);
        QFETCH(bool, appDark);
        QFETCH(bool, shownDark);
        QFETCH(bool, on);
        QFETCH(BrowserScheme, next);
        QCOMPARE(pageScheme::shownDark(stored, appDark), shownDark);
        QCOMPARE(pageScheme::forced(stored, appDark), on);
        // next() gets only what is shown, not the stored choice. From system in a dark app it
        // therefore gives light, so the first click already changes something visible, and no step
        // leads back to system.
        QCOMPARE(pageScheme::next(pageScheme::shownDark(stored, appDark)), next);
    }

    void pillWords_data()
    {
        QTest::addColumn<statusPill::Status>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<statusPill::Tint>("tint");
        QTest::addColumn<bool>("rests");
        const QDateTime since(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
        // Builds a status taken from the activity timeline, where the kind of turn chooses the
        // word and the start time gives the minutes.
        auto now = [&](ActivityTimeline::Now kind, TurnKind turn) {
            statusPill::Status s;
            s.kind = statusPill::Status::Case::now;
            s.now = kind;
            s.turn = turn;
            s.since = since;
            return s;
        };
        // Builds a status from the session alone. It does not set kind, so these rows depend on
        // the default of Status being the session case.
        auto own = [](SessionStatus status, std::optional<WaitingFor> waiting, std::optional<StoppedBecause> because = std::nullopt,
                      std::optional<QString> design = std::nullopt, bool isMac = false) {
            statusPill::Status s;
            s.session.status = status;
            s.session.waitingFor = waiting;
            s.session.stoppedBecause = because;
            s.designWord = design;
            s.isMac = isMac;
            return s;
        };
        using N = ActivityTimeline::Now;
        using T = statusPill::Tint;
        // The turn starts at 10:00:00 and pillWords() asks at 10:02:05. That is 125 seconds, shown
        // as 2 whole minutes.
        QTest::newRow("working plan") << now(N::working, TurnKind::plan) << "Planning \u00B7 2 min" << T::gold << false;
        QTest::newRow("working work") << now(N::working, TurnKind::work) << "Working \u00B7 2 min" << T::blue << false;
        // A push reads "Working" while it runs; its own word, "Pushed", appears only once it has
        // finished, two rows down.
        QTest::newRow("working push") << now(N::working, TurnKind::push) << "Working \u00B7 2 min" << T::blue << false;
        // No minutes here, nor for stopped and background, although the start time is set in these
        // rows too.
        QTest::newRow("asking") << now(N::asking, TurnKind::design) << "Needs you" << T::gold << false;
        QTest::newRow("finished push") << now(N::finished, TurnKind::push) << "Pushed \u00B7 2 min" << T::green << true;
        QTest::newRow("finished build") << now(N::finished, TurnKind::build) << "Built \u00B7 2 min" << T::green << true;
        QTest::newRow("error") << now(N::error, TurnKind::work) << "Error \u00B7 2 min" << T::red << false;
        QTest::newRow("stopped") << now(N::stopped, TurnKind::work) << "Stopped" << T::gold << false;
        QTest::newRow("background") << now(N::background, TurnKind::work) << "Background" << T::blue << false;
        QTest::newRow("needs answer") << own(SessionStatus::waiting, WaitingFor::answer) << "Needs you" << T::gold << false;
        // The design word replaces "Working" but leaves the colour alone, so "Planning" is blue
        // here and gold in the first row, where the turn itself is a plan.
        QTest::newRow("design word") << own(SessionStatus::working, std::nullopt, std::nullopt, QStringLiteral("Planning")) << "Planning" << T::blue << false;
        QTest::newRow("stopped partway") << own(SessionStatus::waiting, WaitingFor::stopped) << "Stopped partway" << T::gold << false;
        // The reason is appended only when it is known, as the row above shows without one. isMac
        // changes nothing but the name of the machine.
        QTest::newRow("linux computer slept") << own(SessionStatus::waiting, WaitingFor::stopped, StoppedBecause::sleep)
                                              << "Stopped partway \u00B7 Computer slept" << T::gold << false;
        QTest::newRow("mac slept") << own(SessionStatus::waiting, WaitingFor::stopped, StoppedBecause::sleep, std::nullopt, true)
                                   << "Stopped partway \u00B7 Mac slept" << T::gold << false;
        // Waiting because the work is done rests in green, unlike the gold of waiting for an
        // answer. A session that is gone does not rest, although nothing is running.
        QTest::newRow("done") << own(SessionStatus::waiting, WaitingFor::done) << "Waiting for you" << T::green << true;
        QTest::newRow("idle") << own(SessionStatus::idle, std::nullopt) << "Idle" << T::inkMuted << true;
        QTest::newRow("gone") << own(SessionStatus::gone, std::nullopt) << "Gone" << T::inkFaint << false;
        QTest::newRow("working") << own(SessionStatus::working, std::nullopt) << "Working" << T::blue << false;
    }
    void pillWords()
    {
        QFETCH(statusPill::Status, status);
        QFETCH(QString, word);
        QFETCH(statusPill::Tint, tint);
        QFETCH(bool, rests);
        // The time is passed in, not read from the clock, so the minutes in the table stay fixed.
        const QDateTime at(QDate(2026, 1, 1), QTime(10, 2, 5), QTimeZone::utc());
        QCOMPARE(statusPill::word(status, at), word);
        QCOMPARE(statusPill::tint(status, false), tint);
        QCOMPARE(statusPill::rests(status), rests);
    }

    void pillPlanningIsGold()
    {
        statusPill::Status s;
        s.session.status = SessionStatus::working;
        // The same status gives blue in the "working" row above, where the second argument is
        // false. Only that argument turns it gold.
        QCOMPARE(statusPill::tint(s, true), statusPill::Tint::gold);
    }

    void pillFollowsTheLiveRowOnlyWithActivity()
    {
        statusPill::Input in;
        in.session.status = SessionStatus::working;
        in.session.statusSince = QDateTime(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
        ActivityEntry asked;
        asked.kind = ActivityEntry::Kind::asked;
        asked.text = QStringLiteral("Fix it");
        asked.at = in.session.statusSince;
        // The entry and the session stay the same through all the checks below; only the two flags
        // change, so each difference in the result comes from a flag.
        in.entries = {asked};
        in.agentReportsActivity = false;
        // The entry alone would give a live row, but while the agent does not report activity it
        // is ignored and the session's own status is used.
        QCOMPARE(statusPill::status(in).kind, statusPill::Status::Case::session);
        in.agentReportsActivity = true;
        const auto live = statusPill::status(in);
        QCOMPARE(live.kind, statusPill::Status::Case::now);
        QCOMPARE(live.now, ActivityTimeline::Now::working);
        // An open prompt takes precedence over the running turn. "Needs you" carries no minutes,
        // so using the current time in the next check does not make it depend on the clock.
        in.hasOpenPrompt = true;
        QCOMPARE(statusPill::word(statusPill::status(in), QDateTime::currentDateTimeUtc()), QStringLiteral("Needs you"));
    }
};


// Defines main(), so this file must be built as a program of its own, separate from the history
// tests, which define one too.
QTEST_GUILESS_MAIN(TestBrowserRules)
#include "test_browser_rules.moc"
