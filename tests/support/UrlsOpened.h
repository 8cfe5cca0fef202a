#pragma once

// Every address the application hands to the desktop while this lives, for the schemes a page
// or a mail has and those that must never be opened; nothing reaches a real browser.

#include <QObject>
#include <QUrl>

#include <vector>

namespace quorvel::test {

class UrlsOpened : public QObject {
    Q_OBJECT
public:
    UrlsOpened();
    ~UrlsOpened() override;
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.push_back(url); }
};

} // namespace quorvel::test
