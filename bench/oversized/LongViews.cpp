// Long content in the assembled window, offscreen, against the stand-in: each case starts the
// window with one ordinary session shown (its first frames drawn), then serves the long content
// through the stand-in's /test/state and /test/push hooks and does what a person does with it.
//
// What is reported, from the moment the content is served:
//   late_ms       the main loop's worst lateness (a probe every 10 ms, in wall time)
//   busy_ms       the most CPU the main thread spent while one probe waited
//   late_*_ms     the same for one stretch of the case (the scrolling, the keys, the re-listings)
//   peak_rss_mib  the peak resident size (VmHWM, reset before serving) over what it was then
//   secs          the case's wall time from serving to its end
//   capped        1 when the case was cut short at kCapSeconds (its figures are those reached so far)

#include "bench/oversized/LongViews.h"

#include "App/Application.h"
#include "App/ApplicationParts.h"
#include "App/Links.h"
#include "App/MainWindow.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "Connection/DaemonConnection.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"
#include "StallWatch.h"
#include "bench/support/AppBench.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace quorvel::bench::longviews {

namespace {

using namespace Qt::StringLiterals;

// A case still running after this long from serving is cut short: its figures so far are
// printed and the child ends.
constexpr int kCapSeconds = 180;
// The largest message the window's connection takes.
constexpr qsizetype kMessageBytes = DaemonConnection::kMaxMessageBytes;

// ---- memory ---------------------------------------------------------------------------------

qint64 statusKiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The peak resident size starts again from what is resident now.
bool resetPeak()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// ---- the report -------------------------------------------------------------------------------

// The case's figures, printed once: by the case when it ends, or by the cap's thread when the
// case is still running at the cap (the main thread may then be stuck in a long turn).
class Report {
public:
    // The peak starts again from what is resident now: read back as the peak itself, since the
    // kernel's resident count and its peak may differ by a few hundred KiB at any moment.
    void begin()
    {
        std::lock_guard lock(m_mutex);
        if (!resetPeak())
            std::fprintf(stderr, "the peak resident size could not be reset\n");
        m_rssBeforeKiB = statusKiB("VmHWM");
        m_started = std::chrono::steady_clock::now();
    }

    void set(const std::string &key, double value)
    {
        std::lock_guard lock(m_mutex);
        m_figures[key] = value;
    }

    // A watch named "" is the whole case's. Started on the main thread, which it watches.
    void startWatch(const std::string &name)
    {
        auto watch = std::make_unique<::test::StallWatch>();
        std::lock_guard lock(m_mutex);
        watch->start();
        m_running[name] = std::move(watch);
    }

    void stopWatch(const std::string &name)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_running.find(name);
        if (it == m_running.end())
            return;
        it->second->stop();
        record(name, *it->second);
        m_running.erase(it);
    }

    // False when it was printed already.
    bool print(bool capped)
    {
        std::lock_guard lock(m_mutex);
        if (m_printed)
            return false;
        for (auto &[name, watch] : m_running) {
            watch->stop();
            record(name, *watch);
        }
        m_running.clear();
        const qint64 peak = statusKiB("VmHWM");
        m_figures["peak_rss_mib"] = peak >= 0 && m_rssBeforeKiB >= 0 ? double(peak - m_rssBeforeKiB) / 1024.0 : -1;
        m_figures["secs"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        m_figures["capped"] = capped ? 1 : 0;
        std::string line = "LONG";
        for (const auto &[key, value] : m_figures)
            line += " " + key + "=" + std::to_string(value);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        m_printed = true;
        return true;
    }

private:
    void record(const std::string &name, const ::test::StallWatch &watch)
    {
        m_figures[name.empty() ? "late_ms" : "late_" + name + "_ms"] = watch.longestMs();
        if (name.empty())
            m_figures["busy_ms"] = watch.longestBusyMs();
    }

    std::mutex m_mutex;
    bool m_printed = false;
    qint64 m_rssBeforeKiB = -1;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::map<std::string, double> m_figures;
    std::map<std::string, std::unique_ptr<::test::StallWatch>> m_running;
};

// Prints the report and ends the process once the cap is reached, unless the case ended first.
class Cap {
public:
    Cap(Report &report, std::chrono::seconds after)
    {
        m_thread = std::thread([this, &report, after] {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, after, [this] { return m_done; }))
                return;
            if (report.print(true))
                ::_exit(0);
        });
    }
    ~Cap()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// ---- the service's records ------------------------------------------------------------------------

