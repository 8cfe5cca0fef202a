#pragma once

// The composer's chips for what goes with a prompt to a canvas: the canvas it designs on, a
// picked page element with its details, and the canvas marks with their list. They draw and
// forward; their hosts give them the values and the actions.

#include "Features/Canvas/Model/CanvasAnnotate.h"
#include "Features/Composer/Views/SentViews.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace quorvel::ui {
class MiniSpinner;
}

namespace quorvel::views {

// Hangs a popover under its anchor, arrow side up; above it when the screen has no room below.
void showPopoverUnder(QWidget *anchor, QWidget *popover);

// The marks that go with the next message, per board, with a remove button each and Clear All.
class AnnotationsList : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationsList(std::vector<CanvasAnnotate::Mark> marks, QWidget *parent = nullptr);
    // The boards' names in order, and per board the rows' titles.
    QStringList sectionTitles() const { return m_sections; }
    std::vector<QStringList> rowTitles() const { return m_rows; }
    // Each row's second line, empty where the mark has no element.
    QStringList elementPaths() const { return m_paths; }
    QAbstractButton *clearButton() const { return m_clear; }
    // The rows' remove buttons, in the order of the rows.
    std::vector<QAbstractButton *> removeButtons() const { return m_removes; }

Q_SIGNALS:
    void removeClicked(const QString &markId);
    void clearClicked();

private:
    QStringList m_sections;
    std::vector<QStringList> m_rows;
    QStringList m_paths;
    QAbstractButton *m_clear = nullptr;
    std::vector<QAbstractButton *> m_removes;
};

class AnnotationsChip : public PopoverChip {
    Q_OBJECT
public:
    // An editable chip opens its list, whose rows and Clear All the owner carries out; a
    // sent prompt's chip only shows the count.
    AnnotationsChip(int count, std::vector<CanvasAnnotate::Mark> marks, bool isSending, bool editable = false,
                    QWidget *parent = nullptr);
    // New values from the host; an open list shows them.
    void setValues(int count, std::vector<CanvasAnnotate::Mark> marks, bool isSending);
    int count() const { return m_count; }
    bool isSending() const { return m_sending; }
    bool showsList() const { return m_list && m_list->isVisible(); }
    AnnotationsList *list() const { return m_list; }
    // Shown in the icon cell while sending.
    ui::MiniSpinner *spinner() const { return m_spinner; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void removeClicked(const QString &markId);
    // Clear All in the list, which closes first.
    void clearClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggle();
    void openList();
    int m_count;
    std::vector<CanvasAnnotate::Mark> m_marks;
    bool m_sending;
    bool m_editable;
    QPointer<AnnotationsList> m_list;
    ui::MiniSpinner *m_spinner;
};

// A composer chip 24 points high whose remove button (when it is removable) shows only
// while the pointer is over it, at its trailing end.
class RemovableChip : public QWidget {
    Q_OBJECT
public:
    bool isHovering() const { return m_hovering; }
    QAbstractButton *removeButton() const { return m_removeButton; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void removeClicked();

protected:
    RemovableChip(bool removable, const QString &removeHelp, const QString &removeLabel, QWidget *parent);
    bool showsRemove() const { return m_removable && m_hovering; }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovering(bool on);
    bool m_removable;
    bool m_hovering = false;
    QAbstractButton *m_removeButton = nullptr;
};

// The canvas the next prompt designs on: its name, and a remove button under the pointer.
class CanvasChip : public RemovableChip {
    Q_OBJECT
public:
    CanvasChip(QString folder, QString name, bool removable = false, QWidget *parent = nullptr);
    const QString &name() const { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_folder;
    QString m_name;
};

// A picked element in the composer: a status mark, its name, a remove button under the pointer
// and, on click, its screenshot and its block's lines.
class ElementChip : public RemovableChip {
    Q_OBJECT
public:
    ElementChip(QString name, QString context, QImage image, bool isUploading, bool failed, bool removable = false,
                QWidget *parent = nullptr);
    const QString &name() const { return m_name; }
    bool isUploading() const { return m_uploading; }
    bool isFailed() const { return m_failed; }
    bool showsDetails() const { return m_details && m_details->isVisible(); }
    SentElementDetails *details() const { return m_details; }
    QAbstractButton *mainButton() const { return m_main; }
    // Shown while the screenshot uploads; none otherwise.
    ui::MiniSpinner *spinner() const { return m_spinner; }
    // The border's strength: full while hovered or while the details show.
    bool outlinedStrongly() const { return isHovering() || showsDetails(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggle();
    int nameWidth() const;
    QString m_name;
    QString m_context;
    QImage m_image;
    bool m_uploading;
    bool m_failed;
    QAbstractButton *m_main = nullptr;
    ui::MiniSpinner *m_spinner = nullptr;
    QPointer<SentElementDetails> m_details;
};

} // namespace quorvel::views
