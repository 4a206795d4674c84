/*
 * Hosts its page in a stack and wires the buttons returned by layOutStepDialog() to page changes
 * or to closing the dialog. The slots do no range check of their own and rely on the stack for it.
 */
#include "SplitPartitionDlg.h"

#include "MergeSplitLayout.h"
#include "SplitPartitionPage1.h"

#include <QPushButton>
#include <QStackedWidget>

SplitPartitionDlg::SplitPartitionDlg(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setWindowTitle(tr("分割分区"));
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(new SplitPartitionPage1(m_stack));
    m_stack->setCurrentIndex(0);

    const StepDialogButtons buttons = layOutStepDialog(this, m_stack, tr("帮助"), tr("上一步"), tr("下一步"), tr("取消"));
    connect(buttons.next, &QPushButton::clicked, this, &SplitPartitionDlg::nextStep);
    connect(buttons.back, &QPushButton::clicked, this, &SplitPartitionDlg::prevStep);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::close);
}

SplitPartitionDlg::~SplitPartitionDlg() = default;

// An index outside the stack leaves the current page: setCurrentIndex ignores it.
void SplitPartitionDlg::nextStep()
{
    m_stack->setCurrentIndex(m_stack->currentIndex() + 1);
}

// From the first page, index 0, this asks for -1, which no page has.
void SplitPartitionDlg::prevStep()
{
    m_stack->setCurrentIndex(m_stack->currentIndex() - 1);
}
