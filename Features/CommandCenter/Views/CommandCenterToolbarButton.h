#pragma once

// A talk control for a window's toolbar. At rest it is one "Talk it through" button that
// starts a talk; in any other phase a small state circle that ends the talk (or tries again)
// beside a two-line caption, the phase word over the cost or a hint, that opens or closes the
// command center page. Switching between the two forms moves on the standard spring.

#include "Features/CommandCenter/Views/CommandCenterDock.h"
#include "Features/CommandCenter/Views/CommandCenterMotion.h"
#include "UI/Controls/ElidedLabel.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;

namespace quorvel {

class CommandCenterButton;
class CommandCenterController;
class CommandCenterMenu;

class CommandCenterToolbarButton : public QWidget {
    Q_OBJECT
public:
    // The dock's: the controller, the page's flag and the settings sheet.
    using Context = CommandCenterDock::Context;

    explicit CommandCenterToolbarButton(Context context, QWidget *parent = nullptr);

    // Ends a live talk; from ready or failed starts one, or opens the settings without a key.
    static void toggleTalk(CommandCenterController *controller, const std::function<void()> &openSettings);
    static QString captionSubtitle(CommandCenterController *controller);

    void refresh();
    bool showsReadyForm() const;
    QToolButton *readyButton() const { return m_ready; }
    QAbstractButton *talkButton() const { return m_talk; }
    QAbstractButton *captionButton() const { return m_caption; }
    ui::ElidedLabel *captionTitle() const { return m_title; }
    ui::ElidedLabel *captionSubtitleLabel() const { return m_subtitle; }
    // The form switch on the motion clock: 0 the form before, 1 the form now.
    double formBlend() const { return m_form.value(); }
    bool advanceMotion();
    // The context menu's entries as they stand now.
    void fillMenu(QMenu *menu) const;

    // At rest it asks for the room of its words and takes less: short of it, the words go and
    // the icon stays (never cut in their middle).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The ready button's size with its words beside its icon.
    QSize readyWithWords() const;

    Context m_context;
    std::shared_ptr<const MotionClock> m_clock;
    CommandCenterMenu *m_menu;
    QToolButton *m_ready;
    QWidget *m_live;
    QAbstractButton *m_talk;
    QAbstractButton *m_caption;
    ui::ElidedLabel *m_title;
    ui::ElidedLabel *m_subtitle;
    MotionTrack m_form {*m_clock, ui::Motion::standard, 1};
    MotionFrames *m_frames;
    int m_shownForm = -1;
};

} // namespace quorvel
