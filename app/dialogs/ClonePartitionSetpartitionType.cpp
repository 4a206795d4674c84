/*
 * Lays out the form for a copy's properties: a frame for the disk preview on top and a grid of
 * captioned fields below. The page builds the widgets but fills no combo box and connects no
 * signal. Its user reaches them through the accessors and supplies contents and behaviour.
 */
#include "ClonePartitionSetpartitionType.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ClonePartitionSetpartitionType::ClonePartitionSetpartitionType(QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *layout = new QVBoxLayout(this);
    QLabel *title = new QLabel(tr("Set Partition Properties"), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(
        new QLabel(tr("      Here you can set partition properties like file system,volume label,etc."), this));
    layout->addWidget(new QLabel(tr("Please set new partition format."), this));

    QFrame *previewFrame = new QFrame(this);
    QVBoxLayout *previewLayout = new QVBoxLayout(previewFrame);
    previewLayout->addWidget(new QLabel(tr("Your hard disk after changes"), previewFrame));
    // An empty area without a layout: a widget placed in it must set its own geometry, and 575 by
    // 78 is the room it has.
    m_previewHolder = new QWidget(previewFrame);
    m_previewHolder->setFixedSize(575, 78);
    previewLayout->addWidget(m_previewHolder);
    layout->addWidget(previewFrame);

    layout->addWidget(new QLabel(tr("Please set partition properties"), this));
    QGridLayout *grid = new QGridLayout;
    // Captures by reference, which works because it is called only before the constructor returns.
    auto addRow = [&](int row, const QString &caption, QWidget *field) {
        grid->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1, Qt::AlignLeft);
    };
    auto combo = [this] {
        QComboBox *box = new QComboBox(this);
        box->setFixedWidth(100);
        return box;
    };
    m_fileSystem = combo();
    // Real text, not a placeholder hint, so text() returns it until it is replaced.
    m_label = new QLineEdit(tr("Copy of "), this);
    m_driveLetter = combo();
    m_type = combo();
    m_cluster = combo();
    addRow(0, tr("File System: "), m_fileSystem);
    addRow(1, tr("Volume Label: "), m_label);
    addRow(2, tr("Drive Letter: "), m_driveLetter);
    addRow(3, tr("Type: "), m_type);
    addRow(4, tr("Cluster Size: "), m_cluster);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Copy to accept the changes, or click Cancel to exit."), this));
}
