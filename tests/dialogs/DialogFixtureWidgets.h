#ifndef DIALOGFIXTUREWIDGETS_H
#define DIALOGFIXTUREWIDGETS_H

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <cstddef>
#include <cstring>

// Small readers and movers of dialog widgets that the dialog tests share.

inline QStringList comboItems(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

inline QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The engine's mask of free letters, from the letters themselves ("EFG").
inline quint32 letterMask(const QString &free)
{
    quint32 mask = 0;
    for (const QChar c : free)
        mask |= 1u << (c.toLatin1() - 'A');
    return mask;
}

// UTF-16 text of a request's label field, up to its zero. The field may lie unaligned in a
// packed request: its units are copied out one at a time.
inline QString requestLabel(const void *field, int capacity)
{
    QString text;
    const auto *bytes = static_cast<const unsigned char *>(field);
    for (int i = 0; i < capacity; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes + i * sizeof unit, sizeof unit);
        if (!unit)
            break;
        text += QChar(unit);
    }
    return text;
}

template <size_t N>
QString requestLabel(const char16_t (&field)[N])
{
    return requestLabel(field, int(N));
}

// True when the box shows a picture (the failure box has none for an invalid argument).
inline bool boxHasPicture(QWidget *box)
{
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (label->isVisibleTo(box) && !label->pixmap(Qt::ReturnByValue).isNull())
            return true;
    }
    return false;
}

// The visible wrapped labels that are given less height than their text needs.
inline QStringList cutTexts(QWidget *root)
{
    QStringList cut;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            cut << label->text();
    }
    return cut;
}

// Makes w the active window and gives the focus to target, as a user's click would.
inline bool focusInWindow(QWidget *w, QWidget *target)
{
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        return false;
    target->setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([&] { return target->hasFocus(); });
}

#endif // DIALOGFIXTUREWIDGETS_H
