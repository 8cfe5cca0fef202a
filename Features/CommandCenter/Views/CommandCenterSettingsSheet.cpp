/*
 * Builds the Command Center settings sheet once as a scrolling column of sections, then keeps it
 * current by rewriting its texts, visibility and enabled states in refresh(). Clicks and typed
 * text go to the view model, to the shown computer's typed thread or to the controller; their
 * change signals come back through scheduleRefresh(), which folds a burst of them into one
 * refresh(). The provider, the kept key and the demo flag decide which widgets show. build() has
 * to run before the first refresh(), which uses the widgets it made without testing them.
 */
#include "Features/CommandCenter/Views/CommandCenterSettingsSheet.h"

#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterSettingsViewModel.h"
#include "Link/MacLink.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/MenuPicker.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/SettingRows.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

using namespace Qt::StringLiterals;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// Takes the words and font first and hands them to note() in that function's own order. Texts that
// depend on state are created empty here and filled by refresh().
QLabel *text(const QString &words, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent)
{
    return ui::SettingRows::note(words, parent, color, font.font());
}

// Installs a layout without margins on the widget, so nested columns line up at the same left
// edge; the one caller that wants margins, the scrolled body, sets its own afterwards.
QVBoxLayout *column(QWidget *w, int spacing)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    // No top alignment: an aligned layout is given its size hint's height, never the taller
    // height its wrapped words need at the width it gets, and cuts their last line.
    return l;
}

using ui::SettingRows::captionedSection;

// The key company is looked up by the provider's raw string, so the enum is converted first.
QString companyOf(VoiceProvider provider)
{
    return voiceKeyCompany(VoiceProviders::rawValue(provider));
}

} // namespace

// The view model is built from m_context, not from the parameter, which has been moved from by
// then. That relies on m_context being declared before m_model in the class.
CommandCenterSettingsSheet::CommandCenterSettingsSheet(CommandCenterSettingsContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)),
      m_model(new CommandCenterSettingsViewModel(m_context.controller, m_context.defaults, this))
{
    setObjectName(u"CommandCenterSettingsSheet"_s);
    ui::tagComponent(this, u"CommandCenterSettingsSheet"_s);
    // Has to be known before build(), which reads it to decide whether the transcript can be
    // deleted.
    if (m_context.controller)
        m_isDemo = m_context.controller->isDemo();
    build();
    // One loop works because the four signals share a signature. Each leads to the same full
    // refresh, so no handler needs to know which value changed.
    for (auto signal : {&CommandCenterSettingsViewModel::keyInputChanged, &CommandCenterSettingsViewModel::configChanged,
                        &CommandCenterSettingsViewModel::isCheckingChanged, &CommandCenterSettingsViewModel::errorChanged})
        connect(m_model, signal, this, &CommandCenterSettingsSheet::scheduleRefresh);
    // The controller may be null here; the sheet then follows the view model alone, and
    // keeperName() and refresh() test for null themselves.
    if (CommandCenterController *c = m_context.controller)
        connect(c, &CommandCenterController::hasKeyChanged, this, &CommandCenterSettingsSheet::scheduleRefresh);
    refresh();
}

// Only "gemini" is told apart; every other raw value gets the OpenAI page. The address is returned
// without a scheme because it is shown as text inside pasteSentence().
QString CommandCenterSettingsSheet::keyPage(const QString &provider)
{
    return provider == "gemini"_L1 ? u"aistudio.google.com/apikey"_s : u"platform.openai.com/api-keys"_s;
}

// An empty keeper means this computer and gets a sentence of its own, since "in a terminal"
// becomes "in a terminal there" for another one. With the keeper "Studio", the name appears twice:
// where the key is kept and what the phones go through.
QString CommandCenterSettingsSheet::keptSentence(const std::optional<QString> &keeper)
{
    if (!keeper)
        return u"Kept with Quorvel on this computer (quorvel voice in a terminal shows it too). Your paired phones use it through this computer and never hold it."_s;
    return u"Kept with Quorvel on "_s + *keeper + u" (quorvel voice in a terminal there shows it too). Your paired phones use it through "_s
        + *keeper + u" and never hold it."_s;
}

// The company fills two places, whose account the key comes from and who checks it. Without a
// keeper the sentence says "this computer", as the other key sentences do.
QString CommandCenterSettingsSheet::pasteSentence(const QString &company, const QString &address, const std::optional<QString> &keeper)
{
    return u"Paste an API key from your "_s + company + u" account ("_s + address + u"). It is checked with "_s + company
        + u" first, kept with Quorvel on "_s + keeper.value_or(u"this computer"_s) + u" for your phones too, and never shown again."_s;
}

