/*
 * A repeating 5 ms timer drives poll(), which keeps firing inside a box's own event loop, so code
 * blocked in exec can be released. poll() takes one queued answer per new box, records what the
 * box shows while it is still up, then clicks, rejects or closes it. With no answer queued, a box
 * is neither recorded nor touched.
 */
#include "BoxAnswerer.h"

#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

namespace {

bool clickButton(QWidget *box, const QString &text)
{
    for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
        QString shown = button->text();
        // A button labelled "&Yes" is matched by the answer "Yes".
        shown.remove(QLatin1Char('&'));
        if (button->isVisible() && button->isEnabled() && shown == text) {
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            return true;
        }
    }
    return false;
}

} // namespace

BoxAnswerer::BoxAnswerer(bool byMouse)
    : m_byMouse(byMouse)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
    m_timer.start();
}

BoxAnswerer::~BoxAnswerer() = default;

QString BoxAnswerer::titles() const
{
    QStringList all;
    for (const Box &box : m_seen)
        all << box.title + QStringLiteral(" [") + box.texts.join(QLatin1Char('|')) + QLatin1Char(']');
    return all.join(QStringLiteral("; "));
}

void BoxAnswerer::poll()
{
    QWidget *box = QApplication::activeModalWidget();
    if (!box || m_answers.isEmpty())
        return;
    const QByteArray cls = box->metaObject()->className();
    if (cls == "CApplyOpDlg" || cls == "CCustomSplashScreen")
        return;
    // A QPointer turns null when its widget is deleted, so a later box at the same address still
    // counts as new.
    for (const QPointer<QWidget> &done : m_handled) {
        if (done == box)
            return;
    }
    const QString button = m_answers.takeFirst();
    m_seen.append({QString::fromLatin1(cls), box->windowTitle(), ModalAnswerer::labelTexts(box),
                   ModalAnswerer::buttonTexts(box)});
    // Marked before acting, because a click can open a nested event loop in which poll() runs
    // again.
    m_handled.append(box);
    if (button == QLatin1String(kTitleBarClose)) {
        box->close();
        return;
    }
    const bool pressed = !button.isEmpty()
                         && (m_byMouse ? clickButton(box, button) : ModalAnswerer::pressButton(box, button));
    if (!pressed) {
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
        else
            box->close();
    }
}
