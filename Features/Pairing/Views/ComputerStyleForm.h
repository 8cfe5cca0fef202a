#pragma once

// How a paired computer is presented here: the name on its tile and everywhere else, and the
// colour of its tile. The form reads both when it is shown and stores them only on Done (or
// Return in the name field); what is stored follows the application's rules (trimmed; no
// nickname when empty or the name the computer reports).

#include "Features/Pairing/Model/ComputerTile.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class ComputersContext;

// One tile colour to choose: a rounded swatch with a ring while it is the chosen one.
class InkSwatch : public QAbstractButton {
    Q_OBJECT

public:
    InkSwatch(ComputerTile::Ink ink, QWidget *parent = nullptr);
    ComputerTile::Ink ink() const { return m_ink; }
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ComputerTile::Ink m_ink;
    bool m_chosen = false;
};

class ComputerStyleForm : public QWidget {
    Q_OBJECT

public:
    ComputerStyleForm(ComputersContext *context, QString computerId, QString heading, std::optional<QString> line, bool isNew,
                      QWidget *parent = nullptr);

    // Reads the computer's current name and colour (also each time the form is shown).
    void load();
    // Stores the name and colour, then tells `done`.
    void save();

    QLineEdit *nameField() const { return m_name; }
    ComputerTile::Ink chosenInk() const { return m_ink; }
    void choose(ComputerTile::Ink ink);
    InkSwatch *swatch(ComputerTile::Ink ink) const;
    QPushButton *doneButton() const { return m_done; }

signals:
    void done();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ComputersContext *m_context;
    QString m_computerId;
    QLineEdit *m_name;
    QPushButton *m_done;
    std::vector<InkSwatch *> m_swatches;
    ComputerTile::Ink m_ink = ComputerTile::Ink::clay;
};

// The Rename and Color sheet's content: the form under "Name and color".
QWidget *makeRestyleComputerSheet(ComputersContext *context, const QString &computerId, std::function<void()> dismiss,
                                  QWidget *parent);

} // namespace quorvel
