#ifndef CSETDELETEDIALOG_H
#define CSETDELETEDIALOG_H

#include <QWizardPage>

class QLabel;
class QRadioButton;
class QSlider;
class QWidget;

// The one page of the delete-all-partitions wizard: shred or not, and how thoroughly.
class CSetDeleteDialog : public QWizardPage
{
    Q_OBJECT
public:
    explicit CSetDeleteDialog(QWidget *parent = nullptr);
    ~CSetDeleteDialog() override;

    bool shredChecked() const;
    int shredLevel() const;  // the slider: 0 primary, 1 medium, 2 advanced

signals:
    void sendSignal();

public slots:
    void hideInfo();
    void showInfo();

private:
    QRadioButton *m_shredButton = nullptr;
    QRadioButton *m_noShredButton = nullptr;
    QSlider *m_levelSlider = nullptr;
    QWidget *m_levelPanel = nullptr;
    QLabel *m_warningPicture = nullptr;
    QLabel *m_warningNote = nullptr;
};

#endif // CSETDELETEDIALOG_H
