/*
 * Builds and runs the sheet that pairs this computer with another one, as a stack of pages:
 * choosing a way, typing a code, and a style form once the computer is added. Found rows, the link
 * field, the camera and the code field all lead through pair() into the coroutine runPairing(),
 * which hands a paired record to the context and writes the outcome back into the members. Most
 * changes set m_step, m_problem, m_pause or m_isPairing and then call refresh(), which derives
 * labels, enabled buttons and the shown page from them. The list of found computers has its own
 * path, rebuildRows(), driven by discovery, the context and a timer. Both paths end in
 * fitWindow(), which sizes the surrounding window later from the event loop.
 */
#include "Features/Pairing/Views/AddComputerSheet.h"

#include "Connection/Pairing.h"
#include "Features/Pairing/Views/CodeDigitsField.h"
#include "Features/Pairing/Views/ComputerStyleForm.h"
#include "Features/Pairing/Views/ComputersContext.h"
#include "Features/Pairing/Views/PairingText.h"
#include "Features/Pairing/Views/QRCameraView.h"
#include "Link/MacLink.h"
#include "UI/Controls/ShownPage.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

using namespace pairingviews;

namespace {

// U+2011 is a non-breaking hyphen, so a wrapped label cannot split the word between its two
// halves.
const QString kWifi = QStringLiteral("Wi\u2011Fi");

// A rounded panel in the sunken colour, with an optional border.
class Panel : public QWidget {
public:
    Panel(bool bordered, QWidget *parent) : QWidget(parent), m_bordered(bordered) {}

protected:
    // A pen one pixel wide is centred on its path, so the shape is inset by half a pixel. In a
    // panel 100 wide the path runs from 0.5 to 99.5 and the border fills the first and last pixel
    // instead of being half cut off.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(shape, ui::Palette::sunken.current());
        if (m_bordered) {
            p.setPen(QPen(ui::Palette::lineStrong.current(), 1));
            p.drawPath(shape);
        }
    }

private:
    bool m_bordered;
};

// One computer found on the network.
QWidget *foundRow(const DiscoveredDaemon &daemon, bool isAdded, std::function<void()> connect, QPushButton **button, QWidget *parent)
{
    // The row's parent owns it and the button inside it. The caller gets the button through the
    // out parameter only to refer to it, so that pointer is good no longer than the row.
    auto *row = new Panel(true, parent);
    ui::tagComponent(row, QStringLiteral("FoundComputerRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(12);
    auto *icon = new ui::IconImage(ui::Iconoir::computer, 17, row);
    icon->setColor(ui::Palette::ink);
    icon->setFixedSize(32, 32);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(daemon.name, ui::Typography::bodyStrong, ui::Palette::ink, row, false, false));
    // Being added already wins over the other two texts. For a computer not yet added, e2e decides
    // between the plain network line and the request for a newer version.
    const QString status = isAdded ? QStringLiteral("Added already \u00b7 Connect for a new code")
        : daemon.e2e                ? QStringLiteral("On this ") + kWifi
                                    : QStringLiteral("Needs a newer Quorvel");
    texts->addWidget(text(status, ui::Typography::caption, ui::Palette::inkMuted, row));
    layout->addLayout(texts, 1);
    auto *connectButton = new ui::CapsuleButton(QStringLiteral("Connect"), {ui::CapsuleButtonStyle::Kind::secondary}, row);
    // Connecting needs both an endpoint to reach and e2e; with either one absent the row still
    // shows, but its button cannot be clicked.
    connectButton->setEnabled(daemon.endpoint.has_value() && daemon.e2e);
    // The row is the context object, so the connection ends with it. The callback holds the
    // sheet's pointer, which is sound because the row is a descendant of the sheet and cannot
    // outlive it.
    QObject::connect(connectButton, &QPushButton::clicked, row, std::move(connect));
    layout->addWidget(connectButton);
    *button = connectButton;
    return row;
}

} // namespace

