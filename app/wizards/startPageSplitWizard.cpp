/*
 * Fills the split wizard's first page; its source strings are Chinese, so they are what appears
 * when no translation is loaded.
 */
#include "startPageSplitWizard.h"

#include "CWizardFrame.h"

#include <QVBoxLayout>

startPageSplitWizard::startPageSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("欢迎使用分割分区向导"));
    setLayout(CWizardFrame::welcomeLayout(tr("本向导将帮助你进行分割分区操作"),
                                          tr("在进行操作之前,建议先关闭所有其他应用程序"),
                                          tr("单击下一步继续"), 340));
}
