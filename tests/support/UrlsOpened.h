#pragma once

// Every address the application hands to the desktop while this lives, for the schemes a page
// or a mail has and those that must never be opened; nothing reaches a real browser. A test
// that uses it lists this header among its sources, so that it is given its meta-object.

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <vector>

namespace quorvel::test {

class UrlsOpened : public QObject {
    Q_OBJECT
public:
    UrlsOpened()
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlsOpened() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.push_back(url); }

private:
    static constexpr const char *kSchemes[] = {"http", "https", "mailto", "file", "javascript"};
};

} // namespace quorvel::test
