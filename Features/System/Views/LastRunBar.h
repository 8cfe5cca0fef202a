#pragma once

// The sidebar's word that the previous run ended badly: it froze or quit unexpectedly, with a
// report and a dismiss button; after a report about it, thanks for a while; else nothing,
// taking no space. Its rows look like the update bar's rows.

#include "Features/System/Model/LastRunNotice.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace quorvel {

namespace ui {
class CapsuleButton;
class IconImage;
}

class LastRunBar : public QWidget {
    Q_OBJECT

public:
    explicit LastRunBar(Recovery *recovery, QWidget *parent = nullptr);

    const std::optional<LastRunNotice> &shown() const { return m_shown; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    ui::IconImage *symbol() const { return m_symbol; }
    ui::CapsuleButton *reportButton() const { return m_report; }
    QToolButton *dismissButton() const { return m_dismiss; }
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void dismiss();

    QPointer<Recovery> m_recovery;
    std::optional<LastRunNotice> m_shown;
    bool m_hadIncident = false;
    QWidget *m_row;
    ui::IconImage *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
    ui::CapsuleButton *m_report;
    QToolButton *m_dismiss;
    QVariantAnimation *m_spring;
    qreal m_reveal = 0; // 0 hidden, 1 shown whole
};

} // namespace quorvel
