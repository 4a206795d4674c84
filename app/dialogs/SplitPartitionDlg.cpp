#include "SplitPartitionDlg.h"

#include "SplitPartitionPage1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

SplitPartitionDlg::SplitPartitionDlg(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setWindowTitle(tr("分割分区"));
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(new SplitPartitionPage1(m_stack));
    m_stack->setCurrentIndex(0);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);

    // Help opens nothing here: these pages describe operations the program does not offer.
    auto *helpButton = new QPushButton(tr("帮助"), this);
    auto *backButton = new QPushButton(tr("上一步"), this);
    auto *nextButton = new QPushButton(tr("下一步"), this);
    auto *cancelButton = new QPushButton(tr("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(backButton);
    buttons->addWidget(nextButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stack);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(nextButton, &QPushButton::clicked, this, &SplitPartitionDlg::nextStep);
    connect(backButton, &QPushButton::clicked, this, &SplitPartitionDlg::prevStep);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
}

SplitPartitionDlg::~SplitPartitionDlg() = default;

// An index outside the stack leaves the current page: setCurrentIndex ignores it.
void SplitPartitionDlg::nextStep()
{
    m_stack->setCurrentIndex(m_stack->currentIndex() + 1);
}

void SplitPartitionDlg::prevStep()
{
    m_stack->setCurrentIndex(m_stack->currentIndex() - 1);
}