// A promise to the user about what leaves the computer: a change to what the voice conversation is
// given, or may do, has to be matched here.
QString CommandCenterSettingsSheet::goesSentence(const std::optional<QString> &keeper)
{
    return u"Your voice while a conversation is live, and its replies. So that it can tell you about your sessions, it is also given their "
           "titles, folders\u2019 names, statuses and one-sentence summaries, and what an agent said or asked when it reads a session for "
           "you. What it sends to a session is typed there as your prompt. It cannot answer a permission, a question or a plan: only you "
           "can, on the card. The key stays on "_s
        + keeper.value_or(u"this computer"_s) + u", in a file only your user can read."_s;
}

// The name to print for the computer that holds the key, or nothing when the texts should say
// "this computer". Nothing is also the answer without a controller, without a suitable link, and
// when the link found is no longer among the controller's.
std::optional<QString> CommandCenterSettingsSheet::keeperName() const
{
    CommandCenterController *c = m_context.controller;
    if (!c)
        return std::nullopt;
    const VoiceKeySlot slot = m_model->keySlot();
    const auto keyLinks = slot.links();
    auto keeper = MacVoiceKeys::linkKeepingKey(slot.provider, keyLinks);
    // With no key kept yet, the computer linkForKey() picks is named instead, so the paste text
    // can say where a new key would go.
    if (!keeper)
        keeper = MacVoiceKeys::linkForKey(slot.provider, keyLinks);
    if (!keeper)
        return std::nullopt;
    // Only a computer known to be another one is named; this one stays "this computer".
    for (MacLink *link : c->links())
        if (link && link->id() == keeper->id)
            return !c->isThisComputer(link) ? std::optional<QString>(keeper->name) : std::nullopt;
    return std::nullopt;
}

