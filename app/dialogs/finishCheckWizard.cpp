/*
 * Builds the closing page with a result line above and a closing hint below.
 */
#include "finishCheckWizard.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

finishCheckWizard::finishCheckWizard(QWidget *parent) : QWizardPage(parent)
{
    setTitle(tr("Checking Partition Finished"));
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));
    // This wording stands until setResultText() replaces it, so a check that found errors needs
    // that call.
    m_resultLabel = new QLabel(tr("No error has been found on current partition."), this);
    m_resultLabel->setObjectName(QStringLiteral("resultLabel"));
    m_resultLabel->setWordWrap(true);
    m_closingLabel = new QLabel(tr("Please click Finish to exit Checking Partition."), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_resultLabel);
    // Takes up the spare height, which keeps the hint at the bottom.
    layout->addStretch();
    layout->addWidget(m_closingLabel);
}

finishCheckWizard::~finishCheckWizard() = default;

void finishCheckWizard::setResultText(const QString &text)
{
    m_resultLabel->setText(text);
}

