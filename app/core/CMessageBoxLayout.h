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
// Also the one test seam of the message boxes: with the environment variable
// TESSARY_BOX_LOG=1 a box is not shown; exec() writes it to standard error, one line each,
//   [box] <class name>
//   [box] title: <window title>
//   [box] text: <first text>
//   [box] text: <second text>
//   [box] buttons: <button texts, separated by " | ">
//   [box] answer: <text of the button that Enter would press>
// and returns as if that button had been pressed. Subprocess tests of the program read it.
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

    static bool boxLogEnabled();
    static void logBox(const QDialog *dialog, const Widgets &widgets, const QList<QPushButton *> &buttons,
                       const QPushButton *answer);

    // The window flags of every box: fixed size, title bar with a close button, no help button.
    static void applyWindowFlags(QDialog *dialog);
};

#endif // CMESSAGEBOXLAYOUT_H
