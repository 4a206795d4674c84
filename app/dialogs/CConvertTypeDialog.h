#ifndef CCONVERTTYPEDIALOG_H
#define CCONVERTTYPEDIALOG_H

#include "EngineInterface.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;

// Queues the conversion of one partition's file system to NTFS, the only target offered.
// Whether the partition can be converted is the engine's decision, reported by the queue call.
class CConvertTypeDialog : public QDialog
{
    Q_OBJECT
public:
    // diskIndex / partIndex are positions in the binding's cache, not engine numbers.
    CConvertTypeDialog(int diskIndex, int partIndex, QWidget *parent = nullptr);
    ~CConvertTypeDialog() override;

    void initFileSystem(int diskIndex, int partIndex);

public slots:
    void slotSure();
    void slotHelp();

protected:
    // Escape does not close the dialog and Enter in the body presses nothing.
    void keyPressEvent(QKeyEvent *event) override;

private:
    const PartitionInfo &record() const;

    int diskIndex;
    int partIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    PartitionInfo m_none;

    QLabel *m_currentValue = nullptr;
    QComboBox *m_targetBox = nullptr;
    QPushButton *m_helpButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

#endif // CCONVERTTYPEDIALOG_H
