#pragma once

// The pieces every walk-through page is built from: the page frame with its learn panel,
// facts and pictures, the text button, the marks, rows, agent tiles, sample session rows and
// copyable commands, the welcome mark and the step bar.

#include "Features/Onboarding/Model/OnboardingMarkKind.h"
#include "Features/Onboarding/Model/OnboardingStep.h"
#include "Features/System/Views/SystemViewKit.h"
#include "Protocol/Session.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QHBoxLayout;

namespace quorvel::onboarding {

using systemviews::ThemedLabel;

// The left column asks (mark, eyebrow, title, lead, the step's controls); beside it, 56
// points away, the 380-point learn column.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    OnboardingPage(bool mark, std::optional<QString> eyebrow, const QString &title, std::optional<QString> lead, QWidget *ask,
                   QWidget *learn, QWidget *parent = nullptr);
    QWidget *askColumn() const { return m_left; }

private:
    QWidget *m_left;
};

// A titled card of facts and pictures.
class LearnPanel : public systemviews::Card {
    Q_OBJECT
public:
    explicit LearnPanel(const QString &title, QWidget *parent = nullptr);
    void add(QWidget *content);

private:
    QVBoxLayout *m_layout;
};

// A small picture of the application: sample rows on a card.
class LearnPicture : public systemviews::Card {
    Q_OBJECT
public:
    explicit LearnPicture(QWidget *parent = nullptr);
    void add(QWidget *content);

private:
    QVBoxLayout *m_layout;
};

// A 5-point bullet in the muted ink, silent to assistive technologies.
class LearnBullet : public QWidget {
    Q_OBJECT
public:
    explicit LearnBullet(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// Its mark in a 14-point column, then the point and the rest as one paragraph.
// A rich-text label whose colours are written into its text: the text is made again at every
// appearance or text-size switch.
class ThemedRichLabel : public QLabel {
    Q_OBJECT
public:
    ThemedRichLabel(std::function<QString()> html, ui::FontSpec font, QWidget *parent = nullptr);

private:
    void apply();
    // A callback because each label is given the markup it shows, built again for the scheme.
    std::function<QString()> m_html;
    ui::FontSpec m_font;
};

class LearnFact : public QWidget {
    Q_OBJECT
public:
    LearnFact(const QString &point, const QString &rest, QWidget *mark = nullptr, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *m_text;
};

// The walk-through's text-only button.
class OnboardingTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnboardingTextButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

class OnboardingMark : public QWidget {
    Q_OBJECT
public:
    OnboardingMark(OnboardingMarkKind kind, qreal size, QWidget *parent = nullptr);
    OnboardingMarkKind kind() const { return m_kind; }
    void setKind(OnboardingMarkKind kind);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    OnboardingMarkKind m_kind;
    qreal m_size;
    QWidget *m_spinner = nullptr;
};

class OnboardingStepMark : public QWidget {
    Q_OBJECT
public:
    OnboardingStepMark(int number, OnboardingMarkKind kind, qreal size, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_number;
    OnboardingMarkKind m_kind;
    qreal m_size;
    QWidget *m_spinner = nullptr;
};

// A leading view, a title over a detail, and a trailing view, on a card that can be selected
// (gold) or dimmed (secondary title).
class OnboardingRow : public QWidget {
    Q_OBJECT
public:
    OnboardingRow(const QString &title, const QString &detail, bool selected, bool dimmed, QWidget *leading, QWidget *trailing,
                  QWidget *parent = nullptr);
    QString title() const;
    QString detail() const;
    bool isSelected() const { return m_selected; }
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    bool m_selected;
    ThemedLabel *m_title;
    QLabel *m_detail;
    QString m_fullDetail;
};

class OnboardingAgentTile : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingAgentTile(const QString &kind, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class OnboardingSessionRow : public QWidget {
    Q_OBJECT
public:
    OnboardingSessionRow(AgentKind agent, const QString &title, const QString &status, ui::ThemedColor color, SessionStatus glyph,
                         std::optional<WaitingFor> waitingFor, std::optional<QString> summary, bool selected, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected;
};

// A command in monospaced type with its copy button.
class OnboardingCommand : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingCommand(const QString &command, QWidget *parent = nullptr);
    QAbstractButton *copyButton() const { return m_copy; }
    QString command() const { return m_command; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_command;
    QAbstractButton *m_copy;
};

// The application's icon, 76 points.
class WelcomeMark : public QLabel {
    Q_OBJECT
public:
    explicit WelcomeMark(QWidget *parent = nullptr);
};

class OnboardingStepBar : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingStepBar(OnboardingStep showing, QWidget *parent = nullptr);
    void setShowing(OnboardingStep step);
    static QString spokenLabel(OnboardingStep step);

private:
    void rebuild();
    OnboardingStep m_showing;
};

// A label that the walk-through's texts use: font, colour, wrapping.
ThemedLabel *text(const QString &text, ui::FontSpec font, ui::ThemedColor color, bool wraps = true, QWidget *parent = nullptr);

} // namespace quorvel::onboarding