// Builds the choose and code pages up front; the style form is made in showAdded(), since it needs
// the new computer's id. The closing rebuildRows() and refresh() read the labels, buttons and
// timers, so they must stay after the creation of those.
AddComputerSheet::AddComputerSheet(ComputersContext *context, bool useCamera, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    ui::tagComponent(this, QStringLiteral("AddComputerSheet"));
    setFixedWidth(520);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // ---- choose ----------------------------------------------------------------------------------
    m_choosePage = new ui::StackPage(m_pages);
    auto *choose = new QVBoxLayout(m_choosePage);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->setSpacing(16);
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(text(QStringLiteral("Add a Computer"), ui::Typography::title, ui::Palette::ink, m_choosePage));
    header->addWidget(text(QStringLiteral("Watch and drive its sessions from this computer, beside your own."), ui::Typography::caption,
                           ui::Palette::inkMuted, m_choosePage));
    choose->addLayout(header);

    auto *picker = new QHBoxLayout;
    picker->setSpacing(0);
    // Each segment carries its Way as an int, which comes back through chosen() and is also the
    // page index that refresh() uses in m_wayContent.
    m_ways = new ui::SegmentSwitch(QStringLiteral("Way"),
                                   {ui::SegmentOption::of(int(Way::nearby), QStringLiteral("On This ") + kWifi),
                                    ui::SegmentOption::of(int(Way::anywhere), QStringLiteral("Anywhere"))},
                                   m_choosePage);
    m_ways->setObjectName(QStringLiteral("AddComputerWays"));
    m_ways->setSelection(int(Way::nearby));
    picker->addWidget(m_ways);
    picker->addStretch(1);
    connect(m_ways, &ui::SegmentSwitch::chosen, this, [this](const QVariant &value) { setWay(Way(value.toInt())); });
    choose->addLayout(picker);

    // As tall as what the shown way says: a network with nothing found yet is a few lines.
    m_wayContent = new QStackedWidget(m_choosePage);
    // Nearby.
    auto *nearby = new ui::StackPage(m_wayContent);
    auto *nearbyColumn = new QVBoxLayout(nearby);
    nearbyColumn->setContentsMargins(0, 0, 0, 0);
    nearbyColumn->setSpacing(8);
    m_rowsHost = new QWidget(nearby);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    nearbyColumn->addWidget(m_rowsHost);
    auto *looking = new QHBoxLayout;
    looking->setContentsMargins(0, 4, 0, 4);
    looking->setSpacing(8);
    m_lookingSpinner = new ui::MiniSpinner(12, 1, nearby);
    m_lookingSpinner->setObjectName(QStringLiteral("LookingSpinner"));
    looking->addWidget(m_lookingSpinner);
    m_looking = text(QString(), ui::Typography::caption, ui::Palette::inkFaint, nearby);
    looking->addWidget(m_looking, 1);
    nearbyColumn->addLayout(looking);
    nearbyColumn->addWidget(text(QStringLiteral("Not here? Quorvel has to run on it: quorvel setup there. Or add it from anywhere with its QR code."),
                                 ui::Typography::caption, ui::Palette::inkMuted, nearby, true));
    nearbyColumn->addStretch(1);
    m_wayContent->addWidget(nearby);
    // Anywhere.
    auto *anywhere = new ui::StackPage(m_wayContent);
    auto *anywhereColumn = new QVBoxLayout(anywhere);
    anywhereColumn->setContentsMargins(0, 0, 0, 0);
    anywhereColumn->setSpacing(12);
    auto *cameraRow = new QHBoxLayout;
    cameraRow->setSpacing(16);
    m_camera = new QRCameraView(useCamera, anywhere);
    // The flag marks the text as read by the camera, which may report the same code again while it
    // is held up. addFromLink() uses it to remember failures.
    connect(m_camera, &QRCameraView::codeRead, this, [this](const QString &code) { addFromLink(code, true); });
    cameraRow->addWidget(m_camera, 0, Qt::AlignTop);
    auto *cameraTexts = new QVBoxLayout;
    cameraTexts->setSpacing(8);
    cameraTexts->addWidget(text(QStringLiteral("Hold its QR code up to this computer's camera"), ui::Typography::bodyStrong,
                                ui::Palette::ink, anywhere));
    cameraTexts->addWidget(text(QStringLiteral("On that computer, run quorvel pair in a terminal, or open Quorvel there and click Pair a Phone or Computer."),
                                ui::Typography::footnote, ui::Palette::inkSecondary, anywhere, true));
    cameraTexts->addWidget(text(QStringLiteral("It is reached on its ") + kWifi + QStringLiteral(" or through its relay, encrypted end to end either way."),
                                ui::Typography::caption, ui::Palette::inkMuted, anywhere));
    m_cameraSpinner = new ui::MiniSpinner(16, 1.5, anywhere);
    cameraTexts->addWidget(m_cameraSpinner);
    cameraTexts->addStretch(1);
    cameraRow->addLayout(cameraTexts, 1);
    anywhereColumn->addLayout(cameraRow);
    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(8);
    m_linkField = new QLineEdit(anywhere);
    m_linkField->setPlaceholderText(QStringLiteral("Or paste its pairing link (Pair a Phone or Computer \u203a Copy Link)"));
    connect(m_linkField, &QLineEdit::returnPressed, this, [this] { addFromLink(m_linkField->text()); });
    // The Add button's enabled state depends on this text, so each edit has to run refresh().
    connect(m_linkField, &QLineEdit::textChanged, this, &AddComputerSheet::refresh);
    linkRow->addWidget(m_linkField, 1);
    m_linkAdd = new ui::CapsuleButton(QStringLiteral("Add"), {ui::CapsuleButtonStyle::Kind::primary}, anywhere);
    connect(m_linkAdd, &QPushButton::clicked, this, [this] { addFromLink(m_linkField->text()); });
    linkRow->addWidget(m_linkAdd);
    anywhereColumn->addLayout(linkRow);
    m_wayContent->addWidget(anywhere);
    // Anywhere is shorter than the list of this network's computers: the sheet fits each.
    ui::fitToShownPage(m_wayContent);
    choose->addWidget(m_wayContent);

    m_chooseLine = text(QString(), ui::Typography::caption, ui::Palette::goldText, m_choosePage, true);
    choose->addWidget(m_chooseLine);
    auto *cancelRow = new QHBoxLayout;
    cancelRow->addStretch(1);
    auto *cancelButton = new ui::CapsuleButton(QStringLiteral("Cancel"), {ui::CapsuleButtonStyle::Kind::secondary}, m_choosePage);
    // A button's shortcut works only while the button is visible, so this Escape belongs to the
    // choose page and not to the code page.
    cancelButton->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancelButton, &QPushButton::clicked, this, &AddComputerSheet::cancel);
    cancelRow->addWidget(cancelButton);
    choose->addLayout(cancelRow);
    // The column keeps its spacing; a taller sheet leaves the room below it.
    choose->addStretch(1);
    m_pages->addWidget(m_choosePage);

    // ---- code ------------------------------------------------------------------------------------
    m_codePage = new ui::StackPage(m_pages);
    auto *code = new QVBoxLayout(m_codePage);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(16);
    auto *codeHeader = new QVBoxLayout;
    codeHeader->setSpacing(4);
    m_codeTitle = text(QString(), ui::Typography::title, ui::Palette::ink, m_codePage);
    m_codeCaption = text(QString(), ui::Typography::caption, ui::Palette::inkMuted, m_codePage, true);
    codeHeader->addWidget(m_codeTitle);
    codeHeader->addWidget(m_codeCaption);
    code->addLayout(codeHeader);
    m_codeField = new CodeDigitsField(m_codePage);
    // m_typed mirrors the field, so refresh() and addByCode() read the digits from the sheet's own
    // state. It is set before refresh(), which judges the Add button by its length.
    connect(m_codeField, &CodeDigitsField::codeChanged, this, [this](const QString &digits) {
        m_typed = digits;
        refresh();
    });
    // The daemon is read when the signal arrives, not when the connection is made, because
    // connectTo() puts a different one in m_step for each row.
    connect(m_codeField, &CodeDigitsField::submitted, this, [this] { addByCode(m_step.daemon); });
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(0, 8, 0, 8);
    fieldRow->addWidget(m_codeField, 0, Qt::AlignHCenter);
    code->addLayout(fieldRow);
    auto *note = new Panel(false, m_codePage);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(10, 10, 10, 10);
    noteRow->setSpacing(8);
    auto *check = new ui::IconImage(ui::Iconoir::check, 13, note);
    check->setColor(ui::Palette::teal.color());
    noteRow->addWidget(check, 0, Qt::AlignTop);
    m_codeNote = text(QString(), ui::Typography::caption, ui::Palette::inkSecondary, note);
    noteRow->addWidget(m_codeNote, 1);
    code->addWidget(note);
    m_codeLine = text(QString(), ui::Typography::caption, ui::Palette::goldText, m_codePage, true);
    code->addWidget(m_codeLine);
    auto *codeButtons = new QHBoxLayout;
    auto *backButton = new ui::CapsuleButton(QStringLiteral("Back"), {ui::CapsuleButtonStyle::Kind::secondary}, m_codePage);
    connect(backButton, &QPushButton::clicked, this, &AddComputerSheet::back);
    codeButtons->addWidget(backButton);
    codeButtons->addStretch(1);
    m_codeSpinner = new ui::MiniSpinner(16, 1.5, m_codePage);
    codeButtons->addWidget(m_codeSpinner);
    m_codeAdd = new ui::CapsuleButton(QStringLiteral("Add"), {ui::CapsuleButtonStyle::Kind::primary}, m_codePage);
    m_codeAdd->setDefault(true);
    connect(m_codeAdd, &QPushButton::clicked, this, [this] { addByCode(m_step.daemon); });
    codeButtons->addWidget(m_codeAdd);
    code->addLayout(codeButtons);
    code->addStretch(1);
    m_pages->addWidget(m_codePage);
    // The code step is taller than a short way: the sheet fits the step it shows.
    ui::fitToShownPage(m_pages);

    // Discovery goes on; after a while with nothing found the line says so instead of spinning.
    m_lookedLong = new QTimer(this);
    m_lookedLong->setSingleShot(true);
    m_lookedLong->setInterval(kLookingFor);
    connect(m_lookedLong, &QTimer::timeout, this, &AddComputerSheet::rebuildRows);
    // Started before the first rebuildRows(), which takes a stopped timer together with an empty
    // list to mean that nothing was found.
    m_lookedLong->start();

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &AddComputerSheet::tick);

    // The context may have no discovery. The sheet then keeps an empty list, and the link and
    // camera ways still work.
    if (DaemonDiscovery *discovery = m_context->discovery())
        connect(discovery, &DaemonDiscovery::daemonsChanged, this, &AddComputerSheet::rebuildRows);
    // Whether a row says that its computer is added already comes from the context, so a change
    // there rebuilds the rows too.
    connect(m_context, &ComputersContext::changed, this, &AddComputerSheet::rebuildRows);
    rebuildRows();
    refresh();
}