QString wireDate(qint64 secondsAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

QJsonObject sessionRecord(const QString &id, const QString &name, const QString &group, int order, const QString &status = u"idle"_s)
{
    return QJsonObject {{u"id"_s, id},
                        {u"name"_s, name},
                        {u"agent"_s, u"claude"_s},
                        {u"cwd"_s, u"/home/demo/src/web-shop"_s},
                        {u"status"_s, status},
                        {u"statusSince"_s, wireDate(120)},
                        {u"lastLine"_s, u"Done."_s},
                        {u"title"_s, name},
                        {u"createdAt"_s, wireDate(3600)},
                        {u"group"_s, group},
                        {u"order"_s, order}};
}

QJsonObject entry(const QString &kind, const QString &text, qint64 secondsAgo)
{
    return QJsonObject {{u"kind"_s, kind}, {u"text"_s, text}, {u"at"_s, wireDate(secondsAgo)}};
}

QString ordinaryAnswer()
{
    return u"Each line total is rounded before summing. I will round **once**, on the cart total.\n\n| Item | Price |\n|---|--:|\n"
           "| Tea | 3.35 |\n\n```ts\nexport const total = (lines: Line[]) => round(sum(lines));\n```\n\nSee https://example.org/cart."_s;
}

// `blocks` markdown blocks of about `chars` characters in all, in turn a heading, a paragraph, a
// table and a fenced code block, each numbered.
QString answerOf(int blocks, qsizetype chars)
{
    const int headings = (blocks + 3) / 4;
    const qsizetype each = (chars - qsizetype(headings) * 40) / qsizetype(blocks - headings);
    QString out;
    out.reserve(chars + 64 * 1024);
    for (int b = 0; b < blocks; ++b) {
        if (b)
            out += u"\n\n"_s;
        const qsizetype start = out.size();
        switch (b % 4) {
        case 0:
            out += u"## Step %1: the next part of the change"_s.arg(b / 4 + 1);
            break;
        case 1:
            while (out.size() - start < each)
                out += u"Block %1 says what the agent did in this step, with **a word** in bold, `code` and a [link](https://example.org/%1). "_s.arg(b);
            break;
        case 2:
            out += u"| file | lines | note |\n|---|--:|---|\n"_s;
            for (int row = 0; out.size() - start < each; ++row)
                out += u"| src/part-%1/file-%2.ts | %3 | changed in block %1 |\n"_s.arg(b).arg(row).arg(row * 7);
            out.chop(1);
            break;
        default:
            out += u"```ts\n"_s;
            for (int line = 0; out.size() - start < each; ++line)
                out += u"export const total%1_%2 = (lines: Line[]) => round(sum(lines), %2);\n"_s.arg(b).arg(line);
            out += u"```"_s;
            break;
        }
    }
    return out;
}

// ---- the window -----------------------------------------------------------------------------------

// The stand-in and the window with one ordinary session shown.
class Window {
public:
    bool open(const QString &folder)
    {
        const QJsonObject ordinary = sessionRecord(u"ordinary"_s, u"Fix the checkout total"_s, u"ordinary"_s, 0);
        const QJsonObject script {
            {u"daemon"_s, QJsonObject {{u"name"_s, u"Stand-in"_s}}},
            {u"tokens"_s, QJsonArray {}},
            {u"sessions"_s, QJsonArray {QJsonObject {{u"session"_s, ordinary},
                                                     {u"activity"_s, QJsonArray {entry(u"asked"_s, u"Go ahead."_s, 600),
                                                                                 entry(u"said"_s, ordinaryAnswer(), 300)}}}}},
        };
        m_ordinary = ordinary;
        m_ports = startStandin(m_service, QStringLiteral(QUORVEL_STANDIN_PATH), QJsonDocument(script).toJson(QJsonDocument::Compact),
                               folder);
        if (!m_ports)
            return false;
        const Application::Environment environment = consentedEnvironment(m_ports->ws, m_ports->control);
        installApplicationParts();
        m_state = std::make_unique<Application>(environment);
        m_app = std::make_unique<AppWindows>(m_state.get());
        window()->resize(1400, 900);
        window()->show();
        m_app->launch();
        if (!QTest::qWaitForWindowExposed(window())
            || !QTest::qWaitFor([&] { return m_state->runtime().phase().isReady() && link() && link()->isConnected() && link()->hasListed(); },
                                30000)) {
            std::fprintf(stderr, "the window did not connect to the stand-in\n");
            return false;
        }
        m_state->selection().select(u"ordinary"_s);
        if (!QTest::qWaitFor([&] { return shownPane(u"ordinary"_s) != nullptr; }, 20000)) {
            std::fprintf(stderr, "the ordinary session's pane did not show\n");
            return false;
        }
        idleFor(1500);
        return true;
    }

    MainWindow *window() const { return m_app->mainWindow(); }
    MacLink *link() const { return m_state->links().localLink(); }
    Application &state() const { return *m_state; }
    const QJsonObject &ordinary() const { return m_ordinary; }

    // The stand-in answers its control port between the window's thousands of requests, so a
    // post may wait longer than the tests' helper waits.
    int post(const QString &path, const QByteArray &body) const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_ports->control).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }

    QJsonArray received() const
    {
        return test::controlRequest(m_ports->control, "GET", u"/test/received"_s).body.value(QLatin1String("frames")).toArray();
    }

    PaneView *shownPane(const QString &id) const
    {
        for (PaneView *p : window()->findChildren<PaneView *>())
            if (p->session().id == id && p->isVisible())
                return p;
        return nullptr;
    }

    // The visible prompt card within the session's pane.
    QWidget *shownCard(const QString &id) const
    {
        PaneView *pane = shownPane(id);
        if (!pane)
            return nullptr;
        for (QWidget *card : pane->findChildren<QWidget *>(u"prompt-card"_s))
            if (card->isVisible())
                return card;
        return nullptr;
    }

    // What the stand-in is to serve, and the frame that lists it, as the bytes of the two posts:
    // made before the case is measured so that writing them does not count.
    struct Served {
        QByteArray state;
        QByteArray push;
    };
    static Served served(const QJsonArray &sessions, const QJsonObject &activity = {}, const QJsonArray &prompts = {})
    {
        const QJsonObject state {{u"sessions"_s, sessions}, {u"activity"_s, activity}, {u"prompts"_s, prompts}};
        const QJsonObject frames {{u"frames"_s, QJsonArray {QJsonObject {{u"type"_s, u"sessions"_s}, {u"sessions"_s, sessions}}}}};
        return {QJsonDocument(state).toJson(QJsonDocument::Compact), QJsonDocument(frames).toJson(QJsonDocument::Compact)};
    }

    bool serve(const Served &s) const
    {
        return post(u"/test/state"_s, s.state) == 200 && post(u"/test/push"_s, s.push) == 200;
    }

