/*
 * Builds a page of progress widgets from the shared wizard frame helpers, with Chinese texts.
 */
#include "progressMergeWizard.h"

#include "CWizardFrame.h"

#include <QVBoxLayout>

progressMergeWizard::progressMergeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("正在合并分区"));
    setLayout(CWizardFrame::progressLayout(tr("总进度："), tr("当前进度："), tr("操作细节")));
}