// A pairing may still be waiting for its answer. runPairing() holds a share of this flag and reads
// it after the wait to learn that the members are gone.
AddComputerSheet::~AddComputerSheet() { *m_alive = false; }

// Without a local link there is no own id to compare with, so nothing is filtered out of the list.
QList<DiscoveredDaemon> AddComputerSheet::found() const
{
    QList<DiscoveredDaemon> out;
    DaemonDiscovery *discovery = m_context->discovery();
    if (!discovery)
        return out;
    MacLink *local = m_context->localLink();
    for (const DiscoveredDaemon &d : discovery->daemons())
        if (!local || d.id != local->id())
            out.append(d);
    return out;
}

QList<QPushButton *> AddComputerSheet::connectButtons() const { return m_connectButtons; }

QString AddComputerSheet::lookingLine() const { return m_looking->text(); }

// The timer is restarted before the rows are rebuilt, so the line goes back to looking even if the
// earlier wait had run out.
void AddComputerSheet::setLookingFor(std::chrono::milliseconds time)
{
    m_lookedLong->setInterval(time);
    m_lookedLong->start();
    rebuildRows();
}

// Nothing when there is no local link. The pairing calls receive the id, or its absence, as a
// value taken before they start.
std::optional<QString> AddComputerSheet::thisComputer() const
{
    MacLink *local = m_context->localLink();
    return local ? std::optional<QString>(local->id()) : std::nullopt;
}

