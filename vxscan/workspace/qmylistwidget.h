#ifndef QMYLISTWIDGET_H
#define QMYLISTWIDGET_H

#include <QList>
#include <QStringList>
#include <QListWidget>
#include <QPoint>

#include <functional>

class QDrag;

// The page list: thumbnails whose labels are the catalogue ids; reordering
// by drag and drop rewrites the catalogue in display order.
class QMyListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit QMyListWidget(QWidget *parent = nullptr);

    // Rewrites the catalogue in display order and renumbers the labels.
    bool successToChangeOrder();

    // Runs a drag to its end. The platform drag loop by default; tests
    // replace it, since that loop blocks without a real display.
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

signals:
    void myMouseReleaseEvent(const QPoint &pos);
    void setMyCurrentIndex(QListWidgetItem *item);
    void isbusiness(bool busy);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Catalogue work off the GUI thread, under the busy note when it takes
    // long.
    void runUnderNote(const std::function<void()> &work);
    // successToChangeOrder, telling a locked catalogue from other failures.
    bool rewriteOrder(bool *busy);
    // Puts the list back in the catalogue's order after a failed rewrite; a
    // catalogue still locked is taken to hold the order before.
    void restoreOrder(const QStringList &before, const QString &shownFile, bool busy);

    bool m_dragEnabled = false;
    QPoint m_dragPoint;
    QList<QListWidgetItem *> m_dragItems;
    QListWidgetItem *m_currentIndex = nullptr;
    QListWidgetItem *m_dragItem = nullptr;
    DragRunner m_dragRunner;
    // Set while this list's own drag runs: only that drag may drop here.
    bool m_dragging = false;
    // Set by a drop on this list during that drag.
    bool m_droppedHere = false;
};

#endif