private:
    QProcess m_service;
    std::optional<StandinPorts> m_ports;
    QJsonObject m_ordinary;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
};

// Waits until `measure` gives the same value for `quietMs` in a row (at most `mostMs`).
void waitSteady(const std::function<int()> &measure, int quietMs, int mostMs)
{
    QElapsedTimer clock;
    clock.start();
    int last = measure();
    QElapsedTimer same;
    same.start();
    while (clock.elapsed() < mostMs && same.elapsed() < quietMs) {
        idleFor(100);
        const int now = measure();
        if (now != last) {
            last = now;
            same.restart();
        }
    }
}

// The scroll bar of the visible scrolled view within `root` that has the most to scroll.
QScrollBar *longestScroll(QWidget *root)
{
    QScrollBar *best = nullptr;
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>())
        if (area->isVisible() && (!best || area->verticalScrollBar()->maximum() > best->maximum()))
            best = area->verticalScrollBar();
    // A list that scrolls itself with a bar of its own (a question's options) has no scroll area.
    for (QScrollBar *bar : root->findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible() && !qobject_cast<QAbstractScrollArea *>(bar->parentWidget())
            && !qobject_cast<QAbstractScrollArea *>(bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr)
            && (!best || bar->maximum() > best->maximum()))
            best = bar;
    return best;
}

