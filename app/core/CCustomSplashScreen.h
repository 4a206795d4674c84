#ifndef CCUSTOMSPLASHSCREEN_H
#define CCUSTOMSPLASHSCREEN_H

#include <QSplashScreen>

// Counts the calls of CCustomSplashScreen::soltDrawStartSplash over the whole process.
extern int G_SplashCounter;

// The splash the main window covers itself with while it reloads after a commit.
// Mode 1 paints a progress bar under the picture, mode 2 the text "Loading data...";
// any other mode shows the picture alone.
class CCustomSplashScreen : public QSplashScreen
{
    Q_OBJECT
public:
    // Width of the progress frame's inside; a larger value starts again from the left.
    static const int kBarWidth = 365;

    CCustomSplashScreen(QWidget *parent, int mode);

    void setProgressValue(int value);

    // A close request is refused until the owner allows it: the reload behind the splash
    // must not be uncovered by a stray close.
    void setCanClose(bool canClose) { m_canClose = canClose; }
    bool canClose() const { return m_canClose; }

    int mode() const { return m_mode; }

public slots:
    void soltDrawStartSplash();

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawContents(QPainter *painter) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_canClose;
    int m_progressValue;
    int m_mode;
};

#endif // CCUSTOMSPLASHSCREEN_H
