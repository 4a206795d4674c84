#include "CDiskSpinBox.h"

#include <QComboBox>

namespace {
const double kSectorsPerMB = 2048.0;
const double kSectorsPerGB = 2097152.0;
}

CDiskSpinBox::CDiskSpinBox(QWidget *parent, int unit)
    : CLimitSpinBox(parent)
    , m_unitBox(new QComboBox(parent))
    , m_unit(unit)
{
    m_unitBox->addItem(tr("MB"));
    m_unitBox->addItem(tr("GB"));
    if (unit == 1) {
        m_unitBox->setCurrentIndex(0);
        setSingleStep(7.8);
    } else if (unit == 2) {
        m_unitBox->setCurrentIndex(1);
        setSingleStep(1.0);
    }
    setGeometry(0, 0, 80, 20);
    // 40 pixels hold the unit and the arrow only in narrow styles: here the arrow takes about
    // 25 and "MB" needs up to 22 in the dialogs' 12-pixel font.
    m_unitBox->ensurePolished();
    m_unitBox->setGeometry(82, 0, qMax(48, m_unitBox->sizeHint().width()), 20);
    // Connected only now, so that choosing the initial unit raises nothing.
    connect(m_unitBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CDiskSpinBox::unitChanged);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CDiskSpinBox::updataSize);
}

double CDiskSpinBox::factor() const
{
    if (m_unit == 1)
        return 1.0 / kSectorsPerMB;
    if (m_unit == 2)
        return 1.0 / kSectorsPerGB;
    return 0.0;
}

void CDiskSpinBox::setDiskRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (m_unit == 1 || m_unit == 2)
        setRange(double(minimum) * factor(), double(maximum) * factor());
}

void CDiskSpinBox::setDiskSize(qint64 sectors)
{
    m_size = sectors;
    if (m_unit == 1 || m_unit == 2)
        setValue(double(sectors) * factor());
}

void CDiskSpinBox::unitChanged(int index)
{
    if (index == 0 || index == 1) {
        m_unit = index + 1;
        setSingleStep(index == 0 ? 7.8 : 1.0);
        setRange(double(m_minimum) * factor(), double(m_maximum) * factor());
        setValue(double(m_size) * factor());
    }
    emit diskUnitChanged(index);
}

void CDiskSpinBox::updataSize(double value)
{
    // Only the user's own typing changes the size; values the program shows after a unit or
    // range change are rounded to two decimals and must not be taken back as the size.
    if (hasFocus()) {
        if (m_unit == 1)
            m_size = sectorsWithin(qint64(value * kSectorsPerMB), m_minimum, m_maximum);
        else if (m_unit == 2)
            m_size = sectorsWithin(qint64(value * kSectorsPerGB), m_minimum, m_maximum);
    }
    emit diskSizeChanged(m_size);
}
