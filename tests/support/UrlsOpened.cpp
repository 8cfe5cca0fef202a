/*
 * Diverts a fixed list of URL schemes to one object for its lifetime.
 */
#include "UrlsOpened.h"

#include <QDesktopServices>

namespace quorvel::test {

namespace {
constexpr const char *kSchemes[] = {"http", "https", "mailto", "file", "javascript"};
}

UrlsOpened::UrlsOpened()
{
    // Qt looks the slot up by this name at run time.
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

UrlsOpened::~UrlsOpened()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

} // namespace quorvel::test
