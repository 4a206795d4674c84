/*
 * Swaps message boxes for a text report when the environment asks for it: a static initializer
 * hands write() to CMessageBoxLayout, which then calls it with a box's parts.
 */
#include "BoxLog.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <cstdio>

namespace {
// Set before main runs, so no box of the process can slip past it.
const bool s_installed = [] {
    if (qgetenv("TESSARY_BOX_LOG") != "1")
        return false;
    CMessageBoxLayout::setBoxLog(&BoxLog::write);
    return true;
}();
} // namespace

void BoxLog::write(const QDialog *dialog, const CMessageBoxLayout::Widgets &widgets,
                   const QList<QPushButton *> &buttons, const QPushButton *answer)
{
    QStringList texts;
    for (const QPushButton *button : buttons)
        texts << button->text();
    // All six values go into one arg() call, so a percent sign in a box's text is not taken for a
    // placeholder. Without an answer the last line ends empty.
    const QString report = QStringLiteral("[box] %1\n[box] title: %2\n[box] text: %3\n[box] text: %4\n"
                                          "[box] buttons: %5\n[box] answer: %6\n")
                               .arg(QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle(),
                                    widgets.first->text(), widgets.second->text(), texts.join(QStringLiteral(" | ")),
                                    answer ? answer->text() : QString());
    std::fputs(report.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
