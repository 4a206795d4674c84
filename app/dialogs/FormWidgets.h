#ifndef FORMWIDGETS_H
#define FORMWIDGETS_H

#include <QRect>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// Widgets of the create, format and resize forms, which place everything by hand and name it
// as the designer forms did.
QLabel *makeFormLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry);
// A button that is never the dialog's default by itself.
QPushButton *makeFormButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry);
// Adds to combo the file systems of mask (file-system-type flags, as the engine offers them for a
// length) that the forms make, FAT16, FAT32 then NTFS, each with its system id as data.
void addFileSystemChoices(QComboBox *combo, quint32 mask);

#endif // FORMWIDGETS_H
