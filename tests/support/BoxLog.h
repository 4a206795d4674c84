#ifndef BOXLOG_H
#define BOXLOG_H

#include "CMessageBoxLayout.h"

// Linked into the test programs and the test build of the program, never into the program
// users run. With TESSARY_BOX_LOG=1 in the environment it is set as the boxes' log when the
// process starts: a box is not shown but written to standard error, one line each,
//   [box] <class name>
//   [box] title: <window title>
//   [box] text: <first text>
//   [box] text: <second text>
//   [box] buttons: <button texts, separated by " | ">
//   [box] answer: <text of the button that Enter would press>
// and answered with that button. Subprocess tests of the program read it.
class BoxLog
{
public:
    static void write(const QDialog *dialog, const CMessageBoxLayout::Widgets &widgets,
                      const QList<QPushButton *> &buttons, const QPushButton *answer);
};

#endif // BOXLOG_H
