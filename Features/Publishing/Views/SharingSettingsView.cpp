/*
 * Edits the owner name held by the comments client, with a live preview and a hint drawn from the
 * text in the field. Typing only redraws; pressing Return or leaving the field runs save(), which
 * sends the name. In the other direction, load() on showing the page and ownerNameChanged() on the
 * client's signal fill the field and set m_loaded, without which save() sends nothing. Focus and
 * m_saving keep a changed name from replacing text the user is working on.
 */
#include "Features/Publishing/Views/SharingSettingsView.h"

#include "Features/Comments/Model/MacComments.h"
#include "Features/Comments/Model/ShareCommentsBlock.h"
#include "Features/Publishing/Views/PublishKit.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Protocol/CommentRecords.h"
#include "Protocol/Observation.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/SearchField.h"
#include "UI/Controls/SettingRows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorvel {

using namespace publishkit;

namespace {

// Spaces and tabs only: line breaks stay.
QString trimmed(const QString &text) { return trimmedBlanks(text); }

} // namespace

// Support is tested first, then the name without its outer blanks, so a field of spaces counts as
// empty. The sentence quotes the text as typed, whether or not it has been saved.
QString SharingSettingsView::hint(bool offered, const QString &name)
{
    if (!offered)
        return QStringLiteral("Update Quorvel on this computer to set it: run quorvel update.");
    const QString t = trimmed(name);
    if (t.isEmpty())
        return QStringLiteral("Left empty, your published pages name no one and your replies say \u201cOwner\u201d.");
    return QStringLiteral("On your published canvases and plans: \u201cShared by ") + t
        + QStringLiteral("\u201d at the top, and beside every reply you send from Quorvel. Kept by the Quorvel CLI on this computer, so your phone replies under the same name.");
}

SharingSettingsView::SharingSettingsView(PublishingContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    ui::tagComponent(this, QStringLiteral("SharingSettingsView"));
    // One section of rows, as the other settings pages have, with its footer under it.
    QVBoxLayout *page = ui::SettingRows::page(this, 6);
    QFrame *section = ui::SettingRows::section(this);
    QFormLayout *formLayout = ui::SettingRows::fields(section);
    // The kit's rounded field, as the other settings pages' fields are.
    auto *field = new ui::TextField(QStringLiteral("Your name"), QStringLiteral("Your name"), section);
    field->setObjectName(QStringLiteral("ownerNameField"));
    m_field = field->edit();
    m_field->setObjectName(QStringLiteral("ownerName"));
    ui::SettingRows::fieldRow(formLayout, QStringLiteral("Your name"), field);

    auto *preview = new QWidget(section);
    auto *row = new QHBoxLayout(preview);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_initials = new FilledLabel(ui::Palette::line, 10, preview);
    m_initials->setFont(ui::FontSpec {"IBMPlexSans-SmBld", 10, ui::TextStyle::caption2}.font());
    setColor(m_initials, ui::Palette::ink);
    m_initials->setObjectName(QStringLiteral("initials"));
    m_initials->setFixedSize(20, 20);
    m_initials->setAlignment(Qt::AlignCenter);
    row->addWidget(m_initials);
    m_shownName = label({}, ui::Typography::body, ui::Palette::ink, preview);
    m_shownName->setObjectName(QStringLiteral("shownName"));
    row->addWidget(m_shownName);
    auto *badge = new FilledLabel(ui::Palette::line, 3, preview);
    badge->setText(QStringLiteral("OWNER"));
    badge->setFont(ui::FontSpec {"IBMPlexSans-SmBld", 10, ui::TextStyle::none}.font());
    setColor(badge, ui::Palette::inkSecondary);
    badge->setContentsMargins(4, 0, 4, 0);
    row->addWidget(badge);
    row->addStretch(1);
    ui::SettingRows::fieldRow(formLayout, QStringLiteral("Shows as"), preview);
    page->addWidget(section);

    auto *footer = new QVBoxLayout;
    footer->setSpacing(4);
    footer->setContentsMargins(10, 0, 10, 0);
    m_hint = ui::SettingRows::note({}, this, ui::Palette::inkMuted, ui::Typography::caption.font());
    m_hint->setObjectName(QStringLiteral("hint"));
    footer->addWidget(m_hint);
    m_problemLine = ui::SettingRows::note({}, this, ui::Palette::red, ui::Typography::caption.font());
    m_problemLine->setObjectName(QStringLiteral("problem"));
    footer->addWidget(m_problemLine);
    page->addLayout(footer);
    page->addStretch(1);

    // textEdited fires for typing but not for setText(), so the methods that fill the field call
    // refresh() themselves.
    connect(m_field, &QLineEdit::textEdited, this, &SharingSettingsView::refresh);
    connect(m_field, &QLineEdit::returnPressed, this, &SharingSettingsView::save);
    // Return emits editingFinished as well as returnPressed. The focus test skips it then, so one
    // Return does not save twice, and this handler serves leaving the field.
    connect(m_field, &QLineEdit::editingFinished, this, [this] {
        if (!m_field->hasFocus())
            save();
    });
    m_watch = new Watcher([this] { refresh(); }, this);
    m_watch->watch(context, &PublishingContext::changed);
    refresh();
}