// Throws the old rows away and builds new ones from found(), then picks the line below them. With
// an empty list the line says it is looking while m_lookedLong runs and that nothing was found
// once it has stopped; with rows it says it is looking for more.
void AddComputerSheet::rebuildRows()
{
    // takeAt() gives up the layout item but not the widget it refers to, so both need deleting.
    // The widget goes through deleteLater() because a rebuild may be reached from a signal of a
    // button inside that very row.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These pointers refer to buttons of the rows just discarded, so they are dropped before the
    // new ones are collected.
    m_connectButtons.clear();
    const QList<DiscoveredDaemon> list = found();
    for (const DiscoveredDaemon &d : list) {
        bool added = false;
        for (const RemoteComputer &c : m_context->remoteComputers())
            added = added || c.daemon.id == d.id;
        QPushButton *button = nullptr;
        // The lambda copies d, since the list it comes from is gone by the time the button is
        // clicked.
        m_rows->addWidget(foundRow(d, added, [this, d] { connectTo(d); }, &button, m_rowsHost));
        m_connectButtons.append(button);
    }
    // Without rows their place takes no room, nor the spacing after it.
    m_rowsHost->setVisible(!list.isEmpty());
    // A single-shot timer is no longer active when its timeout is delivered, so the rebuild that
    // it triggers already sees the wait as over.
    const bool nothingFound = list.isEmpty() && !m_lookedLong->isActive();
    m_lookingSpinner->setVisible(!nothingFound);
    m_looking->setText(nothingFound       ? QStringLiteral("No computer found on this ") + kWifi + QStringLiteral(".")
                       : list.isEmpty() ? QStringLiteral("Looking on this ") + kWifi + QStringLiteral("\u2026")
                                        : QStringLiteral("Looking for more\u2026"));
    fitWindow();
}

