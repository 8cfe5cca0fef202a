#pragma once

// Real web pages for the canvas tests: the scheme registered before the application object,
// scripts run and awaited in a page's main world, and fetches whose outcome the page keeps.

#include "Features/Canvas/Views/CanvasPage.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace quorvel::test {

inline const bool canvasSchemeRegistered = (Canvas::registerScheme(), true);

// A page of the engine that goes wherever it is sent: a board of a scheme handler in its main
// frame, or the canvas scheme from a browser tab's profile.
class AnyPage : public WebPage {
public:
    explicit AnyPage(const web::PageSetup &setup) : WebPage(setup) {}

protected:
    bool acceptNavigation(const QUrl &, web::Navigation, bool) override { return true; }
    bool refuses(web::Feature) override { return true; }
};

// A task's value once it is done (the type's empty value when it does not end in time).
template <class T> T awaited(QCoro::Task<T> task)
{
    std::optional<T> out;
    [](QCoro::Task<T> task, std::optional<T> &out) -> QCoro::Task<> { out = co_await std::move(task); }(std::move(task), out);
    (void)QTest::qWaitFor([&] { return out.has_value(); }, 30000);
    return out.value_or(T {});
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QVariant js(WebPage *page, const QString &script, quint32 world = web::mainWorld)
{
    QVariant out;
    bool done = false;
    page->runJavaScript(script, world, [&](const QVariant &v) {
        out = v;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 20000);
    return out;
}

// Waits until the script's value, turned into text, equals `want`; answers the last value.
inline QString waitJs(WebPage *page, const QString &script, const QString &want, int ms = 20000)
{
    QString last;
    (void)QTest::qWaitFor([&] {
        last = js(page, script).toString();
        return last == want;
    }, ms);
    return last;
}

inline bool loaded(WebPage *page, const QUrl &url)
{
    bool ok = false, done = false;
    auto c = QObject::connect(page, &WebPage::loadFinished, page, [&](bool result) {
        ok = result;
        done = true;
    });
    page->load(url);
    (void)QTest::qWaitFor([&] { return done; }, 20000);
    QObject::disconnect(c);
    return ok;
}

// The status and content type of a request from the page, or "missing" when it failed.
inline QString fetched(WebPage *page, const QString &path)
{
    const QString key = QString::number(qHash(path));
    // The fetch API takes no custom scheme in this engine; a request does.
    js(page, QStringLiteral("window.__f=window.__f||{};(function(){var x=new XMLHttpRequest();x.open('GET',%1);"
                            "x.onload=function(){__f['%2']=x.status+' '+x.getResponseHeader('content-type')+' '+x.responseText.length;};"
                            "x.onerror=function(){__f['%2']='missing';};x.send();})();0")
                 .arg(QStringLiteral("'") + path + QStringLiteral("'"), key));
    QString out;
    (void)QTest::qWaitFor([&] {
        out = js(page, QStringLiteral("(window.__f&&window.__f['%1'])||''").arg(key)).toString();
        return !out.isEmpty();
    }, 20000);
    return out;
}

} // namespace quorvel::test
