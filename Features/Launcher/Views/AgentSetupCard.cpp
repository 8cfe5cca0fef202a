#include "Features/Launcher/Views/AgentSetupCard.h"

#include "Features/Launcher/Views/FolderLauncherModel.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentTag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quorvel {

AgentSetupCard::AgentSetupCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentSetupCard"));
    ui::tagComponent(this, QStringLiteral("AgentSetupCard"));
    auto *card = new QHBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    card->addWidget(m_text, 1);
    m_run = new QPushButton(this);
    m_run->setAutoDefault(false);
    card->addWidget(m_run);
    m_instead = new QPushButton(this);
    m_instead->setAutoDefault(false);
    card->addWidget(m_instead);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("AgentSetupClose"));
    m_close->setAutoDefault(false);
    card->addWidget(m_close);
    connect(m_run, &QPushButton::clicked, this, &AgentSetupCard::runRequested);
    connect(m_instead, &QPushButton::clicked, this, &AgentSetupCard::useInsteadRequested);
    connect(m_close, &QPushButton::clicked, this, &AgentSetupCard::closeRequested);
}

void AgentSetupCard::set(const AgentSetup &setup, const std::optional<QString> &instead)
{
    m_text->setText(FolderLauncherModel::setupMessage(setup));
    m_run->setText(setup.installed ? QStringLiteral("Sign In\u2026") : QStringLiteral("Install\u2026"));
    m_instead->setVisible(instead.has_value());
    if (instead)
        m_instead->setText("Use "_L1 + *instead + " Instead"_L1);
}

QString AgentSetupCard::message() const { return m_text->text(); }

} // namespace quorvel
