#pragma once

// A button drawn as one line of link-style caption text: its words in an ink of the palette,
// cut at the end when the button is narrower, a little fainter while pressed, and underlined in
// the focus colour while it has the keyboard. Callers set its focus policy and key handling.

#include "UI/Controls/ElidedLabel.h"
#include "UI/Palette.h"

#include <QAbstractButton>

namespace quorvel::ui {

class LinkTextButton : public QAbstractButton {
    Q_OBJECT
public:
    // `ink` colours the words, as the appearance in force resolves it at each paint; disabled,
    // the words keep it unless setDisabledInk names another.
    LinkTextButton(const QString &text, ThemedColor ink, QWidget *parent = nullptr);

    void setDisabledInk(ThemedColor ink) { m_disabledInk = std::move(ink); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedColor m_ink;
    ThemedColor m_disabledInk;
    // The words as drawn at the button's width: elided once per change, not at every paint.
    ElidedText m_shown;
};

} // namespace quorvel::ui
