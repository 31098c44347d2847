#ifndef FORMCHILD_H
#define FORMCHILD_H

#include <QObject>
#include <QtGlobal>

// The named widget of a form; a missing one ends the test at once, since
// every later step would dereference it.
template<typename T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

#endif
