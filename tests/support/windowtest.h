#ifndef WINDOWTEST_H
#define WINDOWTEST_H

#include "modalanswerer.h"
#include "tessaromainwindow.h"

#include <QFileInfo>
#include <QListWidget>
#include <QStringList>

// What the window tests share: a main window as a user sees it, and the
// page list read back as text.
namespace WindowTest {

inline TessaroMainwindow *showWindow()
{
    auto *window = new TessaroMainwindow;
    window->resize(900, 700);
    window->show();
    return window;
}

// Closes the window, answering its closing question; the window lives on,
// as in the program.
inline void closeWindow(TessaroMainwindow *window, const QListWidget *list)
{
    ModalAnswerer answerer;
    answerer.press(list->count() > 0 ? "不删除" : "Yes");
    window->close();
}

inline QStringList labels(const QListWidget *list)
{
    QStringList texts;
    for (int r = 0; r < list->count(); ++r)
        texts << list->item(r)->text();
    return texts;
}

// The file names behind the thumbnails, in list order.
inline QStringList tipNames(const QListWidget *list)
{
    QStringList names;
    for (int r = 0; r < list->count(); ++r)
        names << QFileInfo(list->item(r)->toolTip()).fileName();
    return names;
}

} // namespace WindowTest

#endif
