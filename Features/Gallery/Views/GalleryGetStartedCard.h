#pragma once

// The sidebar's card that starts the first-run walk-through from its welcome step, shown under
// the recent conversations while the gallery is open and no onboarding runs. The card holds no
// state: whoever places it gives it the start action.

#include <QAbstractButton>

#include <functional>

namespace quorvel {

class GalleryGetStartedCard : public QAbstractButton {
    Q_OBJECT
public:
    // A click starts the walk-through: the owner answers `clicked`.
    explicit GalleryGetStartedCard(QWidget *parent = nullptr);

    static QString titleText() { return QStringLiteral("Get Started"); }
    static QString subtitleText() { return QStringLiteral("Walk through the first run, as a new computer sees it"); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    // The label's box inside the button's padding.
    QRect labelRect() const;
    int subtitleHeight(int labelWidth) const;

    // The coming in: from 0 (below, clear) to 1 (in place, opaque).
    qreal m_shown = 1;
};

} // namespace quorvel
