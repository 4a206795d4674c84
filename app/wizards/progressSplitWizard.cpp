#include "progressSplitWizard.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>

progressSplitWizard::progressSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));
    setTitle(tr("Splitting Partition..."));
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
    layout->addWidget(new QLabel(tr("Total progress:")));
    layout->addWidget(total);
    layout->addWidget(new QLabel(tr("Current progress:")));
    layout->addWidget(current);
    layout->addWidget(new QLabel(tr("Format")));
    layout->addWidget(details);
    setLayout(layout);
}
