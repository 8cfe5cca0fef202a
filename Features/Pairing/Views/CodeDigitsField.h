#pragma once

// The input of a ten-digit pairing code: ten boxes in groups of three, three and four over a
// nearly invisible field that takes the typing. Only ASCII digits are kept, at most ten,
// from typing and pasting alike; Return submits whatever is there.

#include <QString>
#include <QWidget>

class QLineEdit;

namespace quorvel {

class CodeDigitsField : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDigits = 10;
    static constexpr int kBoxWidth = 34;
    static constexpr int kBoxHeight = 46;

    explicit CodeDigitsField(QWidget *parent = nullptr);

    // The input filter: ASCII digits only, the first ten.
    static QString digits(const QString &text);

    QString code() const { return m_code; }
    // The caller's own text, shown as it is (its first ten characters).
    void setCode(const QString &code);
    QLineEdit *input() const { return m_input; }
    // Whether box `index` is where the next digit goes (the field has the keyboard).
    bool isActive(int index) const;
    // Where box `index` is drawn.
    QRect boxRect(int index) const;

    QSize sizeHint() const override;

signals:
    void codeChanged(const QString &code);
    void submitted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Boxes;
    void inputEdited(const QString &text);

    QLineEdit *m_input;
    Boxes *m_boxes;
    QString m_code;
};

} // namespace quorvel