// Waits for the event loop before measuring, so that changes made by the caller are in place. The
// sheet is the timer's context object, so the call is dropped if the sheet is destroyed first.
void AddComputerSheet::fitWindow()
{
    // Rows come and go while the sheet shows: the window follows, so that nothing found leaves
    // no empty sheet (a window grows by itself, but never shrinks back).
    QTimer::singleShot(0, this, [this] {
        QWidget *w = window();
        // When the sheet is itself the window there is nothing around it to resize, and a hidden
        // window is left until showEvent() asks again.
        if (w == this || !w->isVisible())
            return;
        // The stacks' layouts keep the sizes their pages had: asked afresh.
        for (QWidget *stack : {static_cast<QWidget *>(m_wayContent), static_cast<QWidget *>(m_pages)})
            stack->updateGeometry();
        updateGeometry();
        if (QLayout *l = layout())
            l->activate();
        // The sheet's layout is activated before the window's, because the window's size hint is
        // made from the sheet's.
        if (QLayout *l = w->layout())
            l->activate();
        // Wrapped labels make the height depend on the width, so the height for the current width
        // is preferred where the window's layout offers one. The size hint serves otherwise.
        const int height = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        // A height of zero or less is no usable answer and is ignored. The window's minimum still
        // holds: content 300 high in a window with a minimum of 340 gives 340.
        if (height > 0 && height != w->height())
            w->resize(w->width(), std::max(height, w->minimumHeight()));
    });
}

void AddComputerSheet::setWay(Way way)
{
    m_way = way;
    m_ways->setSelection(int(way));
    refresh();
}

// Opens the code page for one found computer and clears what an earlier attempt left. m_typed is
// cleared by hand because setCode() emits nothing when the field is already empty.
void AddComputerSheet::connectTo(const DiscoveredDaemon &daemon)
{
    m_problem.reset();
    m_typed.clear();
    m_codeField->setCode(QString());
    m_step = Step {Step::Kind::code, daemon, {}};
    refresh();
}

// A default Step is the choose step, so this forgets the chosen computer as well as the message of
// the last attempt.
void AddComputerSheet::back()
{
    m_problem.reset();
    m_pause.reset();
    m_step = Step {};
    refresh();
}

// Pairs by the typed digits with the computer given. The record handed in is a copy made when
// Connect was clicked, so discovery is asked for a current one with the same id; if the computer
// has dropped out of the list, the copy is used.
void AddComputerSheet::addByCode(const DiscoveredDaemon &daemon)
{
    if (m_isPairing || m_pause)
        return;
    DiscoveredDaemon record = daemon;
    if (DaemonDiscovery *discovery = m_context->discovery())
        for (const DiscoveredDaemon &d : discovery->daemons())
            if (d.id == daemon.id) {
                record = d;
                break;
            }
    const QString typed = m_typed;
    const auto thisOne = thisComputer();
    // The lambda owns its copies, so later typing or a change of step cannot alter an attempt
    // under way. No camera text is passed, because a typed code may be tried again.
    pair(record.name, [typed, record, thisOne] { return RemotePairing::pair(typed, record, thisOne, ClientInfo::current()); },
         std::nullopt);
}