// From the top to the bottom a page at a time, as presses in the scroll bar's trough do, a
// display frame between two pages; the steps taken.
int scrollTopToBottom(QScrollBar *bar)
{
    bar->setValue(bar->minimum());
    idleFor(100);
    int steps = 0;
    int stuck = 0;
    while (bar->value() < bar->maximum() && stuck < 3) {
        const int before = bar->value();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        idleFor(16);
        ++steps;
        stuck = bar->value() == before ? stuck + 1 : 0;
    }
    return steps;
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *at = QApplication::focusWidget();
    if (at)
        QTest::keyClick(at, key, modifiers);
    idleFor(50);
}

// ---- the cases --------------------------------------------------------------------------------------

// An agent's answer of 2,600 blocks in one entry, as large as one message carries, scrolled
// through in the feed from its first line to its last.
void answerScrolled(Window &w, Report &report)
{
    const QString id = u"answer"_s;
    // 4 MiB, or as long as the frame that carries it, its newlines escaped, still fits in one
    // message once sealed (base64: four bytes for every three).
    const qsizetype most = kMessageBytes / 4 * 3 - 16 * 1024;
    qsizetype chars = 4 * 1024 * 1024;
    QString said;
    QJsonArray activity;
    qsizetype frameBytes = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        said = answerOf(2600, chars);
        activity = {entry(u"asked"_s, u"Write it all up."_s, 600), entry(u"said"_s, said, 300)};
        frameBytes = QJsonDocument(QJsonObject {{u"type"_s, u"activity"_s}, {u"sessionId"_s, id}, {u"entries"_s, activity}, {u"full"_s, true}})
                         .toJson(QJsonDocument::Compact)
                         .size();
        if (frameBytes <= most)
            break;
        chars -= frameBytes - most + 2 * 1024;
    }
    report.set("answer_chars", double(said.size()));
    report.set("frame_bytes", double(frameBytes));
    if (frameBytes > most)
        std::fprintf(stderr, "the answer's frame is %lld bytes, more than one sealed message carries\n", (long long)frameBytes);
    const Window::Served served =
        Window::served(QJsonArray {w.ordinary(), sessionRecord(id, u"Write up the migration"_s, u"answer"_s, 1)}, QJsonObject {{id, activity}});
    said.clear();
    said.squeeze();

    report.begin();
    report.startWatch("");
    if (!w.serve(served))
        std::fprintf(stderr, "the stand-in did not take the answer\n");
    w.state().selection().select(id);
    const bool shown = QTest::qWaitFor([&] {
        const auto it = w.link()->activity().find(id);
        return w.shownPane(id) && it != w.link()->activity().end() && it->second.entries.size() == 2;
    }, 60000);
    if (!shown) {
        std::fprintf(stderr, "the answer did not show\n");
        return;
    }
    report.set("kept_chars", double(w.link()->activity().at(id).entries.back().text.size()));
    PaneView *pane = w.shownPane(id);
    // Laid out (on today's code partly on worker threads) until the feed's length holds still.
    waitSteady([&] { QScrollBar *bar = longestScroll(pane); return bar ? bar->maximum() : -1; }, 1000, 30000);
    QScrollBar *bar = longestScroll(pane);
    report.set("feed_px", bar ? bar->maximum() + bar->pageStep() : -1);
    report.startWatch("scroll");
    report.set("scroll_steps", bar ? scrollTopToBottom(bar) : -1);
    idleFor(500);
    report.stopWatch("scroll");
}

