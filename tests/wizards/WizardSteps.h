#ifndef WIZARDSTEPS_H
#define WIZARDSTEPS_H

// Small steps the wizard tests take as a user would, and what they look for on a page.

#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CWizardFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QWizard>

// The block a bar shows for a record, found by the record (the bar drops small free regions,
// so a block's place can differ from its record's).
inline CDiskWidget *blockOf(CDiskBar *bar, int record)
{
    for (CDiskWidget *w : qAsConst(bar->m_widgets)) {
        if (w->recordIndex() == record)
            return w;
    }
    return nullptr;
}

// The record of records that starts at sector start and is (free) or is not unallocated; -1
// when there is none.
inline int recordStartingAt(const QVector<PartitionInfo> &records, quint64 start, bool free)
{
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).StartingOffset == start && (records.at(i).PartitionType == PSI_Unallocated) == free)
            return i;
    }
    return -1;
}

// A window's child by its object name, as the user finds it on screen; a missing one fails the
// test that asked for it.
template <typename T>
T *named(const QObject *window, const char *name)
{
    T *child = window->findChild<T *>(QLatin1String(name));
    QTest::qVerify(child != nullptr, name, "no such child", __FILE__, __LINE__);
    return child;
}

// Presses Next when the user could; false when it is disabled or hidden.
inline bool nextPage(QWizard &wizard)
{
    QAbstractButton *next = wizard.button(QWizard::NextButton);
    if (!next->isEnabled() || !next->isVisible())
        return false;
    next->click();
    return true;
}

// Clicks the block of a record on the selection page, as the user would.
inline bool pick(CWizardFrame &wizard, int disk, int record)
{
    CDiskWidget *w = blockOf(wizard.diskBars().value(disk), record);
    if (!w)
        return false;
    wizard.diskBars().at(disk)->WidgetFocused(w->getIndex());
    return true;
}

// Shows the wizard, steps past its start page and picks the record; false where a user could not.
inline bool showAndPick(CWizardFrame &wizard, int disk, int record)
{
    wizard.setModal(false);
    wizard.show();
    return nextPage(wizard) && pick(wizard, disk, record);
}

// As showAndPick, then on to the page after the choice.
inline bool pickAndGoOn(CWizardFrame &wizard, int disk, int record)
{
    return showAndPick(wizard, disk, record) && nextPage(wizard);
}

// Selects what the focused field shows and types text over it, key by key.
inline void typeOver(const QString &text)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// Clicks into a spin box's text as the user does; false when the box does not take the focus.
inline bool clickInto(QAbstractSpinBox *box)
{
    QLineEdit *edit = box->findChild<QLineEdit *>();
    if (!edit)
        return false;
    QTest::mouseClick(edit, Qt::LeftButton);
    return QTest::qWaitFor([box] { return box->hasFocus(); });
}

// Visible labels and entries squeezed below the height of one line of their text.
inline QStringList squeezed(QWidget *page)
{
    QStringList found;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                                 || qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)))
            continue;
        // A bar places its caption itself; a spin box's editor is the spin box's business.
        if (qobject_cast<CDiskBarLabel *>(w) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            continue;
        if (w->height() < w->fontMetrics().height())
            found << w->metaObject()->className() + QStringLiteral(" ") + w->property("text").toString();
    }
    return found;
}

#endif // WIZARDSTEPS_H