// Runs once, from the constructor. Widgets whose content or visibility varies are stored in
// members for refresh(); the rest are fixed here and belong to their Qt parents.
void CommandCenterSettingsSheet::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Command Center settings"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(true);
    ui::setThemedColor(body, QPalette::Window, P::background);
    // The column takes the viewport's width, so that the vertical scroll bar, when there is
    // one, narrows it rather than cutting its right edge.
    scroll->setMinimumWidth(480 + 48);
    scroll->setWidget(body);
    auto *col = column(body, 16);
    // The 24 on the left and the 24 on the right are the 48 added to the scroll area's minimum
    // width, which leaves 480 for the sections while no scroll bar takes space. Change both
    // together.
    col->setContentsMargins(24, 24, 24, 24);

    col->addWidget(text(u"Command Center settings"_s, T::title, P::ink, body));

    // Typing.
    m_typing = new QWidget(body);
    {
        auto *wrap = column(m_typing, 0);
        auto *l = captionedSection(wrap, u"Typing"_s, m_typing);
        m_agentPicker = new ui::MenuPicker(m_typing);
        m_agentPicker->setObjectName(u"AnsweredBy"_s);
        m_agentPicker->setAccessibleName(u"Answered by"_s);
        l->addLayout(ui::SettingRows::leadingRow(text(u"Answered by"_s, T::body, P::ink, m_typing), m_agentPicker));
        m_typingText = text({}, T::footnote, P::inkMuted, m_typing);
        l->addWidget(m_typingText);
        m_typingProblem = text({}, T::caption, P::gold, m_typing);
        l->addWidget(m_typingProblem);
        // The link is asked for at the moment of the choice, not captured, because the shown
        // computer can change while the sheet is open. An unset callback, no link or no typed
        // thread leaves the choice without effect.
        connect(m_agentPicker, &ui::MenuPicker::activated, this, [this](int index) {
            MacLink *link = m_context.shownLink ? m_context.shownLink() : nullptr;
            if (!link || !link->client<MacCommandCenterThread>())
                return;
            link->client<MacCommandCenterThread>()->setAgent(AgentKind {m_agentPicker->itemData(index).toString()});
            // Deferred on purpose: refresh() clears and refills this picker, which should not
            // happen while the picker is still delivering its own signal.
            scheduleRefresh();
        });
    }
    col->addWidget(m_typing);

    // Provider.
    {
        auto *l = captionedSection(col, u"Provider"_s, body);
        // Each option carries the provider's raw value, the same string refresh() passes to
        // setSelection() and the handler turns back with fromRaw(). An enum value in its place
        // would not match.
        QList<ui::SegmentOption> options;
        for (VoiceProvider p : {VoiceProvider::openAI, VoiceProvider::gemini})
            options << ui::SegmentOption {QVariant(VoiceProviders::rawValue(p)), VoiceProviders::label(p), std::nullopt};
        m_providerSwitch = new ui::SegmentSwitch(u"Provider"_s, options, body);
        m_providerSwitch->setObjectName(u"ProviderSwitch"_s);
        l->addWidget(m_providerSwitch, 0, Qt::AlignLeft);
        connect(m_providerSwitch, &ui::SegmentSwitch::chosen, this, [this](const QVariant &v) {
            if (const auto p = VoiceProviders::fromRaw(v.toString()))
                m_model->selectProvider(*p);
            // Also runs when the value was not recognised, so the switch is set back to the
            // provider the view model really holds.
            scheduleRefresh();
        });
        m_choose = text(u"Choose who answers in Command Center."_s, T::footnote, P::inkSecondary, body);
        l->addWidget(m_choose);
        m_intro = text({}, T::footnote, P::inkSecondary, body);
        l->addWidget(m_intro);

        m_demoText = text(u"This is the demo: its conversation is a sample and needs no key."_s, T::footnote, P::inkMuted, body);
        l->addWidget(m_demoText);

        // This block and m_entry below take turns: refresh() shows this one for a kept key and the
        // other for none, and hides both in the demo, where m_demoText stands in.
        m_kept = new QWidget(body);
        auto *kept = column(m_kept, 8);
        auto *keptRow = new QHBoxLayout;
        keptRow->setSpacing(10);
        keptRow->addWidget(new ui::Dot(P::green, 8, false, m_kept));
        keptRow->addWidget(text(u"Connected"_s, T::bodyStrong, P::ink, m_kept));
        m_hint = text({}, T::monoMedium, P::inkMuted, m_kept);
        m_hint->setObjectName(u"KeyHint"_s);
        // The hint shares a row with the status and the button, so it stays on one line rather
        // than wrapping into a narrow column.
        m_hint->setWordWrap(false);
        keptRow->addWidget(m_hint);
        keptRow->addStretch(1);
        keptRow->addSpacing(8);
        auto *forget = new ui::CapsuleButton(u"Forget Key"_s, {ui::CapsuleButtonStyle::Kind::destructive}, m_kept);
        forget->setObjectName(u"ForgetKey"_s);
        // Push buttons in a dialog are auto-default unless told otherwise and could then take
        // Return from "Done". The same holds for the other buttons that switch this off.
        forget->setAutoDefault(false);
        // Nothing is refreshed here: the row changes when the view model or the link's key client
        // reports it through the signals that lead to scheduleRefresh().
        connect(forget, &QPushButton::clicked, this, [this] { m_model->forgetKey(); });
        keptRow->addWidget(forget);
        kept->addLayout(keptRow);
        m_keptError = text({}, T::caption, P::gold, m_kept);
        kept->addWidget(m_keptError);
        m_keptText = text({}, T::footnote, P::inkMuted, m_kept);
        kept->addWidget(m_keptText);
        l->addWidget(m_kept);

        m_entry = new QWidget(body);
        auto *entry = column(m_entry, 8);
        auto *entryRow = new QHBoxLayout;
        entryRow->setSpacing(8);
        m_field = new QLineEdit(m_entry);
        m_field->setObjectName(u"KeyField"_s);
        m_field->setEchoMode(QLineEdit::Password);
        m_field->setFont(T::monoMedium.font());
        // Routes the field's key presses through eventFilter(), which treats Return as Connect.
        m_field->installEventFilter(this);
        // textEdited fires for the user's edits but not for setText(), so refresh() can write the
        // field without sending the text back to the view model.
        connect(m_field, &QLineEdit::textEdited, m_model, &CommandCenterSettingsViewModel::setKeyInput);
        entryRow->addWidget(m_field, 1);
        m_spinner = new ui::MiniSpinner(14, 1.5, m_entry);
        entryRow->addWidget(m_spinner);
        m_connect = new QPushButton(u"Connect"_s, m_entry);
        m_connect->setObjectName(u"Connect"_s);
        m_connect->setAutoDefault(false);
        connect(m_connect, &QPushButton::clicked, this, &CommandCenterSettingsSheet::runConnect);
        entryRow->addWidget(m_connect);
        entry->addLayout(entryRow);
        m_entryProblem = text({}, T::caption, P::gold, m_entry);
        m_entryProblem->setObjectName(u"KeyProblem"_s);
        entry->addWidget(m_entryProblem);
        m_pasteText = text({}, T::footnote, P::inkMuted, m_entry);
        entry->addWidget(m_pasteText);
        l->addWidget(m_entry);
    }

    // Model.
    {
        auto *l = captionedSection(col, u"Model"_s, body);
        // The options are OpenAI's models and are not rebuilt when the provider changes. refresh()
        // hides the switch for a provider with fewer than two models and shows m_modelName in its
        // place.
        QList<ui::SegmentOption> options;
        for (VoiceModel m : VoiceProviders::models(VoiceProvider::openAI))
            options << ui::SegmentOption {QVariant(VoiceModels::rawValue(m)), VoiceModels::label(m), std::nullopt};
        m_modelSwitch = new ui::SegmentSwitch(u"Model"_s, options, body);
        m_modelSwitch->setObjectName(u"ModelSwitch"_s);
        l->addWidget(m_modelSwitch, 0, Qt::AlignLeft);
        connect(m_modelSwitch, &ui::SegmentSwitch::chosen, this, [this](const QVariant &v) {
            if (const auto m = VoiceModels::fromRaw(v.toString()))
                m_model->selectModel(*m);
            scheduleRefresh();
        });
        m_modelName = text({}, T::captionStrong, P::inkSecondary, body);
        m_modelName->setObjectName(u"ModelName"_s);
        l->addWidget(m_modelName);
        m_modelText = text({}, T::footnote, P::inkMuted, body);
        l->addWidget(m_modelText);
    }

    // Cost.
    {
        auto *l = captionedSection(col, u"Cost"_s, body);
        m_costText = text({}, T::footnote, P::inkMuted, body);
        l->addWidget(m_costText);
    }

    // What goes to the provider.
    {
        // The caption label is handed back through the last argument because refresh() replaces
        // its text with the chosen provider's company; the words given here are just the starting
        // text.
        auto *l = captionedSection(col, u"What goes to OpenAI"_s, body, &m_goesCaption);
        m_goesText = text({}, T::footnote, P::inkMuted, body);
        l->addWidget(m_goesText);
        // Applies to Gemini alone: refresh() hides it for the other provider.
        m_billingText = text(u"Google bills the microphone\u2019s audio for the whole time a conversation listens, also while nobody speaks; "
                             "a paused conversation sends nothing. With a key from a project without billing (Google\u2019s free tier), "
                             "Google may use what is sent to improve its products."_s,
                             T::footnote, P::inkMuted, body);
        l->addWidget(m_billingText);
    }

    // Transcript.
    {
        auto *l = captionedSection(col, u"Transcript"_s, body);
        l->addWidget(text(u"What was said is kept on this computer only, one file per day, for thirty days. The iPhone keeps its own."_s,
                          T::footnote, P::inkMuted, body));
        m_delete = new QPushButton(u"Delete Transcript\u2026"_s, body);
        m_delete->setObjectName(u"DeleteTranscript"_s);
        m_delete->setAutoDefault(false);
        // Set once, since m_isDemo is read in the constructor and not again.
        m_delete->setEnabled(!m_isDemo);
        connect(m_delete, &QPushButton::clicked, this, &CommandCenterSettingsSheet::askDelete);
        l->addWidget(m_delete, 0, Qt::AlignLeft);
    }

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_done = new QPushButton(u"Done"_s, body);
    m_done->setObjectName(u"Done"_s);
    m_done->setDefault(true);
    // The sheet does not close itself; whoever opened it does so in the callback, which may be
    // unset.
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_context.done)
            m_context.done();
    });
    footer->addWidget(m_done);
    col->addLayout(footer);
    // The sections sit at the top of a taller sheet.
    col->addStretch(1);
}