// A question of 20,000 options: the options scrolled through, then answered by the keyboard:
// Tab to the options, Down three times, Space on the fourth, and back to the card for Return.
void questionAnswered(Window &w, Report &report)
{
    const QString id = u"question"_s;
    QJsonArray options;
    for (int i = 1; i <= 20000; ++i)
        options.append(QJsonObject {{u"label"_s, u"Option %1"_s.arg(i)}, {u"description"_s, u"Keeps fixture %1 and drops the rest"_s.arg(i)}});
    const QJsonObject question {{u"question"_s, u"Which fixture should the migration keep?"_s}, {u"options"_s, options}, {u"multiSelect"_s, false}};
    const QJsonObject prompt {{u"sessionId"_s, id}, {u"promptId"_s, u"question-prompt"_s}, {u"kind"_s, u"question"_s},
                              {u"since"_s, wireDate(30)}, {u"questions"_s, QJsonArray {question}}};
    const Window::Served served = Window::served(
        QJsonArray {w.ordinary(), sessionRecord(id, u"Pick the fixture"_s, u"question"_s, 1, u"waiting"_s)},
        QJsonObject {{id, QJsonArray {entry(u"asked"_s, u"Migrate the fixtures."_s, 600)}}}, QJsonArray {prompt});

    report.begin();
    report.startWatch("");
    if (!w.serve(served))
        std::fprintf(stderr, "the stand-in did not take the question\n");
    w.state().selection().select(id);
    if (!QTest::qWaitFor([&] { return w.shownCard(id) != nullptr; }, 60000)) {
        std::fprintf(stderr, "the question's card did not show\n");
        return;
    }
    QWidget *card = w.shownCard(id);
    // The options scroll within the card where it has a scrolled view of its own, else with
    // the feed the card stands in.
    auto optionsScroll = [&]() -> QScrollBar * {
        QScrollBar *inner = longestScroll(card);
        if (inner && inner->maximum() > 0)
            return inner;
        return longestScroll(w.shownPane(id));
    };
    waitSteady([&] { QScrollBar *bar = optionsScroll(); return bar ? bar->maximum() : -1; }, 1000, 30000);
    report.set("card_px", card->height());
    QScrollBar *bar = optionsScroll();
    report.startWatch("scroll");
    report.set("scroll_steps", bar ? scrollTopToBottom(bar) : -1);
    idleFor(500);
    report.stopWatch("scroll");
    // Back to the first options, which the keys then reach.
    if (bar)
        bar->setValue(bar->minimum());
    idleFor(100);

    report.startWatch("keys");
    w.window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w.window()))
        std::fprintf(stderr, "the window did not become active\n");
    card->setFocus(Qt::OtherFocusReason);
    idleFor(50);
    auto onOptions = [&] {
        QWidget *at = QApplication::focusWidget();
        return at && card->isAncestorOf(at) && (qobject_cast<QAbstractItemView *>(at) || at->accessibleName() == u"Option 1"_s);
    };
    for (int i = 0; i < 15 && !onOptions(); ++i)
        pressKey(Qt::Key_Tab);
    report.set("reached_options", onOptions() ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Space);
    // Back to the card, where Return answers with what is chosen.
    for (int i = 0; i < 30 && QApplication::focusWidget() != card; ++i)
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    report.set("back_on_card", QApplication::focusWidget() == card ? 1 : 0);
    pressKey(Qt::Key_Return);
    // The answer as the service received it: the number of the option chosen, 0 for none.
    int chosen = 0;
    const bool answered = QTest::qWaitFor([&] {
        for (const QJsonValue &f : w.received()) {
            const QJsonObject frame = f.toObject();
            if (frame.value(QLatin1String("type")).toString() != u"prompt.answer"_s)
                continue;
            const QString label = frame.value(QLatin1String("answers")).toArray().at(0).toArray().at(0).toString();
            chosen = label.startsWith(u"Option "_s) ? label.mid(7).toInt() : -1;
            return true;
        }
        return false;
    }, 10000);
    if (!answered)
        std::fprintf(stderr, "the service received no answer\n");
    report.set("answered_option", chosen);
    idleFor(500);
    report.stopWatch("keys");
}

