#ifndef CDISKSPINBOX_H
#define CDISKSPINBOX_H

#include "CLimitSpinBox.h"

class QComboBox;

// A size entry that shows a sector count in MB or GB but keeps the size and its bounds in
// 512-byte sectors, so that switching the unit never rounds the stored size.
// The unit box is a sibling owned by the same parent, placed right of the spin box.
class CDiskSpinBox : public CLimitSpinBox
{
    Q_OBJECT
public:
    // unit: 1 shows MB, 2 shows GB.
    CDiskSpinBox(QWidget *parent, int unit);

    void setDiskRange(qint64 minimum, qint64 maximum);
    void setDiskSize(qint64 sectors);

    qint64 diskSize() const { return m_size; }
    qint64 diskMinimum() const { return m_minimum; }
    qint64 diskMaximum() const { return m_maximum; }
    int unit() const { return m_unit; }
    QComboBox *unitBox() const { return m_unitBox; }

signals:
    void diskSizeChanged(qint64 sectors);
    void diskUnitChanged(int index);

public slots:
    void unitChanged(int index);
    void updataSize(double value);

private:
    double factor() const;

    QComboBox *m_unitBox;
    int m_unit;
    qint64 m_minimum = 0;
    qint64 m_maximum = 0;
    qint64 m_size = 0;
};

#endif // CDISKSPINBOX_H
