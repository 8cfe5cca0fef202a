#pragma once

// The Sharing page of the settings window: the owner name that published pages show as
// "Shared by" and that stands beside the person's replies. This computer's service keeps it;
// the page reads and writes it through this computer's comments client.

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace quorvel {

class MacComments;
class PublishingContext;
class Watcher;

class SharingSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SharingSettingsView(PublishingContext *context, QWidget *parent = nullptr);

    // The sentence under the field for a name and whether the name can be set.
    static QString hint(bool offered, const QString &name);

    QLineEdit *field() const { return m_field; }
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &problem() const { return m_problem; }

    void load();
    void save();
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ownerNameChanged();
    MacComments *comments() const;

    QPointer<PublishingContext> m_context;
    QPointer<MacComments> m_watched;
    bool m_loaded = false;
    bool m_saving = false;
    std::optional<QString> m_problem;
    std::optional<QString> m_lastOwner;

    Watcher *m_watch = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_initials = nullptr;
    QLabel *m_shownName = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_problemLine = nullptr;
};

} // namespace quorvel
