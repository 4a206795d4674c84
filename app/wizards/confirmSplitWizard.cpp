/*
 * Shows the user what the split wizard is about to create and asks for an OK. The constructor lays
 * out an empty read-only box, and initializePage() fills it from the wizard's shared fields. Four
 * of those fields are registered by partitionTypeSplitWizard, so their names must match there.
 */
#include "confirmSplitWizard.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QTextEdit>
#include <QVBoxLayout>
#include <initializer_list>

namespace {

// Text of a combo-box field's index; empty past the known items.
QString indexText(const QVariant &field, std::initializer_list<const char *> texts)
{
    // With five texts, index 2 gives the third and index 5 gives an empty string. A combo box
    // without a selection has index -1, which becomes a huge unsigned number and is empty too.
    const uint index = field.toUInt();
    return index < texts.size() ? QString::fromLatin1(*(texts.begin() + index)) : QString();
}

} // namespace

confirmSplitWizard::confirmSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("准备应用操作"));
    setSubTitle(tr("确认新分区信息，并创建新分区的操作"));
    setButtonText(QWizard::NextButton, tr("OK"));
    m_summary = new QTextEdit;
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setReadOnly(true);
    // The colour applies to text added afterwards, so it is set while the box is still empty.
    m_summary->setTextColor(QColor(44, 77, 99));
    m_summary->setStyleSheet(QStringLiteral("font-size:16px"));
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("改变前的硬盘")));
    layout->addWidget(new QLabel(tr("改变后的硬盘")));
    layout->addWidget(new QLabel(tr("分区格式")));
    layout->addWidget(m_summary);
    layout->addWidget(new QLabel(tr("请点击OK分割分区")));
    setLayout(layout);
}

void confirmSplitWizard::initializePage()
{
    // A combo-box field yields its index, so each list here must keep the order of the items in
    // partitionTypeSplitWizard: index 1 of logicPar is its second item.
    m_summary->append(QStringLiteral("Partition Type: ") + indexText(field(QStringLiteral("logicPar")), {"Logical", "Marster"}));
    m_summary->append(QStringLiteral("Split Disk: disk0"));
    m_summary->append(QStringLiteral("Partition Size: ") + QString::number(field(QStringLiteral("resizeASpinBox")).toInt())
                      + QStringLiteral("MB"));
    m_summary->append(QStringLiteral("Driver Num: ")
                      + indexText(field(QStringLiteral("dirverNun")), {"C:", "D:", "E:", "F:", "G:"}));
    m_summary->append(QStringLiteral("Volume: ") + field(QStringLiteral("volume")).toString());
    m_summary->append(QStringLiteral("File Type: ") + indexText(field(QStringLiteral("fileType")), {"NTFS", "FAT32", "FAT16"}));
}
