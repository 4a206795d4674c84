/*
 * Works through a queue of answers from a timer that looks for the active modal widget. A modal
 * box runs an event loop of its own inside the code under test, so the timer keeps firing while
 * that code is blocked. Each poll leaves the box alone, or records it, lets the inspector see it
 * and then presses a button or closes it. Answers are used up in queue order, so they have to be
 * queued before the code that opens the boxes runs.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWidget>

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::answer(const QString &buttonText, std::function<void(QWidget *)> inspect)
{
    m_answers.append({buttonText, std::move(inspect)});
}

// Removes every ampersand, so "&Apply" compares equal to "Apply"; a literal "&&" vanishes as well.
static QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QStringList ModalAnswerer::labelTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

QStringList ModalAnswerer::buttonTexts(QWidget *root)
{
    QStringList texts;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root))
            texts << plain(button->text());
    }
    return texts;
}

bool ModalAnswerer::hasButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->isEnabled() && plain(button->text()) == text)
            return true;
    }
    return false;
}

bool ModalAnswerer::pressButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->isEnabled() && plain(button->text()) == text) {
            button->click();
            return true;
        }
    }
    return false;
}

void ModalAnswerer::poll()
{
    QWidget *box = QApplication::activeModalWidget();
    if (!box || m_answers.isEmpty())
        return;
    // An answered box can stay the active modal widget for several polls, and without this check
    // it would use up the next answer too. A QPointer turns null when its widget is destroyed, so
    // a new box at the same address is not taken for an old one.
    for (const QPointer<QWidget> &done : m_handled) {
        if (done == box)
            return;
    }
    // A window under test may itself be modal (a wizard shown with show()). While it is the
    // active modal widget and lacks the queued button, it is not the box being waited for:
    // leave it alone for a while, so the answer is kept for the box it opens next.
    const QString &wanted = m_answers.first().button;
    if (!wanted.isEmpty() && !hasButton(box, wanted)) {
        // The wait is timed per box: when another box becomes active, the clock starts again.
        if (box != m_waitingOn) {
            m_waitingOn = box;
            m_waitingSince.start();
            return;
        }
        if (m_waitingSince.elapsed() < kGraceMs)
            return;
    }
    m_waitingOn = nullptr;
    Answer next = m_answers.takeFirst();
    Box record;
    record.className = QString::fromLatin1(box->metaObject()->className());
    record.title = box->windowTitle();
    record.texts = labelTexts(box);
    record.buttons = buttonTexts(box);
    record.pressed = next.button;
    m_seen.append(record);
    // Marked as handled before the inspector and the click, since both may run an event loop in
    // which poll() is entered again.
    m_handled.append(box);
    if (next.inspect)
        next.inspect(box);
    if (next.button.isEmpty() || !pressButton(box, next.button)) {
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
        else
            box->close();
    }
}