void AddComputerSheet::addFromLink(const QString &text, bool fromCamera)
{
    // Camera reads and Return in the link field arrive whatever state the Add button is in, so a
    // running attempt or a pause has to be checked here too.
    if (m_isPairing || m_pause)
        return;
    // Only camera texts are held back. Pasting the same link and adding it again is a deliberate
    // act and goes through.
    if (fromCamera && m_failedCameraTexts.contains(text))
        return;
    const auto parsed = PairingOffer::parse(text);
    // A text that does not parse ends here without starting an attempt: m_isPairing stays false
    // and the reason shows at once. From the camera it is remembered, so the next read of the same
    // code does nothing.
    if (const auto *problem = std::get_if<PairingOffer::Problem>(&parsed)) {
        m_problem = RemotePairing::Problem::of(*problem).description();
        if (fromCamera)
            m_failedCameraTexts.insert(text);
        refresh();
        return;
    }
    const PairingOffer offer = std::get<PairingOffer>(parsed);
    const auto thisOne = thisComputer();
    pair(offer.name, [offer, thisOne] { return RemotePairing::pair(offer, thisOne, ClientInfo::current()); },
         fromCamera ? std::optional<QString>(text) : std::nullopt);
}

// The common start of both ways. m_isPairing is set before anything runs, so a second request is
// turned away, and refresh() shows the spinner and disables the Add buttons before the attempt
// begins.
void AddComputerSheet::pair(const QString &name, std::function<QCoro::Task<PairedDaemon>()> run, std::optional<QString> cameraText)
{
    m_isPairing = true;
    m_problem.reset();
    m_pause.reset();
    refresh();
    runPairing(name, std::move(run), std::move(cameraText));
}

// The parameters are taken by value because the coroutine goes on after pair() has returned. The
// callable stays in the coroutine's frame, which keeps its captured code, record or offer alive
// during the wait.
QCoro::Task<> AddComputerSheet::runPairing(QString name, std::function<QCoro::Task<PairedDaemon>()> run,
                                           std::optional<QString> cameraText)
{
    // A share of the flag itself, not of the sheet: it can still be read after the destructor has
    // set it to false.
    const auto alive = m_alive;
    // The context outlives the sheet: a success after the sheet closed still adds the computer.
    QPointer<ComputersContext> context = m_context;
    std::optional<PairedDaemon> paired;
    std::optional<Pause> pause;
    std::optional<QString> problem;
    try {
        paired = co_await run();
    } catch (const PairingClient::Failure &f) {
        // A paused computer gives a time instead of a lasting message. Its name is kept for the
        // countdown, with a general wording when the name is blank.
        if (f.kind() == PairingClient::Failure::Kind::paused) {
            const QString trimmed = name.trimmed();
            pause = Pause {f.until(), trimmed.isEmpty() ? QStringLiteral("The computer") : trimmed};
        } else {
            problem = f.description();
        }
    } catch (const RemotePairing::Problem &p) {
        problem = p.description();
    } catch (const std::exception &e) {
        problem = QString::fromUtf8(e.what());
    }
    std::optional<QString> addedId;
    // Adding comes before the check for the sheet and uses only the local pointer, which becomes
    // null if the context is destroyed during the wait.
    if (paired && context)
        addedId = context->addComputer(*paired);
    // From here on members are touched, so a destroyed sheet must end the coroutine now. Standing
    // after addComputer(), the check also covers a sheet that goes away during that call.
    if (!*alive)
        co_return;
    m_isPairing = false;
    if (addedId) {
        showAdded(*addedId);
    } else {
        m_pause = pause;
        m_problem = problem;
        // Any failure of a camera code lands here, a pause included, so the same code held up
        // again is not sent a second time.
        if (cameraText)
            m_failedCameraTexts.insert(*cameraText);
        if (m_pause)
            m_clock->start();
    }
    refresh();
}

// Swaps the pages for the style form. The step becomes added first, which makes the refresh() that
// follows return early; otherwise it would switch back to the choose page.
void AddComputerSheet::showAdded(const QString &id)
{
    m_step = Step {Step::Kind::added, {}, id};
    ComputersContext *context = m_context;
    m_styleForm = new ComputerStyleForm(context, id, context->computerName(id) + QStringLiteral(" is added"), addedLine(id), true, m_pages);
    // The lambda captures the context rather than the sheet, as closing the sheet is the context's
    // business.
    connect(m_styleForm, &ComputerStyleForm::done, this, [context] { context->setAddingComputer(false); });
    // A stacked widget can only show a page that it already holds, so the form is added before it
    // is made current.
    m_pages->addWidget(m_styleForm);
    m_pages->setCurrentWidget(m_styleForm);
}

