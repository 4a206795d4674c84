#include "startPageSplitWizard.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

startPageSplitWizard::startPageSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));
    setTitle(tr("欢迎使用分割分区向导"));
    m_firstLabel = new QLabel(tr("本向导将帮助你进行分割分区操作"));
    m_firstLabel->setWordWrap(true);
    auto *layout = new QVBoxLayout;
    layout->addWidget(m_firstLabel);
    layout->addSpacing(20);
    layout->addWidget(new QLabel(tr("在进行操作之前,建议先关闭所有其他应用程序")));
    layout->addSpacing(340);
    layout->addWidget(new QLabel(tr("单击下一步继续")));
    setLayout(layout);
}