// 2,000 sessions in one group, shown as the group's panes and the sidebar's rows; then every
// five seconds for 40 seconds the service lists the group again with 500 of its ids new.
void groupRelisted(Window &w, Report &report)
{
    constexpr int kMembers = 2000;
    constexpr int kNew = 500;
    constexpr int kRounds = 8;
    std::vector<QString> ids;
    for (int i = 0; i < kMembers; ++i)
        ids.push_back(u"big-%1"_s.arg(i, 5, 10, QLatin1Char('0')));
    auto listing = [&] {
        // The group alone: the link keeps 2,000 sessions of a computer.
        QJsonArray sessions;
        for (int i = 0; i < int(ids.size()); ++i)
            sessions.append(sessionRecord(ids[size_t(i)], u"Session %1"_s.arg(ids[size_t(i)].mid(4)), u"big"_s, i + 1));
        return Window::served(sessions);
    };
    // Each round's listing, made before anything is measured: the first session (the one
    // selected) stays, the next 500 of the others give way to new ids, in turn.
    std::vector<Window::Served> rounds {listing()};
    int next = kMembers;
    for (int r = 0; r < kRounds; ++r) {
        for (int k = 0; k < kNew; ++k)
            ids[size_t(1 + (r * kNew + k) % (kMembers - 1))] = u"big-%1"_s.arg(next++, 5, 10, QLatin1Char('0'));
        rounds.push_back(listing());
    }
    const QString selected = u"big-00000"_s;
    auto listed = [&](const Window::Served &s) {
        const QJsonArray sessions = QJsonDocument::fromJson(s.push).object().value(QLatin1String("frames")).toArray().at(0).toObject()
                                        .value(QLatin1String("sessions")).toArray();
        const QString last = sessions.last().toObject().value(QLatin1String("id")).toString();
        return [&w, last, count = size_t(sessions.size())] { return w.link()->sessions().size() == count && w.link()->session(last).has_value(); };
    };

    report.begin();
    report.startWatch("");
    report.startWatch("list");
    QElapsedTimer listedIn;
    listedIn.start();
    if (!w.serve(rounds.front()))
        std::fprintf(stderr, "the stand-in did not take the group\n");
    if (!QTest::qWaitFor(listed(rounds.front()), 60000))
        std::fprintf(stderr, "the group was not listed\n");
    w.state().selection().select(selected);
    if (!QTest::qWaitFor([&] { return w.shownPane(selected) != nullptr; }, 90000)) {
        std::fprintf(stderr, "the group's pane did not show\n");
        return;
    }
    report.set("list_secs", double(listedIn.elapsed()) / 1000.0);
    idleFor(1000);
    report.stopWatch("list");

    report.startWatch("relist");
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    report.set("relists", 0);
    for (int r = 1; r <= kRounds; ++r) {
        // On a schedule of its own: a round that comes late starts at once.
        const qint64 due = qint64(r - 1) * 5000;
        if (clock.elapsed() < due)
            idleFor(int(due - clock.elapsed()));
        if (!w.serve(rounds[size_t(r)]))
            std::fprintf(stderr, "the stand-in did not take re-listing %d\n", r);
        if (QTest::qWaitFor(listed(rounds[size_t(r)]), 30000))
            ++done;
        report.set("relists", done);
    }
    const qint64 end = qint64(kRounds) * 5000;
    if (clock.elapsed() < end)
        idleFor(int(end - clock.elapsed()));
    report.set("relist_secs", double(clock.elapsed()) / 1000.0);
    report.stopWatch("relist");
}

