#pragma once

// The pieces of the changes pane's lists: a section's head line, a changed file's row, a
// commit's row, and the added and removed counts both rows end with. Each row paints itself
// and reports a click through its action; selection and opening live in the pane.

#include "Protocol/ChangesRecords.h"
#include "UI/Palette.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel::views {

// The counts as drawn: "+12" green, "−3" red, "binary" faint when both are absent.
struct ChangeCounts {
    std::optional<qint64> added;
    std::optional<qint64> removed;

    struct Part {
        QString text;
        ui::ThemedColor colour;
    };
    std::vector<Part> parts() const;
    qreal width(const QFont &font) const;
    // Painted right-aligned, ending at `right`, centred on the row.
    void paint(QPainter &p, qreal right, const QRectF &row) const;
};

class ChangesSectionHeader : public QWidget {
public:
    ChangesSectionHeader(const QString &title, ui::ThemedColor dot, const QString &detail, QWidget *parent = nullptr);
    QString shownTitle() const { return m_title.toUpper(); }
    const QString &detail() const { return m_detail; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
    ui::ThemedColor m_dot;
    QString m_detail;
};

// A clickable row with a hover flag, padded 4 points left and right outside its highlight.
class ChangesRowBase : public QWidget {
public:
    explicit ChangesRowBase(std::function<void()> action, QWidget *parent);
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void click();

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    // The highlight's rectangle, inside the outer padding.
    QRectF highlight() const;
    void paintHighlight(QPainter &p, bool marked) const;

private:
    // A callback because the action may rebuild the list and so take this row away, which a
    // signal's sender must not see happen while it emits.
    std::function<void()> m_action;
    bool m_hovering = false;
};

class ChangedFileRow : public ChangesRowBase {
public:
    ChangedFileRow(const ChangedFile &file, bool isSelected, bool indent, std::function<void()> action, QWidget *parent = nullptr);
    const ChangedFile &file() const { return m_file; }
    bool isSelected() const { return m_selected; }
    // The status letter and its colour.
    static QString letter(const std::optional<ChangeStatus> &status);
    static ui::ThemedColor letterColour(const std::optional<ChangeStatus> &status);
    // The folder part (with its trailing "/") and the name of a path.
    static std::pair<QString, QString> split(const QString &path);
    static QString help(const ChangedFile &file);
    // Where the status letter's box begins, from the row's left edge.
    int contentLeft() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ChangedFile m_file;
    bool m_selected;
    bool m_indent;
};

class ChangeCommitRow : public ChangesRowBase {
public:
    // `now`: the clock the commit's age is read against.
    ChangeCommitRow(const ChangeCommit &commit, bool isOpen, std::function<void()> action, QWidget *parent = nullptr,
                    std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc);
    const ChangeCommit &commit() const { return m_commit; }
    bool isOpen() const { return m_open; }
    QString shortHash() const { return m_commit.hash.left(7); }
    QString ageText() const;
    int contentLeft() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ChangeCommit m_commit;
    // A callback because it is a clock the owner may set.
    std::function<QDateTime()> m_now;
    bool m_open;
};

} // namespace quorvel::views
