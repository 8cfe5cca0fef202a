#pragma once

// A board's HTML text shown as a still picture: a web view of an off-the-record profile whose
// request interceptor blocks every request but the board's own document, so nothing is loaded
// from anywhere and nothing is kept on disk. No bridge, no canvas scheme, no background of its
// own, and the mouse passes through to what lies behind. A still whose blocking cannot be put
// in place shows nothing.

#include "Features/Browser/Views/WebPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quorvel {

class BoardStillView : public QWidget {
    Q_OBJECT
public:
    // How the blocking is put on the still's profile, handed the engine's profile and request
    // interceptor: true once it is in place. Empty: the engine's own, on a profile off the record.
    using Blocking = std::function<bool(QObject *profile, QObject *blocker)>;

    explicit BoardStillView(const QString &html, QWidget *parent = nullptr, const Blocking &blocking = {});
    ~BoardStillView() override;

    // The still's page.
    WebPage *page() const { return m_page; }
    // Whether the board was loaded: false when its blocking could not be put in place.
    bool isLoaded() const { return m_loaded; }
    // How many requests the blocking refused.
    int blocked() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    WebPage *m_page;
    QPointer<QWidget> m_view;
    bool m_loaded = false;
};

} // namespace quorvel