// The position of the id in computerIds() is the index for the shortcut, counted from 0: the third
// computer asks for computerShortcut(2). An id not in the list, or a position without keys, leaves
// that clause out.
QString AddComputerSheet::addedLine(const QString &computerId) const
{
    const auto ids = m_context->computerIds();
    const auto at = std::find(ids.begin(), ids.end(), computerId);
    std::optional<QString> keys;
    if (at != ids.end())
        keys = m_context->computerShortcut(int(at - ids.begin()));
    QString line = QStringLiteral("It is in the rail on the left now. Click its tile");
    if (keys)
        line += QStringLiteral(", or press ") + *keys + u',';
    return line + QStringLiteral(" to see its sessions.");
}

void AddComputerSheet::cancel() { m_context->setAddingComputer(false); }

QString AddComputerSheet::pauseLine() const
{
    return m_pause ? pausedPairingSentence(m_pause->name, m_pause->until, now()) : QString();
}

// Ends the pause once its time is reached and otherwise redraws the countdown. With 200 ms left
// the pause stands; a tick one second later finds -800 ms and clears it.
void AddComputerSheet::tick()
{
    if (m_pause && now().msecsTo(m_pause->until) <= 0) {
        m_pause.reset();
        m_clock->stop();
    }
    refresh();
}

// Derives what both pages show from the state members, so it can be called after any change and in
// any step. On the added step it does nothing, since the style form then has the page.
void AddComputerSheet::refresh()
{
    if (m_step.kind == Step::Kind::added)
        return;
    // Typing or a change of way can bring a refresh between two ticks, so the end of the pause is
    // checked here as well.
    if (m_pause && now().msecsTo(m_pause->until) <= 0)
        m_pause.reset();
    // A pause takes precedence over a problem. Both pages get the same line, because an attempt
    // may have begun on either of them.
    const QString line = m_pause ? pauseLine() : m_problem.value_or(QString());
    for (QLabel *label : {m_chooseLine, m_codeLine}) {
        label->setText(line);
        label->setVisible(!line.isEmpty());
        label->setFont(m_pause ? ui::fontForPostScriptName(QStringLiteral("IBMPlexSans"), 11) : ui::Typography::caption.font());
    }
    m_wayContent->setCurrentIndex(int(m_way));
    m_cameraSpinner->setVisible(m_isPairing);
    m_codeSpinner->setVisible(m_isPairing);
    const QString pasted = m_linkField->text();
    // remove() alters the string in place, so it works on a copy. A field holding only spaces and
    // tabs counts as blank and keeps Add disabled.
    const bool blank = QString(pasted).remove(u' ').remove(u'\t').isEmpty();
    m_linkAdd->setEnabled(!blank && !m_isPairing && !m_pause);
    // Nine digits leave the button disabled and the tenth enables it, unless an attempt or a pause
    // is in the way.
    m_codeAdd->setEnabled(m_typed.size() >= 10 && !m_isPairing && !m_pause);
    if (m_step.kind == Step::Kind::code) {
        const QString name = m_step.daemon.name;
        m_codeTitle->setText(QStringLiteral("Type the code on ") + name);
        m_codeCaption->setText(QStringLiteral("On ") + name + QStringLiteral(", open Quorvel and click Pair a Phone or Computer, or run quorvel pair in a terminal."));
        m_codeNote->setText(QStringLiteral("The code proves it is ") + name
                            + QStringLiteral(". Everything between the two computers is encrypted, on the ") + kWifi
                            + QStringLiteral(" and through the relay."));
        m_pages->setCurrentWidget(m_codePage);
    } else {
        m_pages->setCurrentWidget(m_choosePage);
    }
    fitWindow();
    emit stateChanged();
}

void AddComputerSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // fitWindow() does nothing for a hidden window, so requests made before showing had no effect
    // and one is made again here.
    fitWindow();
    if (DaemonDiscovery *discovery = m_context->discovery())
        discovery->start();
}

void AddComputerSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised. The sheet
    // is still open then, so discovery goes on.
    if (event->spontaneous())
        return;
    // Discovery is stopped only when there are no remote computers; with at least one it is left
    // running after the sheet closes.
    if (DaemonDiscovery *discovery = m_context->discovery(); discovery && m_context->remoteComputers().empty())
        discovery->stop();
}

} // namespace quorvel
