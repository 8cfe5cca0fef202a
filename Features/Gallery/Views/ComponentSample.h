#pragma once

// A gallery section (a title, a note, its samples in a SampleGrid) and one sample in it: a
// title, an optional note and a rounded card holding the sample view. A sample that has been
// measured and is out of its scroll area's sight lets go of its view (terminals, web views,
// whole feeds) and keeps an empty area of the same height, so positions and row heights stay
// put; it makes the view again when it comes into sight, or when its width changes by more
// than half a point (to measure it again).

#include "UI/Palette.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QVBoxLayout;

namespace quorvel {

class SampleGrid;

class ComponentSample : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget *(QWidget *parent)>;
    ComponentSample(const QString &title, const std::optional<QString> &note, Make content, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // The sample view while it is drawn; null while the empty area stands in for it.
    QWidget *content() const { return m_content; }
    bool isInView() const { return m_inView; }
    std::optional<QSize> drawn() const { return m_drawn; }
    void setInView(bool inView);
    // Off: the view is kept whatever is in sight (the benchmark's baseline).
    static void setReleasesOutOfView(bool on);
    static bool releasesOutOfView();

    // Marks every sample under the scroll area in or out of view (more than 0.001 of it seen).
    static void updateVisibility(QAbstractScrollArea *area);

    bool hasHeightForWidth() const override { return true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void make();
    void release();
    void choose();

    QString m_title;
    Make m_make;
    QWidget *m_card;
    QVBoxLayout *m_body;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_spacer;
    bool m_inView = false;
    std::optional<QSize> m_drawn;
};

// A flat area of one palette colour, in the appearance of the moment it is painted.
class PaletteFill : public QWidget {
public:
    explicit PaletteFill(ui::ThemedColor colour, QWidget *parent = nullptr) : QWidget(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ThemedColor m_colour;
};

class ComponentSection : public QWidget {
    Q_OBJECT
public:
    ComponentSection(const QString &title, const QString &note, QWidget *parent = nullptr);
    // The next cell of the grid.
    ComponentSample *addSample(const QString &title, const std::optional<QString> &note, ComponentSample::Make content);
    SampleGrid *grid() const { return m_grid; }
    bool hasHeightForWidth() const override { return true; }

private:
    SampleGrid *m_grid;
    QWidget *m_cells;
};

} // namespace quorvel
