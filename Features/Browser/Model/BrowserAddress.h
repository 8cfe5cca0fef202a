#pragma once

// The address rules of the browser tabs: what typed address-bar text means, the text that
// stands for an address, a tab's title, the short local-port label, and the identity of an
// address in the history. Pure functions of their arguments.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quorvel::browserAddress {

// The host names that mean this computer.
inline const QStringList localHostNames {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("0.0.0.0"),
                                         QStringLiteral("[::1]"), QStringLiteral("::1")};
// The web search that typed words go to: its address, "?" and the query item "q".
inline const QString searchEndpoint = QStringLiteral("https://www.google.com/search");

// Lower-cased, one of the local names, or ending in ".localhost" or ".local".
bool isLocalHost(const QString &host);
// What typed text stands for: a local port, a full address, a host, or a web search; none
// for blank text (or text the URL parser refuses).
std::optional<QUrl> browserURL(const QString &typed);
// The address as text, without a lone trailing "/" of a root path with no query or fragment.
QString displayString(const std::optional<QUrl> &url);
// The tab's title: the trimmed page title, else the host, else "Browser"; 21 characters or
// more become the first 19 (trailing blanks trimmed) and "…".
QString browserTabTitle(const std::optional<QString> &title, const std::optional<QUrl> &url);
// ":" and the port of a page of this computer that names one; none otherwise.
std::optional<QString> localPortLabel(const std::optional<QUrl> &url);
// The identity of an address in the history: its display text with the scheme and the host
// lower-cased (the path keeps its case).
QString historyKey(const QUrl &url);
// Whether the address is a web search made by `browserURL`.
bool isSearchAddress(const QUrl &url);

} // namespace quorvel::browserAddress
