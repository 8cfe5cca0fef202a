#pragma once

// A rounded search field in the kit's look: a search glyph and a plain text field inside a
// rounded fill with a thin outline, and the gold field focus ring over its edge while it has the
// keyboard. The text field inside is a QLineEdit the owner reads and connects to. TextField is
// the same field without the glyph, for a name or any other words.

#include <QWidget>

class QLineEdit;

namespace quorvel::ui {

class FieldFocusRingView;

class SearchField : public QWidget {
    Q_OBJECT
public:
    // `placeholder` is shown while empty; `accessibleName` names the text field.
    SearchField(const QString &placeholder, const QString &accessibleName, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    FieldFocusRingView *ring() const { return m_ring; }

    static constexpr qreal cornerRadius = 8;
    static constexpr int fieldHeight = 28;
    static constexpr qreal glyphSide = 13;

protected:
    SearchField(const QString &placeholder, const QString &accessibleName, bool glyph, QWidget *parent);

    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void tint();

    bool m_glyph = true;
    QLineEdit *m_edit;
    FieldFocusRingView *m_ring = nullptr;
};

class TextField : public SearchField {
    Q_OBJECT
public:
    TextField(const QString &placeholder, const QString &accessibleName, QWidget *parent = nullptr)
        : SearchField(placeholder, accessibleName, false, parent)
    {
    }
};

} // namespace quorvel::ui
