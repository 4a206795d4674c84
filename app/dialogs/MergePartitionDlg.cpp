#include "MergePartitionDlg.h"

#include "MergePartitionPage1.h"
#include "MergePartitionPage2.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

MergePartitionDlg::MergePartitionDlg(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setWindowTitle(tr("合并分区"));
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(new MergePartitionPage1(m_stack));
    m_stack->addWidget(new MergePartitionPage2(m_stack));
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

    connect(nextButton, &QPushButton::clicked, this, &MergePartitionDlg::nextStep);
    connect(backButton, &QPushButton::clicked, this, &MergePartitionDlg::prevStep);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
}

MergePartitionDlg::~MergePartitionDlg() = default;

// An index outside the stack leaves the current page: setCurrentIndex ignores it.
void MergePartitionDlg::nextStep()
{
    m_stack->setCurrentIndex(m_stack->currentIndex() + 1);
}

void MergePartitionDlg::prevStep()
{
    m_stack->setCurrentIndex(m_stack->currentIndex() - 1);
}
