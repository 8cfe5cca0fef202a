#pragma once

// The sheet that lists every link this computer's service publishes, canvases and plans, and
// offers for each: open, copy, what it shows, expiry, a new address, show in Files, unpublish.
// It keeps no copy of the list; its own state is what is under way, what was just copied, and
// the last failure.

#include "Protocol/FeatureFailure.h"
#include "Protocol/PublishingRecords.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QMessageBox;
class QVBoxLayout;
class QScrollArea;

namespace quorvel {

namespace ui {
class LazyColumn;
}

class MacPublishing;
class PublishingContext;
class Watcher;

class PublishedLinksSheet : public QWidget {
    Q_OBJECT
public:
    explicit PublishedLinksSheet(PublishingContext *context, QWidget *parent = nullptr);

    const std::optional<QString> &problem() const { return m_problem; }
    const QSet<QString> &working() const { return m_working; }
    const std::optional<QString> &copied() const { return m_copied; }
    // What the body shows when it shows no list; empty while it lists links.
    QString message() const;

    // The row actions, by token, as the controls run them.
    void copyLink(const PublishedLink &link);
    void openLink(const PublishedLink &link);
    void shows(const PublishedLink &link, PublishScope scope);
    void expires(const PublishedLink &link, PublishExpiry expiry);
    void newLink(const PublishedLink &link);
    void showInFiles(const PublishedLink &link);
    QMessageBox *askToUnpublish(const PublishedLink &link);
    // The more menu of a row, built as the row's button shows it.
    QMenu *moreMenu(const PublishedLink &link, QWidget *parent);

    static bool isPlanLink(const PublishedLink &link) { return link.sessionId && link.kind == QLatin1StringView("plan"); }
    // The file or folder that Show in Files selects.
    static QString revealedPath(const PublishedLink &link);

    void refresh();

signals:
    // The Done button.
    void done();

private:
    void run(const QString &token, QFuture<FeatureResult<std::vector<PublishedLink>>> request);
    // A link's row, under its title as the list shows it (`PublishWording::shownTitle`).
    QWidget *row(const PublishedLink &link, const QString &title, const QDateTime &now);
    // The title of a link of this computer's list as the sheet shows it.
    QString shownTitle(const PublishedLink &link) const;

    QPointer<PublishingContext> m_context;
    std::optional<QString> m_problem;
    QSet<QString> m_working;
    std::optional<QString> m_copied;
    quint64 m_copyGeneration = 0;

    Watcher *m_watch = nullptr;
    QLabel *m_message = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    // The links' rows, made only near where the list shows: a computer may have published many.
    ui::LazyColumn *m_list = nullptr;
    QLabel *m_footer = nullptr;
};

} // namespace quorvel
