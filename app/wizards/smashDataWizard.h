#ifndef SMASHDATAWIZARD_H
#define SMASHDATAWIZARD_H

#include <QWizardPage>

class QLabel;
class QRadioButton;
class QSlider;

// "Where to Share Files": keep the files or shred them first, and how thoroughly
// (slider 0 Primary, 1 Medium, 2 Advanced; the maximum is at the top).
class smashDataWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit smashDataWizard(QWidget *parent = nullptr);

    QRadioButton *m_keepButton;   // "Do not shred files."
    QRadioButton *m_shredButton;  // "Shred files. ..."
    QSlider *m_levelSlider;
    QWidget *m_levelFrame;
    QLabel *m_warningPicture;
    QLabel *m_warningText;

public slots:
    void hideInfo();
    void showInfo();
};

#endif // SMASHDATAWIZARD_H
