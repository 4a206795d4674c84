#include "startPageWizard.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

startPageWizard::startPageWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setTitle(tr("Delete Partition Wizard"));
    const QPixmap picture(QStringLiteral(":/images/Mapguide.png"));
    setPixmap(QWizard::WatermarkPixmap, picture);
    setPixmap(QWizard::BannerPixmap, picture);
    auto *first = new QLabel(tr("This wizard will help you delete existing partitions."));
    first->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addSpacing(20);
    layout->addWidget(new QLabel(tr("It is recommended to shut all unnecessary applications before continuing.")));
    layout->addSpacing(340);
    layout->addWidget(new QLabel(tr("Click Next to continue, or click Cancel to exit.")));
}
