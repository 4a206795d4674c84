/*
 * Builds a page with two sizes: a disabled box with a fixed value for the partition being split,
 * and an editable box for the new partition's share. The first value is the upper limit of the
 * second, so the first box has to be set up before the second. Both boxes are registered as wizard
 * fields, which lets other pages read them by name.
 */
#include "setAllocSplitWizard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QComboBox *unitBox()
{
    auto *box = new QComboBox;
    box->addItems({QStringLiteral("TB"), QStringLiteral("GB"), QStringLiteral("MB"), QStringLiteral("KB")});
    // Index 2 is MB in the list above; reordering the items would change the default unit.
    box->setCurrentIndex(2);
    return box;
}

} // namespace

setAllocSplitWizard::setAllocSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("空闲空间分配"));
    setSubTitle(tr("你想分配多是空闲空间到你的新分区"));

    m_resizeBSpinBox = new QSpinBox;
    m_resizeBSpinBox->setObjectName(QStringLiteral("resizeBSpinBox"));
    // The range has to come before the value: a QSpinBox stops at 99 by default and would cut 1234
    // down to that.
    m_resizeBSpinBox->setRange(0, 1073741824);
    m_resizeBSpinBox->setValue(1234);
    m_resizeBSpinBox->setFixedWidth(80);
    // The user cannot edit this box, so the limit taken from it below stays valid.
    m_resizeBSpinBox->setEnabled(false);
    m_resizeASpinBox = new QSpinBox;
    m_resizeASpinBox->setObjectName(QStringLiteral("resizeASpinBox"));
    // The new partition can get at most what the partition being split has.
    m_resizeASpinBox->setRange(0, m_resizeBSpinBox->value());
    m_resizeASpinBox->setValue(0);
    m_resizeASpinBox->setFixedWidth(80);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("原分区未分区空间:")), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_resizeBSpinBox, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(unitBox(), 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(new QLabel(tr("新分区未分区空间:")), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_resizeASpinBox, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(unitBox(), 1, 2, Qt::AlignLeft | Qt::AlignVCenter);

    auto *layout = new QVBoxLayout;
    layout->setAlignment(Qt::AlignLeft);
    layout->addWidget(new QLabel(tr("改变后的硬盘")));
    layout->addSpacing(10);
    layout->addWidget(new QLabel(tr("设置空闲空间分配方案")));
    layout->addSpacing(10);
    layout->addLayout(grid);
    // The alignment can be set just for an item already in the layout, so this follows addLayout.
    layout->setAlignment(grid, Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("请点击下一步设置分区格式")));
    setLayout(layout);

    // The field names equal the object names, but fields are looked up by the string given here.
    registerField(QStringLiteral("resizeBSpinBox"), m_resizeBSpinBox);
    registerField(QStringLiteral("resizeASpinBox"), m_resizeASpinBox);
}
