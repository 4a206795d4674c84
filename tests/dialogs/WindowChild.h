#ifndef WINDOWCHILD_H
#define WINDOWCHILD_H

#include <QObject>
#include <QString>
#include <QtGlobal>

// A window's part as a user finds it in it: the child of that type (and object name, when
// one is given). A missing part ends the test run with the name, rather than a null pointer.
template <typename T>
T *windowChild(const QObject *window, const QString &name = QString())
{
    static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value, "findChild tells this type from its base only with Q_OBJECT");
    T *child = window->findChild<T *>(name);
    if (!child)
        qFatal("%s has no %s named \"%s\"", window->metaObject()->className(), T::staticMetaObject.className(),
               qPrintable(name));
    return child;
}

#endif // WINDOWCHILD_H