// Null when the context is gone or has no comments client; callers check for both at once this
// way.
MacComments *SharingSettingsView::comments() const { return m_context ? m_context->comments() : nullptr; }

void SharingSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

// Fills the field once: with m_loaded set, showing the page again leaves the text alone. If the
// client has no name yet, m_loaded stays false and a later call or ownerNameChanged() can fill it.
void SharingSettingsView::load()
{
    MacComments *c = comments();
    if (c && c->ownerName() && !m_loaded) {
        m_field->setText(*c->ownerName());
        m_loaded = true;
    }
    m_lastOwner = c ? c->ownerName() : std::nullopt;
    refresh();
}

void SharingSettingsView::ownerNameChanged()
{
    MacComments *c = comments();
    if (!c)
        return;
    const auto now = c->ownerName();
    const bool changed = now != m_lastOwner;
    m_lastOwner = now;
    // The name is taken only if it really differs from the last one seen and the user is neither
    // in the field nor waiting for a save. m_lastOwner has moved on by now in either case, so a
    // repeated signal with the same name changes nothing.
    if (changed && now && !m_field->hasFocus() && !m_saving) {
        m_field->setText(*now);
        m_loaded = true;
    }
    refresh();
}

void SharingSettingsView::save()
{
    MacComments *c = comments();
    // Until a name has been loaded the field's text says nothing about the stored one, so an
    // untouched empty field must not be sent over it.
    if (!c || !c->isOffered() || !m_loaded)
        return;
    const QString name = m_field->text();
    // Outer blanks do not count as a change: with "Studio" stored, "Studio " sends no request.
    if (c->ownerName() && *c->ownerName() == trimmed(name))
        return;
    // Set before the request, so a name signal arriving before the answer leaves the field alone.
    m_saving = true;
    m_problem.reset();
    refresh();
    auto future = c->setOwnerName(name);
    const QPointer<SharingSettingsView> self(this);
    // A failure leaves the typed text in place under the error line, ready for another try.
    // m_saving is cleared on success and failure alike.
    auto settle = [self](const FeatureResult<QString> &result) {
        if (!self)
            return;
        if (!result.ok())
            self->m_problem = result.sentence();
        self->m_saving = false;
        self->refresh();
    };
    if (future.isFinished())
        return settle(future.result());
    future.then(this, settle);
}

void SharingSettingsView::refresh()
{
    MacComments *c = comments();
    // Moves the connections when the context returns another client. Without the disconnect, the
    // old client would go on driving this view; m_lastOwner restarts from the new client's name so
    // that later signals are compared with that.
    if (c != m_watched) {
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        m_watched = c;
        if (c) {
            connect(c, &MacComments::ownerNameChanged, this, &SharingSettingsView::ownerNameChanged);
            connect(c, &MacComments::isOfferedChanged, this, &SharingSettingsView::refresh);
            m_lastOwner = c->ownerName();
        }
    }
    const bool offered = c && c->isOffered();
    m_field->setEnabled(offered);
    const QString name = m_field->text();
    m_initials->setText(initials(name, true));
    const QString t = trimmed(name);
    // The preview uses the same "Owner" that the hint promises for an empty name.
    m_shownName->setText(t.isEmpty() ? QStringLiteral("Owner") : t);
    m_hint->setText(hint(offered, name));
    m_problemLine->setText(m_problem.value_or(QString()));
    // Hidden when there is no problem, so the empty line takes no room in the footer.
    m_problemLine->setVisible(m_problem.has_value());
    relayout(this);
}

} // namespace quorvel