// Choosing a provider can raise several signals besides the handler's own call, yet the flag lets
// just the first queue a refresh. The sheet is the timer's context, so a sheet destroyed in
// between gets no call.
void CommandCenterSettingsSheet::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, not after, so that a change signalled during it queues
        // another pass instead of being lost.
        m_refreshQueued = false;
        refresh();
    });
}

// Runs again after every change, so each step must be repeatable: it sets values outright and adds
// no second connection. It reads the current state afresh and keeps none from the last pass.
void CommandCenterSettingsSheet::refresh()
{
    CommandCenterController *c = m_context.controller;
    // Key state and links change elsewhere: follow every link's keys and connection.
    if (c)
        for (MacLink *link : c->links()) {
            if (!link)
                continue;
            // Links can appear after the sheet opened, so connecting is part of each refresh.
            // Qt::UniqueConnection drops the repeats; it works for member functions but not for
            // lambdas, so the slot has to stay a member.
            connect(link, &MacLink::connectionStateChanged, this, &CommandCenterSettingsSheet::scheduleRefresh, Qt::UniqueConnection);
            if (MacVoiceKeys *keys = link->client<MacVoiceKeys>())
                connect(keys, &MacVoiceKeys::providersChanged, this, &CommandCenterSettingsSheet::scheduleRefresh, Qt::UniqueConnection);
        }

    // Typing.
    MacLink *shown = m_context.shownLink ? m_context.shownLink() : nullptr;
    MacCommandCenterThread *thread = shown ? shown->client<MacCommandCenterThread>() : nullptr;
    m_typing->setVisible(thread && thread->isOffered());
    if (thread) {
        // Connected even while typing is not offered, so that the hidden section can appear once
        // that changes.
        connect(thread, &MacCommandCenterThread::isOfferedChanged, this, &CommandCenterSettingsSheet::scheduleRefresh, Qt::UniqueConnection);
        connect(thread, &MacCommandCenterThread::agentChanged, this, &CommandCenterSettingsSheet::scheduleRefresh, Qt::UniqueConnection);
        connect(thread, &MacCommandCenterThread::problemChanged, this, &CommandCenterSettingsSheet::scheduleRefresh, Qt::UniqueConnection);
    }
    if (thread && thread->isOffered()) {
        const auto kinds = shown->agents().talkingKinds();
        // The thread's own choice comes first, then the first kind offered, then Claude when the
        // list is empty. With no choice and the kinds A and B, A is selected.
        const AgentKind selected = thread->agent() ? *thread->agent() : kinds.empty() ? AgentKind::claude() : kinds.front();
        m_agentPicker->clear();
        for (const AgentKind &k : kinds)
            m_agentPicker->addItem(shown->agents().name(k), k.rawValue);
        // A chosen agent that is not among the kinds gets a row of its own, labelled with its raw
        // value, so the picker still shows the real choice. This also means the findData() below
        // finds a row. With no kinds at all, the picker holds this single row and is disabled.
        if (m_agentPicker->findData(selected.rawValue) < 0)
            m_agentPicker->addItem(selected.rawValue, selected.rawValue);
        m_agentPicker->setCurrentIndex(m_agentPicker->findData(selected.rawValue));
        m_agentPicker->setEnabled(!kinds.empty());
        m_typingText->setText(u"What you type in Command Center is answered by this agent on "_s + shown->daemon().name
                              + u", with Quorvel\u2019s tools. It needs no voice key, and it never answers a permission for you."_s);
        m_typingProblem->setText(thread->problem().value_or(QString()));
        m_typingProblem->setVisible(thread->problem().has_value());
    }

    // Provider.
    const bool checking = m_model->isChecking();
    const VoiceProvider provider = m_model->selectedProvider();
    const QString company = companyOf(provider);
    const VoiceKeySlot slot = m_model->keySlot();
    const std::optional<QString> keeper = keeperName();
    m_providerSwitch->setSelection(VoiceProviders::rawValue(provider));
    m_providerSwitch->setEnabled(!checking);
    // Asks the stored configuration, not selectedProvider(), which gives a provider even before
    // the user has picked one.
    m_choose->setVisible(!m_model->config().provider.has_value());
    m_intro->setText(u"Talking it through is a spoken conversation with one of "_s + company + u"\u2019s realtime models, under your own "_s
                     + company + u" account. Quorvel has no server in between: this computer talks to "_s + company + u" directly."_s);
    // Written only when it differs: setText() moves the cursor to the end, which would disturb
    // someone editing the middle of a key. A real difference arises when the view model changes
    // the input itself.
    if (m_field->text() != m_model->keyInput())
        m_field->setText(m_model->keyInput());
    // The demo counts as having no kept key, so neither branch below fills its texts and both
    // blocks stay hidden.
    const auto kept = m_isDemo ? std::nullopt : slot.keptKey();
    m_demoText->setVisible(m_isDemo);
    m_kept->setVisible(!m_isDemo && kept.has_value());
    m_entry->setVisible(!m_isDemo && !kept.has_value());
    if (kept) {
        m_hint->setText(kept->first);
        // Screen readers get the last four characters in words: a hint ending in "wxyz" is read as
        // "Key ending in wxyz". A hint shorter than four characters is read whole.
        m_hint->setAccessibleName(u"Key ending in "_s + kept->first.right(4));
        // The view model has one error, shown in whichever block is visible: here for a kept key,
        // in m_entryProblem while one is being entered.
        m_keptError->setText(m_model->error().value_or(QString()));
        m_keptError->setVisible(m_model->error().has_value());
        m_keptText->setText(keptSentence(keeper));
    } else if (!m_isDemo) {
        m_field->setPlaceholderText(VoiceProviders::label(provider) + u" API key"_s);
        m_field->setAccessibleName(m_field->placeholderText());
        m_spinner->setVisible(checking);
        m_connect->setEnabled(m_model->canConnect());
        // The view model's error goes before the problem the slot reports, so the outcome of what
        // the user just tried is not covered by a standing one.
        const std::optional<QString> problem = m_model->error() ? m_model->error() : slot.keyProblem();
        m_entryProblem->setText(problem.value_or(QString()));
        m_entryProblem->setVisible(problem.has_value());
        m_pasteText->setText(pasteSentence(company, keyPage(slot.provider), keeper));
    }

    // Model.
    const auto models = VoiceProviders::models(provider);
    const VoiceModel model = m_model->selectedModel();
    // Two models or more show the switch, one shows its plain name; the two conditions are
    // opposites, so exactly one of them is visible.
    m_modelSwitch->setVisible(models.size() >= 2);
    m_modelName->setVisible(models.size() < 2);
    m_modelSwitch->setSelection(VoiceModels::rawValue(model));
    m_modelName->setText(VoiceModels::label(model));
    m_modelText->setText(provider == VoiceProvider::gemini
                             ? u"Gemini 3.8 Live is the one model Google has for this. The choice counts from the next conversation."_s
                             : u"2.1 mini costs about a third of 2.1 and is a little less sure about which session you mean. The choice counts from the next conversation."_s);

    m_costText->setText(u"The cost under the circle and in the menu is an estimate, counted from what "_s + company
                        + u" reports for each reply and its published prices. Your "_s + company + u" bill is what counts."_s);
    m_goesCaption->setText(u"What goes to "_s + company);
    m_goesText->setText(goesSentence(keeper));
    m_billingText->setVisible(provider == VoiceProvider::gemini);
    m_done->setEnabled(!checking);
}

