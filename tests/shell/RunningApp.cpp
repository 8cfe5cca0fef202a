#include "RunningApp.h"

namespace quorvel::test {

QJsonObject standinSession(const QString &id, const QString &status, const QString &group)
{
    const QString since = QStringLiteral("2026-01-01T10:00:00.000Z");
    QJsonObject s {{QStringLiteral("id"), id},
                   {QStringLiteral("name"), id},
                   {QStringLiteral("agent"), QStringLiteral("claude")},
                   {QStringLiteral("cwd"), QStringLiteral("/home/ada/") + id},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("statusSince"), since},
                   {QStringLiteral("lastLine"), QString()},
                   {QStringLiteral("createdAt"), since}};
    // An empty group leaves the key out altogether instead of sending an empty string.
    if (!group.isEmpty())
        s.insert(QStringLiteral("group"), group);
    return s;
}

void failOnPainterWarnings()
{
    static QtMessageHandler previous = nullptr;
    static bool installed = false;
    // Installs once per process: a second install would return this same handler as the previous
    // one, and it would then call itself without end.
    if (std::exchange(installed, true))
        return;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (previous)
            previous(type, context, message);
        // Warnings outside a running test function are only passed on, as there is no test to
        // fail.
        if (type == QtWarningMsg && QTest::currentTestFunction()
            && (message.startsWith(QLatin1String("QPainter::")) || message.contains(QLatin1String("Painter not active"))))
            QTest::qFail(qPrintable(QStringLiteral("A view painted outside its paint pass: ") + message), __FILE__, __LINE__);
    });
}

void deleteToolWindows()
{
    // Guarded pointers, because deleting one window may take another with it; that entry turns
    // null and deleting it does nothing.
    std::vector<QPointer<ToolWindow>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<ToolWindow *>(w))
            windows.emplace_back(window);
    for (const QPointer<ToolWindow> &window : windows)
        delete window.data();
}

RunningApp::RunningApp(const QString &folder) : m_folder(folder) { failOnPainterWarnings(); }

RunningApp::~RunningApp()
{
    // Reverse order of building: the windows hold a pointer to the state, so they go first, and
    // the service stops last, after the state has ended.
    m_app.reset();
    endApplication(m_state);
    if (m_service)
        m_service->stop();
}

bool RunningApp::start(const QJsonArray &sessions, const std::optional<QStringList> &groups, const QJsonObject &more)
{
    // A session record, or one already listed with its activity ({"session", "activity"}).
    QJsonArray listed;
    // A bare {"id": "a"} becomes {"session": {"id": "a"}}; a record already in that form passes
    // unchanged.
    for (const QJsonValue &s : sessions)
        listed.append(s.toObject().contains(QLatin1String("session")) ? s : QJsonObject {{QStringLiteral("session"), s}});
    QJsonObject script = standinScript(listed);
    if (groups)
        script.insert(QStringLiteral("groups"), QJsonArray::fromStringList(*groups));
    // Inserted last, so a key given here replaces the same key set above, "groups" included.
    for (auto it = more.begin(); it != more.end(); ++it)
        script.insert(it.key(), it.value());
    const auto environment = startStandinFor(m_folder, QStringLiteral("0.2.0"), script, m_service);
    if (!environment)
        return false;
    SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.onboarded"), true);
    // A copy, which the adjust hook can change before the state is built from it; the assembled
    // hook runs later, before any window exists.
    Application::Environment chosen = *environment;
    if (adjust)
        adjust(chosen);
    // Every feature, as the application's entry sets them in.
    installApplicationParts();
    m_state = std::make_unique<Application>(chosen);
    if (assembled)
        assembled(*m_state);
    m_app = std::make_unique<AppWindows>(m_state.get());
    m_app->mainWindow()->show();
    m_app->launch();
    // Compares only the number of sessions, for up to 15 seconds.
    const bool up = QTest::qWaitFor([&] {
        MacLink *link = m_state->links().localLink();
        return m_state->runtime().phase().isReady() && link && link->isConnected()
            && link->sessions().size() == size_t(sessions.size());
    }, 15000);
    // A session count of -1 means there was no local link at all.
    if (!up)
        qWarning() << "The application did not come up: phase" << int(m_state->runtime().phase().kind) << m_state->runtime().phase().text
                   << "sessions" << (m_state->links().localLink() ? int(m_state->links().localLink()->sessions().size()) : -1);
    return up;
}

QAction *RunningApp::menuItem(const QString &title) const
{
    m_app->commands()->rebuild();
    return m_app->commands()->action(title);
}

void RunningApp::push(const QJsonObject &frame)
{
    m_service->post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), QJsonArray {frame}}}).toJson());
}

QJsonArray RunningApp::receivedFrames() const
{
    Standin::Answer answer = standin().control("GET", QStringLiteral("/test/received"));
    return answer.body.value(QLatin1String("frames")).toArray();
}

int RunningApp::framesFor(const QString &type, const QString &sessionId) const
{
    int n = 0;
    for (const QJsonValue &v : receivedFrames()) {
        const QJsonObject f = v.toObject();
        // A frame with no sessionId never matches, even when the id asked for is empty, since an
        // undefined JSON value differs from an empty string.
        if (f.value(QLatin1String("type")) == type && f.value(QLatin1String("sessionId")) == sessionId)
            ++n;
    }
    return n;
}

void RunningApp::forgetFrames() { m_service->post(QStringLiteral("/test/forget"), "{}"); }

} // namespace quorvel::test
