#ifndef CABOUTDIALOG_H
#define CABOUTDIALOG_H

#include <QDialog>
#include <QFont>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class QGridLayout;
class CCommFunction;

// The About box. It has no button: it is closed from its title bar only, so neither Escape
// nor Enter may end it.
class CAboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_pictureLabel;
    QLabel *m_versionLabel;
    QLabel *m_supportLabel;
    QLabel *m_homePageLabel;
    QLabel *m_supportLink;
    QLabel *m_homePageLink;
    QLabel *m_noticeLabel;
    QVBoxLayout *m_mainLayout;
    QHBoxLayout *m_versionLayout;
    QGridLayout *m_linkLayout;
    QHBoxLayout *m_noticeLayout;
    QFont m_boldFont;
    CCommFunction *m_commFunction;
};

#endif // CABOUTDIALOG_H
