#include "qmylistwidget.h"

#include "busywork.h"
#include "pagecatalogue.h"
#include "pagelabel.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QIcon>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace {

// A press must travel further than this before it becomes a drag.
constexpr int kDragDistance = 50;

} // namespace

QMyListWidget::QMyListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setAcceptDrops(true);
}

void QMyListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragPoint = event->position().toPoint();
        m_dragItem = itemAt(m_dragPoint);
        if (m_dragItem) {
            m_dragItems = selectedItems();
            if (m_dragItems.size() <= 1) {
                m_dragItems = {m_dragItem};
                m_dragEnabled = true;
            } else {
                m_dragEnabled = m_dragItems.contains(m_dragItem);
                std::sort(m_dragItems.begin(), m_dragItems.end(),
                          [](QListWidgetItem *a, QListWidgetItem *b) { return PageLabel::number(a) < PageLabel::number(b); });
            }
        } else {
            m_dragItems.clear();
        }
    }
    QListWidget::mousePressEvent(event);
}

void QMyListWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragItems.isEmpty() || !m_dragEnabled) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_dragPoint).manhattanLength() <= kDragDistance)
        return;

    m_currentIndex = nullptr;
    // The order the catalogue holds until the rewrite succeeds.
    QStringList before;
    for (int r = 0; r < count(); ++r)
        before << item(r)->toolTip();
    const QString pressedFile = m_dragItem ? m_dragItem->toolTip() : QString();

    auto *drag = new QDrag(this);
    drag->setMimeData(new QMimeData);
    m_dragging = true;
    m_droppedHere = false;
    if (m_dragRunner)
        m_dragRunner(drag);
    else
        drag->exec(Qt::MoveAction);
    m_dragging = false;
    drag->deleteLater();
    // Only a drop on this list placed copies of the pages; another program
    // that took the drag as a move has moved nothing out of the catalogue.
    const bool reordered = m_droppedHere;
    m_droppedHere = false;
    if (reordered) {
        for (QListWidgetItem *item : std::as_const(m_dragItems))
            delete takeItem(row(item));
    }
    m_dragItems.clear();
    m_dragItem = nullptr;
    m_dragEnabled = false;
    bool busy = false;
    // Unmoved, the list still matches the catalogue when the rewrite fails.
    if (rewriteOrder(&busy) || !reordered) {
        emit setMyCurrentIndex(m_currentIndex);
        emit isbusiness(false);
        return;
    }
    // A list in another order than the catalogue would show and save the
    // wrong pages.
    restoreOrder(before, pressedFile, busy);
    emit isbusiness(false);
    QMessageBox::warning(nullptr, tr("提示"), tr("调整顺序失败，请稍后重试"));
}

void QMyListWidget::restoreOrder(const QStringList &before, const QString &shownFile, bool busy)
{
    QList<CatalogueRow> rows;
    bool read = false;
    // Still locked, it would only keep the user waiting again.
    if (!busy)
        runUnderNote([&] {
            PageCatalogue catalogue;
            read = catalogue.open() && catalogue.allRows(&rows);
        });
    if (!read) {
        // Unreadable now; the failed rewrite left it in the order before.
        rows.clear();
        for (int i = 0; i < before.size(); ++i) {
            CatalogueRow row;
            row.id = i + 1;
            row.filename = before.at(i);
            rows.append(row);
        }
    }

    QHash<QString, QIcon> icons;
    for (int r = 0; r < count(); ++r)
        icons.insert(item(r)->toolTip(), item(r)->icon());
    clear();
    QListWidgetItem *shown = nullptr;
    for (const CatalogueRow &row : std::as_const(rows)) {
        const QIcon kept = icons.value(row.filename);
        QListWidgetItem *page = PageLabel::makeItem(row.id, row.filename,
                                                    kept.isNull() ? PageLabel::thumbnail(row.filename) : kept,
                                                    iconSize().width());
        addItem(page);
        if (row.filename == shownFile)
            shown = page;
    }
    emit setMyCurrentIndex(shown);
}

void QMyListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A press ends here: its items may be deleted before the next press.
    m_dragItems.clear();
    m_dragItem = nullptr;
    m_dragEnabled = false;
    const QPoint pos = event->position().toPoint();
    if (itemAt(pos) || event->button() == Qt::LeftButton)
        QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit myMouseReleaseEvent(pos);
}

// Only a reorder of this list's own pages may drop here; anything dragged in
// from another program is refused.
void QMyListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QMyListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QMyListWidget::dropEvent(QDropEvent *event)
{
    if (!m_dragging || m_dragItems.isEmpty() || !m_dragEnabled) {
        event->ignore();
        return;
    }
    emit isbusiness(true);
    QListWidgetItem *target = itemAt(event->position().toPoint());
    const int targetRow = target ? row(target) : -1;
    for (int i = 0; i < m_dragItems.size(); ++i) {
        QListWidgetItem *source = m_dragItems.at(i);
        auto *copy = new QListWidgetItem(*source);
        if (source == m_dragItem)
            m_currentIndex = copy;
        if (targetRow >= 0)
            insertItem(targetRow + i, copy);
        else
            addItem(copy);
    }
    m_dragEnabled = false;
    m_droppedHere = true;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

bool QMyListWidget::successToChangeOrder()
{
    return rewriteOrder(nullptr);
}

bool QMyListWidget::rewriteOrder(bool *busy)
{
    QList<int> ids;
    for (int r = 0; r < count(); ++r)
        ids.append(PageLabel::number(item(r)));
    bool done = false;
    bool locked = false;
    runUnderNote([&] {
        PageCatalogue catalogue;
        QList<CatalogueRow> rows;
        if (catalogue.open() && catalogue.allRows(&rows)) {
            QList<CatalogueRow> ordered;
            for (int id : std::as_const(ids)) {
                const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                                [id](const CatalogueRow &c) { return c.id == id; });
                if (found == rows.cend())
                    return;
                ordered.append(*found);
            }
            // One transaction: a failure leaves the old order intact.
            done = catalogue.rebuild(ordered);
        }
        locked = !done && catalogue.busy();
    });
    if (busy)
        *busy = locked;
    if (done)
        PageLabel::relabel(this);
    return done;
}

void QMyListWidget::runUnderNote(const std::function<void()> &work)
{
    // A locked catalogue may keep the work waiting; the window paints
    // meanwhile under the busy note, which the drag's end takes down.
    runOffGui(
        [this](bool show) {
            if (show)
                emit isbusiness(true);
        },
        work);
}