// A permission prompt whose command holds 500 line separators (U+2028) and no newline.
void separatorsInDetail(Window &w, Report &report)
{
    const QString id = u"separators"_s;
    QStringList lines;
    for (int i = 0; i <= 500; ++i)
        lines << u"echo step %1"_s.arg(i);
    const QJsonObject prompt {{u"sessionId"_s, id}, {u"promptId"_s, u"separators-prompt"_s}, {u"kind"_s, u"permission"_s},
                              {u"since"_s, wireDate(30)}, {u"tool"_s, u"Bash"_s}, {u"detail"_s, lines.join(QChar(0x2028))}};
    const Window::Served served = Window::served(
        QJsonArray {w.ordinary(), sessionRecord(id, u"Run the steps"_s, u"separators"_s, 1, u"waiting"_s)},
        QJsonObject {{id, QJsonArray {entry(u"asked"_s, u"Run every step."_s, 600)}}}, QJsonArray {prompt});

    report.begin();
    report.startWatch("");
    if (!w.serve(served))
        std::fprintf(stderr, "the stand-in did not take the prompt\n");
    w.state().selection().select(id);
    if (!QTest::qWaitFor([&] { return w.shownCard(id) != nullptr; }, 60000)) {
        std::fprintf(stderr, "the prompt's card did not show\n");
        return;
    }
    QWidget *card = w.shownCard(id);
    waitSteady([&] { return card->height(); }, 1000, 10000);
    report.set("card_px", card->height());
}

