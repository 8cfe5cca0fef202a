#pragma once

// Inline command suggestions over a toolbox terminal: it watches the shell's command line,
// asks for the whole command line the person is likely to type next, and shows the part not
// yet typed as faint ghost text right after the cursor. Tab types it, Escape dismisses it
// until the next command line, and Return records the command for later requests.

#include "Features/Terminal/Model/TerminalTheme.h"

#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace quorvel {

class SuggestionRequest;
class TerminalView;

// The faint rest of a suggestion; clicks go through it to the terminal.
class GhostText : public QWidget {
    Q_OBJECT
public:
    explicit GhostText(QWidget *parent = nullptr);
    void set(const QString &text, const QFont &font, const QColor &color, const QColor &background);
    const std::optional<QString> &text() const { return m_text; }
    void clear() { m_text.reset(); }
    int textWidth() const { return m_textWidth; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QString> m_text;
    QFont m_font;
    QColor m_color;
    QColor m_background;
    int m_textWidth = 0;
};

class TerminalSuggestions : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kQuietMs = 350;
    static constexpr qsizetype kMaxRecent = 12;

    using Ask = std::function<SuggestionRequest *(const QString &prompt, QObject *parent)>;

    TerminalSuggestions(TerminalView *view, std::function<std::optional<QString>()> folder, Ask ask, const TerminalTheme &theme,
                        QObject *parent = nullptr);
    ~TerminalSuggestions() override;

    void start();
    void stop();
    bool isStarted() const { return m_timer != nullptr; }
    static bool isEnabled();

    void setTheme(const TerminalTheme &theme) { m_theme = theme; }
    GhostText *ghost() const { return m_ghost.data(); }
    const QStringList &recent() const { return m_recent; }
    const std::optional<QString> &suggestion() const { return m_suggestion; }
    const std::optional<QString> &asked() const { return m_asked; }
    bool isDismissed() const { return m_dismissed; }
    // The text of the ghost on screen; nothing while none shows.
    std::optional<QString> shownGhost() const;

    void tick();
    // Shows `rest` as ghost text right after the caret; hidden while the caret has no height.
    void show(const QString &rest);
    // True when the key was taken (a Tab that typed the ghost).
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void reset();
    std::optional<QString> currentCommand() const;
    QString screenText() const;

    // The clock quiet times are measured on; tests set their own. A callback because it is a
    // clock the owner may set.
    std::function<qint64()> now = [] { return QDateTime::currentMSecsSinceEpoch(); };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Look {
        int x = 0;
        int y = 0;
        QString line;
        bool operator==(const Look &) const = default;
    };
    void hideGhost();
    void requestSuggestion(const QString &typed);
    bool hasKeyboard() const;

    QPointer<TerminalView> m_view;
    // A callback because each terminal is given the question of its own folder now.
    std::function<std::optional<QString>()> m_folder;
    Ask m_ask;
    QPointer<GhostText> m_ghost; // a child of the view, which may go first
    TerminalTheme m_theme;
    QTimer *m_timer = nullptr;
    bool m_monitoring = false;
    std::optional<std::pair<int, int>> m_anchor; // row, column
    std::optional<Look> m_look;
    qint64 m_changedAt = 0;
    std::optional<QString> m_suggestion;
    std::optional<QString> m_asked;
    QPointer<SuggestionRequest> m_request;
    bool m_dismissed = false;
    QStringList m_recent;
};

} // namespace quorvel
