#ifndef CLIMITSPINBOX_H
#define CLIMITSPINBOX_H

#include <QDoubleSpinBox>

// The number entry that every size box is built on. QDoubleSpinBox refuses the keystroke that
// takes its text past the maximum, so the digits typed after it shift into another number
// ("9.5" becomes ".5"). This box keeps every digit the user types and, when the edit ends,
// holds the typed value when it is in range, else the nearest limit.
//
// The edit ends on Return, and before the focus leaves the box (Tab, a click on a button or
// the block, the window losing the focus): the box still has the focus when it reports the
// value, so slots that take only the user's typing (they ask whether the box has the focus)
// take it.
class CLimitSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit CLimitSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;

    // The box shows its limits rounded to its decimals, so a value at a limit stands for that
    // limit exactly: low or high (in the caller's sectors), else sectors, the value converted.
    qint64 sectorsWithin(qint64 sectors, qint64 low, qint64 high) const;

protected:
    bool event(QEvent *event) override;

private:
    // The typed number without prefix and suffix; false when the text is no plain number in
    // this box's decimals (letters, a second point, a third decimal).
    bool typedNumber(const QString &text, double &number) const;
};

#endif // CLIMITSPINBOX_H
