#pragma once

// The address bar's suggestions: a "Common" section of four local addresses and a "Recent"
// section of up to eight matching history pages. A pure function of the query and the
// history.

#include "Features/Browser/Model/BrowserHistory.h"

#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

namespace quorvel::BrowserSuggestions {

inline constexpr std::array<int, 4> commonPorts {3000, 4000, 5173, 8080};
inline constexpr int recentLimit = 8;

struct Suggestion {
    QUrl url;
    QString title;
    std::optional<QString> detail;
    bool isCommon = false;
    // "common:" or "recent:" and the history key of the address.
    QString id() const;
    bool operator==(const Suggestion &) const = default;
};

struct Section {
    QString title;
    std::vector<Suggestion> suggestions;
    bool operator==(const Section &) const = default;
};

// Every word occurs in the lower-cased present fields joined by spaces.
bool matches(const std::vector<std::optional<QString>> &fields, const QStringList &words);
std::vector<Section> sections(const QString &query, const std::vector<BrowserHistory::Entry> &history);

} // namespace quorvel::BrowserSuggestions
