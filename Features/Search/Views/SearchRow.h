#pragma once

// One result of the search palette: its icon, its title with the query's words marked, where
// it is, how it stands and, while selected, the verb that Return runs on it.

#include "Features/Search/Model/SearchResults.h"
#include "UI/Palette.h"

#include <QWidget>

namespace quorvel {

class SearchRow : public QWidget {
    Q_OBJECT
public:
    // `designWord`: a working session's design word from the application ("Designing", ...).
    SearchRow(SearchResults::Item item, QString query, bool selected, QString verb,
        std::optional<QString> designWord = std::nullopt, QWidget *parent = nullptr);

    const SearchResults::Item &item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    QString verb() const { return m_verb; }

    // Words in their text tone, which reads on the row's ground selected or not.
    struct StatusWords {
        QString text;
        ui::ThemedColor color;
    };
    // None for folders and commands.
    static std::optional<StatusWords> statusWords(const SearchResults::Item &item, const QDateTime &now,
        const std::optional<QString> &designWord = std::nullopt);
    // The secondary text: a session's or folder's short path, a conversation's project folder.
    static QString secondaryText(const SearchResults::Item &item);

    QSize sizeHint() const override;

signals:
    void clicked(bool resume);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    SearchResults::Item m_item;
    QString m_query;
    bool m_selected;
    QString m_verb;
    std::optional<QString> m_designWord;
};

} // namespace quorvel
