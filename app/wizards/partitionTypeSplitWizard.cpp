/*
 * Collects the format choices for the split wizard and publishes them as wizard fields. The
 * constructor fills the boxes with fixed items, lays them out and registers each input under a
 * name. confirmSplitWizard reads four of these fields by name, so the names and the item order are
 * shared between the two pages.
 */
#include "partitionTypeSplitWizard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

partitionTypeSplitWizard::partitionTypeSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("分区格式"));
    setSubTitle(tr("设置分区格式，卷标等分区属性"));

    // The position of an item is what its field carries: FAT32 is 1. Reordering or inserting items
    // here calls for the same change in confirmSplitWizard's lists.
    m_fileTypeItems << QStringLiteral("NTFS") << QStringLiteral("FAT32");
    m_driveLetterItems << QStringLiteral("C") << QStringLiteral("D") << QStringLiteral("E") << QStringLiteral("F")
                       << QStringLiteral("G");
    m_logicItems << QStringLiteral("Logial") << QStringLiteral("Master");
    m_fileTypeBox = new QComboBox;
    m_fileTypeBox->addItems(m_fileTypeItems);
    m_volumeEdit = new QLineEdit(QStringLiteral("New Volume"));
    m_driveLetterBox = new QComboBox;
    m_driveLetterBox->addItems(m_driveLetterItems);
    m_logicBox = new QComboBox;
    m_logicBox->addItems(m_logicItems);
    m_clusterBox = new QComboBox;
    m_clusterBox->addItem(QStringLiteral("Default"));

    auto *grid = new QGridLayout;
    // captions, fields and the names array further down are parallel: row 2 joins the drive letter
    // caption, m_driveLetterBox and "dirverNun". A new input needs an entry in all three and a
    // higher loop limit.
    const QString captions[] = {tr("分区类型: "), tr("卷标: "), tr("驱动器号: "), tr("逻辑分区: "), tr("簇大小: ")};
    QWidget *fields[] = {m_fileTypeBox, m_volumeEdit, m_driveLetterBox, m_logicBox, m_clusterBox};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(captions[row]), row, 0, Qt::AlignRight);
        grid->addWidget(fields[row], row, 1, Qt::AlignLeft);
    }

    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("改变后的硬盘")));
    layout->addWidget(new QLabel(tr("设置新分区的格式")));
    layout->addLayout(grid);
    layout->addWidget(new QLabel(tr("请点击下一步查看新分区设置")));
    setLayout(layout);

    // Each box is named after its field.
    const QString names[] = {QStringLiteral("fileType"), QStringLiteral("volume"), QStringLiteral("dirverNun"),
                             QStringLiteral("logicPar"), QStringLiteral("cluster")};
    for (int row = 0; row < 5; ++row) {
        fields[row]->setObjectName(names[row]);
        // By default QWizard tracks currentIndex for a combo box and text for a line edit, so
        // volume is the one field here that holds text.
        registerField(names[row], fields[row]);
    }
}

void partitionTypeSplitWizard::setParInfo()
{
    setField(QStringLiteral("fileType"), m_fileTypeBox->currentText());
    // This field is the edit's own text, so the write leaves it as it was.
    setField(QStringLiteral("volume"), m_volumeEdit->text());
    setField(QStringLiteral("dirverNun"), m_driveLetterBox->currentText());
    setField(QStringLiteral("logicPar"), m_logicBox->currentText());
    setField(QStringLiteral("cluster"), m_clusterBox->currentText());
}
