#ifndef SETACTIVEDIALOG_H
#define SETACTIVEDIALOG_H

#include "CPropertyDialogFrame.h"

// Makes one partition the active one: queues OpAddSetActive with the opener's flag.
class SetActiveDialog : public CPropertyDialogFrame
{
    Q_OBJECT
public:
    SetActiveDialog(int diskIndex, int partIndex, quint8 activeFlag, QWidget *parent);
    ~SetActiveDialog() override;

public slots:
    void slotSure();
    void slotHelp();

private:
    quint8 activeFlag;
};

#endif // SETACTIVEDIALOG_H
