/*
 * Builds a dialog around a stack of two pages and steps through them with the next and back
 * buttons. The constructor fills the stack before the shared layout code places it, and the slots
 * then change nothing but the stack's current index.
 */
#include "MergePartitionDlg.h"

#include "MergeSplitLayout.h"
#include "MergePartitionPage1.h"
#include "MergePartitionPage2.h"

#include <QPushButton>
#include <QStackedWidget>

MergePartitionDlg::MergePartitionDlg(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setWindowTitle(tr("合并分区"));
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(new MergePartitionPage1(m_stack));
    m_stack->addWidget(new MergePartitionPage2(m_stack));
    m_stack->setCurrentIndex(0);

    const StepDialogButtons buttons = layOutStepDialog(this, m_stack, tr("帮助"), tr("上一步"), tr("下一步"), tr("取消"));
    connect(buttons.next, &QPushButton::clicked, this, &MergePartitionDlg::nextStep);
    connect(buttons.back, &QPushButton::clicked, this, &MergePartitionDlg::prevStep);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::close);
}

MergePartitionDlg::~MergePartitionDlg() = default;

// An index outside the stack leaves the current page: setCurrentIndex ignores it.
void MergePartitionDlg::nextStep()
{
    // On the second page this asks for index 2, which names no page.
    m_stack->setCurrentIndex(m_stack->currentIndex() + 1);
}

void MergePartitionDlg::prevStep()
{
    // On the first page this asks for index -1.
    m_stack->setCurrentIndex(m_stack->currentIndex() - 1);
}
