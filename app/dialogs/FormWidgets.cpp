/*
 * Makes the labels and buttons that forms place at fixed geometry, and fills a combo box from a
 * mask of file systems. Nothing is kept between calls; the given parent owns each new widget.
 */
#include "FormWidgets.h"

#include "EngineInterface.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

QLabel *makeFormLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QPushButton *makeFormButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Qt makes a button inside a dialog auto-default, so Enter could press it without this.
    button->setAutoDefault(false);
    return button;
}

void addFileSystemChoices(QComboBox *combo, quint32 mask)
{
    // The flags are tested separately and the combo is not cleared first, so a second call appends
    // to the entries already there.
    if (mask & FST_FAT16)
        combo->addItem(QStringLiteral("FAT16"), quint32(PSI_FAT16));
    if (mask & FST_FAT32)
        combo->addItem(QStringLiteral("FAT32"), quint32(PSI_FAT32));
    if (mask & FST_NTFS)
        combo->addItem(QStringLiteral("NTFS"), quint32(PSI_NTFS));
}
