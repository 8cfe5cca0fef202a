#pragma once

// Keeps a table of where certain views are, so that a drag can be matched against them
// without asking the views. A reporting view writes its frame (in its window's coordinates)
// under its key whenever its geometry there changes, also when an ancestor moves it (a
// scroll, a window resize, a group expanding). A later report for a key replaces the
// earlier one; reporting never removes an entry, and a removed view reports no more.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel::ui {

class FrameReporter : public QObject {
    Q_OBJECT
public:
    using Store = std::function<void(const QString &key, const QRectF &frame)>;

    FrameReporter(QWidget *view, QString key, Store store);

    // The view's frame in its window's coordinates.
    static QRectF frameOf(const QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchAncestors();
    void report();

    QPointer<QWidget> m_view;
    QString m_key;
    Store m_store;
    std::optional<QRectF> m_last;
    QList<QPointer<QWidget>> m_watched;
};

// Reports `view` under `key` into the `frames` table of a drag state (any object with a
// `frames` member that maps text keys to rectangles). The state must outlive the view.
template <class DragState>
FrameReporter *reportFrame(QWidget *view, const QString &key, DragState *state)
{
    return new FrameReporter(view, key, [state](const QString &k, const QRectF &frame) {
        state->frames[k] = frame;
    });
}

} // namespace quorvel::ui
