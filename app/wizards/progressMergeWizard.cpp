#include "progressMergeWizard.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>

progressMergeWizard::progressMergeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));
    setTitle(tr("正在合并分区"));
    auto *total = new QProgressBar;
    total->setRange(0, 100);
    total->setTextVisible(true);
    auto *current = new QProgressBar;
    current->setRange(0, 100);
    current->setTextVisible(true);
    current->setTextDirection(QProgressBar::BottomToTop);
    current->setValue(0);
    auto *details = new QTextEdit;
    details->setReadOnly(true);
    details->setLineWrapMode(QTextEdit::FixedPixelWidth);
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("总进度：")));
    layout->addWidget(total);
    layout->addWidget(new QLabel(tr("当前进度：")));
    layout->addWidget(current);
    layout->addWidget(new QLabel(tr("操作细节")));
    layout->addWidget(details);
    setLayout(layout);
}
