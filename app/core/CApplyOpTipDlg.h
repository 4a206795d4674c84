#ifndef CAPPLYOPTIPDLG_H
#define CAPPLYOPTIPDLG_H

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// Lists every pending operation before a commit; exec returns 1 for "Apply", 0 otherwise.
class CApplyOpTipDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CApplyOpTipDlg(QWidget *parent);

private:
    // "Operation i of n  " and the operation's description, one entry per pending operation.
    // An operation the engine did not describe gets an empty description.
    static QString buildList(int count, const QVector<QString> &descriptions);

    QLabel *m_headLabel;
    QTextEdit *m_listEdit;
    QLabel *m_startLabel;
    QPushButton *m_applyButton;
    QPushButton *m_cancelButton;
};

#endif // CAPPLYOPTIPDLG_H
