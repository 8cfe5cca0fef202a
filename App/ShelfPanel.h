#pragma once

// The content of the shelf's floating panel: the computer tiles when more than one computer is
// known, the shown computer's sessions that want attention (prompt cards answered in place),
// the talk field, and a key hint. It lives as long as its window, so the draft and the fold
// carry over from one opening to the next.
// Of the application it uses: `computers()`, `keymap()`, `links()`, `shelfApp()`.

#include "Features/Shelf/Model/ShelfController.h"
#include "Features/System/Model/DockCounts.h"
#include "Link/ShownSessions.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class Application;
class ComputersController;
class FrameCoalescer;
class KeymapSettings;
class Links;
class MacLink;
class ShelfCoordinator;
class ShelfTalkField;
struct Prompt;

namespace views {
class PanePromptCard;
class ToneLabel;
} // namespace views

namespace ShelfHead {
// How the computer is reached: this computer, over the relay, or on the network.
Reach reach(const Links &links, const QString &computerId);
} // namespace ShelfHead

// A computer's tile: its letters on its ink, its mark in the corner, a ring when shown.
class ShelfTile : public QAbstractButton {
    Q_OBJECT
public:
    ShelfTile(QString name, ComputerTile::Ink ink, ComputerTile::Mark mark, bool isShown, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }
    const ComputerTile::Mark &mark() const { return m_mark; }
    bool isShown() const { return m_shown; }
    // The count badge's words: the count below 10, else "9+".
    static QString badgeText(int count);

signals:
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { emit hovered(true); }
    void leaveEvent(QEvent *) override { emit hovered(false); }

private:
    QString m_name;
    ComputerTile::Ink m_ink;
    ComputerTile::Mark m_mark;
    bool m_shown;
};

// The folded head's tile: the chosen computer with a stack of cards behind it and the count
// of needs on the other computers.
class ShelfFoldedTile : public QAbstractButton {
    Q_OBJECT
public:
    ShelfFoldedTile(QString name, ComputerTile::Ink ink, bool isConnected, int elsewhere, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {46, 36}; }
    int elsewhere() const { return m_elsewhere; }
    // "1 needs you on another computer", "4 need you on other computers"; empty for none.
    static QString elsewhereText(int elsewhere);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    ComputerTile::Ink m_ink;
    bool m_connected;
    int m_elsewhere;
};

class ShelfHeadView : public QWidget {
    Q_OBJECT
public:
    ShelfHeadView(Application *app, QWidget *parent = nullptr);
    void set(const std::vector<DockComputer> &computers, const DockComputer &chosen, bool isOpen);
    bool isOpen() const { return m_open; }
    // The computer the name and summary describe: the hovered one while open, else the chosen.
    const DockComputer &described() const;
    QString describedName() const;
    QString describedSummary() const;
    std::optional<QString> keyHint() const;
    const std::optional<QString> &hoveredId() const { return m_hovered; }
    QList<ShelfTile *> tiles() const;
    ShelfFoldedTile *foldedTile() const;

signals:
    void openRequested(bool open);
    void chosen(const QString &computerId);

private:
    void build();
    void describe();

    Links &m_links;
    KeymapSettings *m_keymap;
    ComputersController &m_computersController;
    std::vector<DockComputer> m_computers;
    DockComputer m_chosen;
    bool m_open = false;
    std::optional<QString> m_hovered;
    QWidget *m_tiles = nullptr;
    QLabel *m_name;
    QWidget *m_dot;
    QLabel *m_summary;
    QLabel *m_hint;
};

// The list's empty state: a dashed card with the title and, when given, the detail under it.
QWidget *makeShelfEmpty(const QString &title, const std::optional<QString> &detail, QWidget *parent);

// One session's row: its dot, group, title and second line; a click opens it.
class ShelfSessionRow : public QAbstractButton {
    Q_OBJECT
public:
    ShelfSessionRow(const Session &session, const std::optional<QString> &group, DockCounts::Kind kind, QWidget *parent = nullptr);
    const QString &sessionId() const { return m_id; }
    DockCounts::Kind kind() const { return m_kind; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_id;
    DockCounts::Kind m_kind;
};

// A session with an open prompt: a head that opens the session, and the composer's prompt card
// answering in place.
class ShelfPromptCard : public QWidget {
    Q_OBJECT
public:
    ShelfPromptCard(const Session &session, const std::optional<QString> &group, const Prompt &prompt, MacLink *link,
                    QWidget *parent = nullptr);
    const QString &sessionId() const { return m_session; }
    const QString &promptId() const { return m_prompt; }
    views::PanePromptCard *card() const { return m_card; }
    QAbstractButton *head() const { return m_head; }
    void update(const Session &session, const std::optional<QString> &group, MacLink *link);

Q_SIGNALS:
    // The head: the session, to be shown in the main window.
    void sessionOpenRequested(const QString &sessionId);

private:
    QString m_session;
    QString m_prompt;
    QAbstractButton *m_head;
    views::PanePromptCard *m_card;
};

class ShelfPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kMaxStack = 528;
    // The rounded card it draws, which its window takes as its shape without a compositor.
    static constexpr qreal cornerRadius = 22;

    explicit ShelfPanel(Application *app, QWidget *parent = nullptr);

    // The list's height for the measured heights of the children shown.
    static int listHeight(int sessions, std::optional<int> head, std::optional<int> field, int foot);
    // "Esc closes", and the toggle's key with what it does when one is bound.
    static QString footText(const std::optional<QString> &glyphs);

    void choose(const QString &computerId);
    bool headOpen() const { return m_headOpen; }
    void setHeadOpen(bool open);
    QString draft() const;
    std::optional<DockComputer> shown() const { return m_shown; }

    ShelfHeadView *head() const { return m_head; }
    ShelfTalkField *talkField() const { return m_field; }
    QScrollArea *list() const { return m_scroll; }
    QWidget *emptyCard() const { return m_empty; }
    QList<ShelfSessionRow *> rows() const;
    QList<ShelfPromptCard *> promptCards() const;
    QString footLine() const;
    QString emptyLine() const;
    void rebuildNow();
    // Escape and Ctrl+digit, whichever child holds the focus; true when the key was the panel's.
    bool handleKey(QKeyEvent *event);

signals:
    // Escape with nothing left to fold or clear: the window closes the shelf.
    void closeRequested();
    // A session the person picked, to be shown in the main window.
    void sessionOpenRequested(const QString &sessionId);
    // Set-up and Command Center bring the main window forward.
    void mainWindowRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRebuild();
    // The cards' sessions count as shown on their link while the panel is open.
    void reportShown(bool open);
    void watchLinks();
    void fitHeight();

    Links &m_links;
    ShelfCoordinator &m_shelfApp;
    KeymapSettings *m_keymap;
    bool m_headOpen = false;
    bool m_rebuildQueued = false;
    FrameCoalescer *m_frame = nullptr;
    bool m_fitQueued = false;
    std::optional<DockComputer> m_shown;
    QList<QMetaObject::Connection> m_linkWatch;
    QHash<QString, QPointer<ShelfPromptCard>> m_cards;
    QPointer<MacLink> m_cardsLink;
    std::set<QString> m_cardSessions;
    ShownSessions m_shownCards {MacLink::ShownPlace::shelf};

    QLabel *m_unreachable;
    ShelfHeadView *m_head;
    QScrollArea *m_scroll;
    QWidget *m_listContent;
    QVBoxLayout *m_listStack;
    QWidget *m_empty = nullptr;
    ShelfTalkField *m_field;
    QLabel *m_foot;
};

} // namespace quorvel
