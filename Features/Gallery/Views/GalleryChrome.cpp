/*
 * Builds one gallery section by handing the section a title, an optional note and a factory for
 * each sample; a factory receives the holder widget and returns the widget it made inside it. The
 * factories capture what they need by value, so they hold no reference to the caller's samples or
 * views, but the link and the pane host are captured as plain pointers and must outlive any run of
 * a factory. The terminal samples start no shell here: fixed byte strings with escape sequences
 * are fed to a view whose colours were chosen from the current appearance. The samples that need
 * widgets from the application are added only when the optional views are given.
 */
#include "Features/Gallery/Views/GalleryChrome.h"

#include "Features/Browser/Views/AgentBrowserShield.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Features/Terminal/Views/TerminalPane.h"
#include "Features/Terminal/Views/LiveTerminal.h"
#include "Features/Terminal/Views/TerminalSuggestions.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"

#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// A prompt line: the folder in bold blue, the branch, then the arrow on the next line.
QByteArray promptLine(const QByteArray &folder, bool failed)
{
    // The literals are split before the digits 2 and 1 because a hex escape takes every hex digit
    // that follows: written together, \x8f2 would be read as one value too large for a char. The
    // closing reset and space let the caller append the command in the default colour. Only the
    // arrow depends on `failed`: bold red (1;31) or bold green (1;32).
    return "\x1b[1;34m" + folder + "\x1b[0m \x1b[90mon\x1b[0m \x1b[35mmain\x1b[33m \xe2\x97\x8f" "2\x1b[90m \xe2\x86\x91" "1\x1b[0m\r\n"
        + (failed ? QByteArray("\x1b[1;31m") : QByteArray("\x1b[1;32m")) + "\xe2\x9d\xaf\x1b[0m ";
}

bool lightScheme()
{
    return ui::EffectiveAppearance::current() == ui::ColorScheme::light;
}

// The scheme is read once, when the view is made; a later switch leaves the view as it is.
TerminalView *terminalSample(const QByteArray &text, int height, QWidget *into)
{
    auto *view = new TerminalView(into);
    view->setFixedHeight(height);
    // Without a focus policy the view can't be given keyboard focus by a click or the Tab key, so
    // the gallery's own keyboard handling isn't caught by a sample.
    view->setFocusPolicy(Qt::NoFocus);
    view->setColors(galleryTerminalColors(lightScheme()));
    view->feed(text);
    return view;
}

// The typed "git p" and the rest of "git push" after the caret. The suggestions are never
// started: nothing is asked, no timer or key monitor runs.
TerminalView *suggestionSample(QWidget *into)
{
    TerminalView *view = terminalSample(terminalSuggestionText(), 120, into);
    // The suggestions get a source that returns no text and a request function that returns null,
    // so what is drawn can come only from the show() call below. That call runs from the event
    // loop, after this function has returned; with `suggestions` as its context object, it is
    // dropped if the sample is destroyed first.
    auto *suggestions = new TerminalSuggestions(
        view, [] { return std::optional<QString>(); }, [](const QString &, QObject *) -> SuggestionRequest * { return nullptr; },
        TerminalTheme::forShell(lightScheme()), view);
    // Once the view is in its window and laid out, so that the caret has its place.
    QTimer::singleShot(0, suggestions, [suggestions] { suggestions->show(galleryGhostText()); });
    return view;
}

} // namespace

// The live terminal's own theming function makes the colours, so a change to the theme reaches the
// samples without a second table here.
TerminalColors galleryTerminalColors(bool light)
{
    // Always applied whole, as a live terminal's theme is.
    return LiveTerminal::themedColors(TerminalTheme::forShell(light), TerminalColors {});
}

QByteArray terminalSuggestionText()
{
    // Ends right after "git p" with no line break, so the caret stays behind the p and the ghost
    // text "ush" completes it to "git push". Change the two together. The literal is split before
    // the 1 for the same reason as in promptLine.
    return "\x1b[1;34mweb\x1b[0m \x1b[90mon\x1b[0m \x1b[35mmain\x1b[90m \xe2\x86\x91" "1\x1b[0m\r\n\x1b[1;32m\xe2\x9d\xaf\x1b[0m git p";
}

