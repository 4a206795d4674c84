#include "CLimitSpinBox.h"

#include <QEvent>
#include <QLocale>

CLimitSpinBox::CLimitSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
}

QValidator::State CLimitSpinBox::validate(QString &text, int &pos) const
{
    const QValidator::State state = QDoubleSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    // The base class calls a number past the maximum invalid, and the line edit then drops the
    // keystroke; past a limit it is only unfinished, and fixup() brings it to that limit.
    double number = 0.0;
    if (typedNumber(text, number) && (number > maximum() || number < minimum()))
        return QValidator::Intermediate;
    // A sign alone is the start of a number below the minimum.
    const QString bare = text.trimmed();
    if (bare == QString(locale().negativeSign()) || bare == QString(locale().positiveSign()))
        return QValidator::Intermediate;
    return QValidator::Invalid;
}

void CLimitSpinBox::fixup(QString &text) const
{
    double number = 0.0;
    if (typedNumber(text, number) && number > maximum())
        text = prefix() + textFromValue(maximum()) + suffix();
    else if (typedNumber(text, number) && number < minimum())
        text = prefix() + textFromValue(minimum()) + suffix();
    else
        QDoubleSpinBox::fixup(text);
}

qint64 CLimitSpinBox::sectorsWithin(qint64 sectors, qint64 low, qint64 high) const
{
    if (value() >= maximum())
        return high;
    if (value() <= minimum())
        return low;
    return sectors;
}

bool CLimitSpinBox::event(QEvent *event)
{
    // Sent while this box still has the focus, before the focus moves.
    if (event->type() == QEvent::FocusAboutToChange)
        interpretText();
    return QDoubleSpinBox::event(event);
}

bool CLimitSpinBox::typedNumber(const QString &text, double &number) const
{
    QString digits = text;
    if (!prefix().isEmpty() && digits.startsWith(prefix()))
        digits.remove(0, prefix().size());
    if (!suffix().isEmpty() && digits.endsWith(suffix()))
        digits.chop(suffix().size());
    digits = digits.trimmed();
    const QLocale here = locale();
    int start = 0;
    if (digits.startsWith(here.negativeSign()) || digits.startsWith(here.positiveSign()))
        start = 1;
    int point = -1;
    int count = 0;
    for (int i = start; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        if (c == here.decimalPoint() && point < 0) {
            point = i;
        } else if (c.isDigit()) {
            ++count;
        } else {
            return false;
        }
    }
    if (count == 0 || (point >= 0 && digits.size() - point - 1 > decimals()))
        return false;
    bool ok = false;
    number = here.toDouble(digits, &ok);
    return ok;
}
