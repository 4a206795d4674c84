#ifndef CMESSAGEBOXLAYOUT_H
#define CMESSAGEBOXLAYOUT_H

#include <QList>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;

// The look shared by CErrorDialog, CConfirmDialog and CConfirmApplyDialog: an optional picture
// at the top left, a first text in a 13-pixel font beside it, a second text below (indented
// under the first when there is a picture), a sunken line, and right-aligned buttons.
//
// Also the one seam of the message boxes: while a box log is set, a box is not shown; exec()
// hands it to the log with the button Enter would press and returns as if that button had
// been pressed. The program sets none; only what the tests link does.
class CMessageBoxLayout
{
public:
    struct Metrics {
        int windowWidth;
        int firstWithIcon;
        int secondWithIcon;
        int firstWithoutIcon;
        int secondWithoutIcon;
        int separatorSpacing;  // between the texts and the line
    };

    struct Widgets {
        QLabel *icon = nullptr;
        QLabel *first = nullptr;
        QLabel *second = nullptr;
    };

    // Builds the whole content of dialog; the buttons must already exist (in argument order).
    static Widgets build(QDialog *dialog, const Metrics &metrics, const QString &iconPath, const QString &title,
                         const QString &first, const QString &second, const QList<QPushButton *> &buttons);

    using BoxLog = void (*)(const QDialog *dialog, const Widgets &widgets, const QList<QPushButton *> &buttons,
                            const QPushButton *answer);
    static void setBoxLog(BoxLog log);
    static bool boxLogEnabled();
    static void logBox(const QDialog *dialog, const Widgets &widgets, const QList<QPushButton *> &buttons,
                       const QPushButton *answer);

    // The window flags of every box: fixed size, title bar with a close button, no help button.
    static void applyWindowFlags(QDialog *dialog);
};

#endif // CMESSAGEBOXLAYOUT_H