QByteArray terminalColoursText()
{
    // Each output line ends in \r\n because a bare line feed moves a terminal's caret down without
    // returning it to the first column. A doubled \r\n leaves the blank line between one command's
    // output and the next prompt.
    const QByteArray folder = "quorvel-mac";
    QByteArray t;
    t += promptLine(folder, false) + "git status -sb\r\n";
    t += "\x1b[32m## main\x1b[0m...\x1b[31morigin/main\x1b[0m [\x1b[32mahead 1\x1b[0m]\r\n";
    t += " \x1b[31mM\x1b[0m Features/Toolbox/Views/ToolboxView.cpp\r\n\r\n";
    t += promptLine(folder, false) + "ls\r\n";
    t += "\x1b[1;94mDesign/\x1b[0m  \x1b[1;94mFeatures/\x1b[0m  project.yml  \x1b[1;32mbuild.sh*\x1b[0m  \x1b[36mQuorvel.app@\x1b[0m\r\n\r\n";
    t += promptLine(folder, false) + "npm test\r\n";
    // The two result labels set a background and a black foreground (42;30 and 41;30), so this
    // part shows the palette as a ground under text and not only as ink.
    t += "\x1b[42;30m PASS \x1b[0m TerminalTheme \x1b[90m(14 tests, 0.41s)\x1b[0m\r\n";
    t += "\x1b[41;30m FAIL \x1b[0m ReadableInk  \x1b[31m\xe2\x9c\x95\x1b[0m contrast \x1b[90m4.2 < 5\x1b[0m\r\n";
    t += "\x1b[1;33mwarning:\x1b[0m 1 test skipped\r\n\r\n";
    // The prompt after the failing test run is the one drawn with the red arrow. No line break
    // follows the command, so the caret rests on this last line.
    t += promptLine(folder, true) + "xcodebuild ";
    return t;
}