bool CommandCenterSettingsSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Return in the key field runs Connect and goes no further, so "Done" does not fire.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key press is consumed even when runConnect() turns it down, for example while
            // connecting is not possible, so Return in this field does not reach the dialog's
            // default button.
            runConnect();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Reached from the button and from Return. The button is disabled when connecting is not possible,
// but the key is not, so the condition is tested here too.
void CommandCenterSettingsSheet::runConnect()
{
    if (!m_model->canConnect())
        return;
    QPointer<CommandCenterSettingsViewModel> model(m_model);
    // The pointer is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is gone after this
    // statement. The task is not awaited, so the sheet stays responsive.
    [](QPointer<CommandCenterSettingsViewModel> model) -> QCoro::Task<> {
        if (model)
            co_await model->connect();
    }(model);
    // connect() has run up to its first wait by now, so this shows its first changes at once,
    // without waiting for the queued refresh.
    refresh();
}

// One confirmation at a time: while m_confirm is set, another click does nothing.
void CommandCenterSettingsSheet::askDelete()
{
    if (m_confirm)
        return;
    auto *box = ui::plainMessageBox(QMessageBox::Warning, u"Delete the transcript?"_s,
                                u"Everything said in Command Center on this computer, and the daily totals, are removed. Your provider\u2019s own records are not."_s,
                                QMessageBox::Cancel, this);
    box->setObjectName(u"DeleteTranscriptConfirmation"_s);
    QPushButton *del = box->addButton(u"Delete"_s, QMessageBox::DestructiveRole);
    del->setObjectName(u"Delete"_s);
    // Blocks the sheet's window while open() below returns at once, so the deletion has to hang on
    // the button's click rather than follow the call. Cancel needs no handler; the box deletes
    // itself on closing.
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Guarded because the controller may be destroyed while the question is still open; Delete
    // then does nothing.
    QPointer<CommandCenterController> controller(m_context.controller);
    connect(del, &QPushButton::clicked, this, [controller] {
        if (controller)
            controller->deleteTranscript();
    });
    m_confirm = box;
    box->open();
}

} // namespace quorvel
