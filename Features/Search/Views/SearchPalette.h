#pragma once

// The keyboard-first overlay of the main window: a field, the scope chips while a term is
// typed, the sections of results and a footer of hints. Everything listed is worked out anew
// from the host on every change; the query, scope and highlighted row live only as long as
// the palette. Its keys (Return, the arrows, Tab, Escape) are fixed, read by an application
// event filter that only the open palette installs, before the field sees them.

#include "Features/Search/Model/SearchResults.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace quorvel {

class SearchHost;
class SearchRow;

class SearchPalette : public QWidget {
    Q_OBJECT
public:
    SearchPalette(SearchHost *host, QWidget *parent = nullptr);
    ~SearchPalette() override;

    QLineEdit *field() const { return m_field; }
    QString query() const;
    SearchResults::Scope scope() const { return m_scope; }
    int storedSelection() const { return m_selected; }
    std::vector<SearchResults::Section> currentSections() const;
    std::vector<SearchResults::Item> flatItems() const;
    std::optional<SearchResults::Item> selectedItem() const;
    bool showsScopes() const;
    QString verb(const SearchResults::Item &item) const;
    // The scope chips, in scope order; hidden while no term is typed.
    QList<QWidget *> scopeChips() const;
    QList<SearchRow *> rows() const;
    QString emptyText() const;
    QStringList footerHints() const;
    QWidget *card() const { return m_card; }

    void open(const SearchResults::Item &item, bool resume);
    // True when the palette takes the key.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    SearchResults::Matches currentMatches() const;
    void setScope(SearchResults::Scope scope);
    void rebuild();
    void placeCard();

    SearchHost *m_host;
    SearchResults::Scope m_scope = SearchResults::Scope::all;
    int m_selected = 0;
    QString m_shownSelectedId;
    QWidget *m_card;
    QWidget *m_icon;
    QLabel *m_badge;
    QLineEdit *m_field;
    QWidget *m_scopeRow;
    QList<QWidget *> m_chips;
    QScrollArea *m_scroll;
    QWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QList<SearchRow *> m_rows;
    QList<QLabel *> m_hints;
    QHBoxLayout *m_footer;
    bool m_filterInstalled = false;
};

} // namespace quorvel
