#pragma once

// A board's HTML text shown as a still picture: a web view of an off-the-record profile whose
// request interceptor blocks every request but the board's own document, so nothing is loaded
// from anywhere and nothing is kept on disk. No bridge, no canvas scheme, no background of its
// own, and the mouse passes through to what lies behind. A still whose blocking cannot be put
// in place shows nothing.

#include <QWebEngineView>

#include <functional>

class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;

namespace quorvel {

class BoardStillView : public QWebEngineView {
    Q_OBJECT
public:
    // How the blocking is put on the still's profile: true once it is in place.
    using Blocking = std::function<bool(QWebEngineProfile *, QWebEngineUrlRequestInterceptor *)>;
    // The interceptor on the profile, which must be off the record.
    static bool standardBlocking(QWebEngineProfile *profile, QWebEngineUrlRequestInterceptor *blocker);

    explicit BoardStillView(const QString &html, QWidget *parent = nullptr, const Blocking &blocking = standardBlocking);
    ~BoardStillView() override;

    // Whether the board was loaded: false when its blocking could not be put in place.
    bool isLoaded() const { return m_loaded; }
    // How many requests the blocking refused.
    int blocked() const;

protected:
    // The page's own drawing widget comes later; it lets the mouse pass too.
    void childEvent(QChildEvent *event) override;

private:
    QWebEngineProfile *m_profile;
    class Blocker;
    Blocker *m_blocker;
    bool m_loaded = false;
};

} // namespace quorvel
