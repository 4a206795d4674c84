#ifndef CLONEPARTITIONCHECKDISKPAGE_H
#define CLONEPARTITIONCHECKDISKPAGE_H

#include <QWidget>

class QProgressBar;
class QTextEdit;

// The first step of the copy-partition dialog: the progress of the source's file-system check.
class ClonePartitionCheckDIskPage : public QWidget
{
    Q_OBJECT
public:
    explicit ClonePartitionCheckDIskPage(QWidget *parent = nullptr);

    QTextEdit *textEdit() const { return m_text; }
    QProgressBar *totalBar() const { return m_totalBar; }
    QProgressBar *currentBar() const { return m_currentBar; }

private:
    QTextEdit *m_text;
    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
};

#endif // CLONEPARTITIONCHECKDISKPAGE_H