// 2,000 past conversations in two folders served to the sidebar's list, shown all, scrolled from
// its top to its bottom a page at a time, then walked by the keyboard: Tab from the section's
// header to the first row, Down 400 times, Return. `opened` is 1 when the service was asked for
// the preview of the 401st.
void recentWalked(Window &w, Report &report)
{
    constexpr int kConversations = 2000;
    constexpr int kDown = 400;
    const auto idOf = [](int i) { return u"c%1"_s.arg(i, 4, 10, QLatin1Char('0')); };
    QJsonArray conversations;
    for (int i = 0; i < kConversations; ++i)
        conversations.append(QJsonObject {{u"id"_s, idOf(i)},
                                          {u"cwd"_s, i < kConversations / 2 ? u"/home/demo/src/web"_s : u"/home/demo/src/shop"_s},
                                          {u"title"_s, u"Conversation number %1"_s.arg(i)},
                                          {u"updatedAt"_s, wireDate(60 + 60 * i)},
                                          {u"agent"_s, u"claude"_s}});
    const QByteArray launcher = QJsonDocument(QJsonObject {{u"conversations"_s, conversations}}).toJson(QJsonDocument::Compact);
    // A session more makes the list ask for the conversations again.
    const Window::Served served = Window::served(QJsonArray {w.ordinary(), sessionRecord(u"second"_s, u"Second"_s, u"second"_s, 1)});
    auto *recent = w.window()->findChild<RecentConversations *>();
    if (!recent) {
        std::fprintf(stderr, "no recent conversations\n");
        return;
    }
    auto *scroll = qobject_cast<QScrollArea *>(recent->list());
    int most = 0;
    const auto rows = [&] {
        int n = 0;
        for (QWidget *row : recent->findChildren<QWidget *>(u"RecentConversationRow"_s))
            n += row->isVisible() ? 1 : 0;
        most = std::max(most, n);
        return n;
    };

    report.begin();
    report.startWatch("");
    report.startWatch("list");
    if (w.post(u"/test/launcher"_s, launcher) != 200 || !w.serve(served))
        std::fprintf(stderr, "the stand-in did not take the conversations\n");
    if (!QTest::qWaitFor([&] { return recent->isVisible() && recent->visible().size() == size_t(kConversations); }, 60000)) {
        std::fprintf(stderr, "the conversations were not listed\n");
        return;
    }
    auto *more = recent->findChild<QPushButton *>(u"RecentConversationsShowAll"_s);
    if (!more || !QTest::qWaitFor([&] { return more->isVisible(); }, 10000)) {
        std::fprintf(stderr, "no \"Show all\"\n");
        return;
    }
    QTest::mouseClick(more, Qt::LeftButton);
    QTest::qWaitFor([&] { return recent->showsAll(); }, 10000);
    idleFor(1000);
    rows();
    report.stopWatch("list");

    report.startWatch("scroll");
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(0);
    idleFor(100);
    int steps = 0;
    while (bar->value() < bar->maximum() && steps < 10000) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        idleFor(16);
        rows();
        ++steps;
    }
    report.set("page_steps", steps);
    bar->setValue(0);
    idleFor(200);
    report.stopWatch("scroll");

    report.startWatch("keys");
    w.window()->activateWindow();
    QTest::qWaitForWindowActive(w.window());
    auto *header = recent->findChild<QPushButton *>(u"RecentConversationsHeader"_s);
    header->setFocus(Qt::TabFocusReason);
    idleFor(50);
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    for (int i = 0; i < kDown; ++i) {
        if (QWidget *at = QApplication::focusWidget())
            QTest::keyClick(at, Qt::Key_Down);
        idleFor(16);
        rows();
    }
    const QString far = idOf(kDown);
    QWidget *focused = QApplication::focusWidget();
    report.set("reached", focused && focused->property("conversationId").toString() == far ? 1 : 0);
    pressKey(Qt::Key_Return);
    const bool opened = QTest::qWaitFor([&] {
        for (const QJsonValue &f : w.received())
            if (f.toObject().value(QLatin1String("type")).toString() == QLatin1String("conversation.preview")
                && f.toObject().value(QLatin1String("conversationId")).toString() == far)
                return true;
        return false;
    }, 10000);
    report.set("opened", opened ? 1 : 0);
    report.stopWatch("keys");
    report.set("rows_made_most", most);
}

const std::map<QString, std::function<void(Window &, Report &)>> &cases()
{
    static const std::map<QString, std::function<void(Window &, Report &)>> all = {
        {u"answer of 2,600 blocks scrolled"_s, answerScrolled},
        {u"question of 20,000 options answered by keys"_s, questionAnswered},
        {u"group of 2,000 sessions re-listed"_s, groupRelisted},
        {u"500 line separators in a command"_s, separatorsInDetail},
        {u"2,000 recent conversations walked by keys"_s, recentWalked},
    };
    return all;
}

} // namespace

QStringList names()
{
    return {u"answer of 2,600 blocks scrolled"_s, u"question of 20,000 options answered by keys"_s, u"group of 2,000 sessions re-listed"_s,
            u"500 line separators in a command"_s, u"2,000 recent conversations walked by keys"_s};
}

int runCase(const QString &name, int argc, char **argv)
{
    const auto found = cases().find(name);
    if (found == cases().end()) {
        std::fprintf(stderr, "no case named %s\n", qPrintable(name));
        return 2;
    }
    QTemporaryDir home;
    std::unique_ptr<test::WindowManager> noDesktop;
    usePrivateDesktop(home.path(), u"offscreen"_s, &noDesktop);
    const PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(u"Quorvel"_s);

    Window w;
    if (!w.open(home.path()))
        return 1;
    Report report;
    {
        const Cap cap(report, std::chrono::seconds(kCapSeconds));
        found->second(w, report);
        report.print(false);
    }
    // Taking down thousands of widgets measures nothing; the stand-in and the bus go with this
    // process.
    std::fflush(stderr);
    ::_exit(0);
}

} // namespace quorvel::bench::longviews