// The samples are added to the section in the order of the calls below. Each conversation gives
// one sample, so an empty list leaves just the fixed ones.
ComponentSection *makeGalleryChrome(const ComponentSamples &samples, MacLink *link, PaneHost *host, QWidget *parent,
                                    const std::optional<GalleryAppViews> &views)
{
    auto *section = new ComponentSection(u"Headers, sidebar rows and the top row"_s,
                                         u"A session's pane header over its sidebar row, in each state; the window's top row."_s, parent);
    section->setObjectName(u"chrome"_s);
    // The attribute covers the sample and all its children, so the real headers and rows inside
    // never receive a press or hover and can't act on the link or host. It stops the mouse only,
    // not the keyboard.
    const auto noClicks = [](ComponentSample *sample) { sample->setAttribute(Qt::WA_TransparentForMouseEvents); };
    for (const ComponentSamples::Conversation &c : samples.conversations) {
        const std::optional<Prompt::Kind> asking = c.prompt ? std::optional(c.prompt->kind) : std::nullopt;
        // `c` is a reference to an element of the caller's list; capturing it by value copies the
        // conversation, so the factory can run after that list is gone. Header and row get the
        // same session and the same `asking`, so the two show one state.
        noClicks(section->addSample(c.title, std::nullopt, [c, asking, link, host](QWidget *into) -> QWidget * {
            auto *column = new QWidget(into);
            auto *rows = new QVBoxLayout(column);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(16);
            auto *header = new PaneHeader(link, host, column);
            header->setState(c.session, true, asking);
            rows->addWidget(header);
            auto *row = new SidebarRow(c.session, asking, column);
            ui::tagComponent(row, u"SidebarRow"_s, ui::ComponentTagPlace::above);
            rows->addWidget(row);
            return column;
        }));
    }
    // The first shell conversation, if there is one, supplies the id and the content of the
    // selected row below. Without one this stays empty and the row falls back to the id
    // "gallery-shell" with no session.
    std::optional<Session> shell;
    for (const ComponentSamples::Conversation &c : samples.conversations)
        if (c.session.agent == AgentKind::shell()) {
            shell = c.session;
            break;
        }
    noClicks(section->addSample(u"Terminal tab"_s, std::nullopt, [shell](QWidget *into) -> QWidget * {
        auto *column = new QWidget(into);
        auto *rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        const QString home = QDir::homePath();
        auto *first = new SidebarToolRow(nullptr, u"gallery"_s, ToolTab {Tool::terminal, shell ? shell->id : u"gallery-shell"_s}, column);
        first->setContent(ToolRowContent::terminal(shell, home));
        first->setSelected(true);
        // This row is given no session in every case, as a terminal tab whose session isn't known.
        // If no shell conversation was found, the two rows differ only in their id and in the
        // first being selected.
        auto *second = new SidebarToolRow(nullptr, u"gallery"_s, ToolTab {Tool::terminal, u"gallery-waiting"_s}, column);
        second->setContent(ToolRowContent::terminal(std::nullopt, home));
        rows->addWidget(first);
        rows->addWidget(second);
        for (const bool starting : {true, false}) {
            auto *unavailable = new TerminalUnavailable(starting, column);
            unavailable->setFixedHeight(120);
            rows->addWidget(unavailable);
        }
        return column;
    }));
    noClicks(section->addSample(u"Terminal suggestion"_s, u"Claude's next command after the cursor; Tab types it"_s,
                                [](QWidget *into) -> QWidget * { return suggestionSample(into); }));
    noClicks(section->addSample(u"Terminal colors"_s, u"A shell's terminal: Quorvel's Night or Paper, and its prompt"_s,
                                [](QWidget *into) -> QWidget * { return terminalSample(terminalColoursText(), 250, into); }));
    // The factory takes its own copy of the shimmer function, so it doesn't depend on `views`,
    // which may be a temporary that ends with the call.
    if (views)
        noClicks(section->addSample(u"DesigningShimmer"_s, u"Bottom left to top right, a rest, again; nothing with Reduce Motion"_s,
                                    [make = views->designingShimmer](QWidget *into) -> QWidget * {
                                        auto *canvas = new PaletteFill(ui::Palette::sunken, into);
                                        canvas->setFixedHeight(160);
                                        // Zero margins let the shimmer cover the whole 160-pixel
                                        // canvas.
                                        auto *cover = new QVBoxLayout(canvas);
                                        cover->setContentsMargins(0, 0, 0, 0);
                                        cover->addWidget(make(canvas));
                                        return canvas;
                                    }));
    // The one sample that takes clicks and hovering, as over a real tab; its button does nothing.
    section->addSample(u"AgentBrowserShield"_s, u"Over a browser tab while an agent drives it; the button gives it back"_s,
                       [](QWidget *into) -> QWidget * {
                           auto *page = new PaletteFill(ui::Palette::surface, into);
                           page->setFixedHeight(280);
                           auto *cover = new QVBoxLayout(page);
                           cover->setContentsMargins(0, 0, 0, 0);
                           // The shield is a child of the page and fills it through the layout.
                           // Its callback is empty, so pressing the button leaves the shield where
                           // it is.
                           cover->addWidget(new AgentBrowserShield(u"Claude Code"_s, u"Rate limit the login route"_s, [] {}, page));
                           return page;
                       });
    // The whole set of view makers is copied here, since this sample calls three of them when it
    // is built.
    if (views)
        noClicks(section->addSample(u"Window top row"_s, std::nullopt, [views = *views](QWidget *into) -> QWidget * {
            auto *column = new QWidget(into);
            auto *rows = new QVBoxLayout(column);
            rows->setContentsMargins(0, 0, 0, 0);
            // The sidebar's row on the sidebar's own ground.
            auto *sidebar = new PaletteFill(ui::Palette::surface, column);
            sidebar->setFixedWidth(320);
            auto *ground = new QVBoxLayout(sidebar);
            ground->setContentsMargins(0, 0, 0, 0);
            ground->addWidget(views.sidebarTopRow(sidebar));
            rows->addWidget(sidebar, 0, Qt::AlignLeft);
            // The lead buttons are drawn twice, first in full and then with the toggles only.
            for (const bool togglesOnly : {false, true})
                rows->addWidget(views.windowLeadButtons(togglesOnly, column), 0, Qt::AlignLeft);
            // A maximum and not a fixed width, so the row can still shrink in a narrower card.
            QWidget *sessions = views.sessionsTopRow(u"quorvel"_s, u"3 sessions"_s, column);
            // 560 where the card has the room.
            sessions->setMaximumWidth(560);
            rows->addWidget(sessions);
            return column;
        }));
    return section;
}

} // namespace quorvel
