#ifndef PICTUREBOX_H
#define PICTUREBOX_H

#include <QBrush>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

class QPainter;

// The page view's active tool. A tool serves for one mouse gesture.
enum IMAGE_OPTION { NONEOPT = 0, RIPEWHITE = 1, REMOVEBL = 2, IMAGEMAGICK = 3, IMAGECUT = 4, SPLITIMAGE = 5 };

// The page view: paints the current page fitted or at a fixed scale, draws
// the tool overlays and reports picks in the pixels of the image it shows.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    // The tests' one way to inside state; they define it.
    struct TestAccess;

    enum PB_MODE { AUTO_ZOOM = 0, AUTO_SIZE = 1, FIX_SIZE_CENTRED = 2, FIXED_SIZE = 3 };

    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    // A page made ready for the view off the GUI thread: the picture and the
    // copy that is painted, reduced to the scale it is shown at.
    struct Frame
    {
        QImage image;
        QImage display;
        double scale = 0.0;
    };
    using FrameMaker = std::function<Frame(const QImage &)>;
    enum FrameOutcome { FrameReady, FrameUnreadable, FrameNoMemory };
    // Frames for the view as it is now; the maker is safe on any thread.
    FrameMaker frameMaker() const;
    // Any thread: the file (or picture) made into a frame. FrameNoMemory
    // when the picture or its display copy could not be held.
    static FrameOutcome frameFromFile(const QString &file, const FrameMaker &make, Frame *frame);
    static FrameOutcome frameFromImage(const QImage &image, const FrameMaker &make, Frame *frame);
    // Shows a frame from frameMaker; the previous picture is freed off the
    // GUI thread.
    void showFrame(Frame frame);
    // The picture shown, null for none.
    QImage image() const { return m_image; }

    // Runs the view's frame making and returns when it is done; the main
    // window's runs it off the GUI thread under its busy note.
    using WorkRunner = std::function<void(const std::function<void()> &)>;
    void setWorkRunner(WorkRunner runner);

    // False for a null image or one that cannot be held; the frame is made
    // through the work runner.
    bool setImage(const QImage &image);
    void setSplitImage(int index);
    void setRipewhiteEnable(IMAGE_OPTION option);
    void clearpaint();
    void setRotate(int rotate);
    int getRotate() const;
    void setMaxwindows(bool b);

signals:
    void selected(QRect rect, int option);
    void mimagemagick(int angle);
    void selected_split_point(QPoint point, int direction);
    // A display copy for a new scale (zoom, window size) was made and is
    // painted from now on.
    void displayUpdated();

public slots:
    void setMode(int mode);
    void setautosize();
    void setScale(int scale);
    void zoomout();
    void zoomin();
    void setBackground(QBrush brush);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSize parentSize() const;
    QSize scaledPixmapSize() const;
    // Has the display copy for m_scale made on a worker thread; the view
    // paints the copy it has until then.
    void requestDisplay();
    void zoomStep(double newScale);
    QPoint scaledPos(const QPointF &pos) const;
    void drawOverlay(QPainter &painter, const QPointF &offset);

    bool m_pressedFlag = false;
    bool m_Maxwindows = false;
    IMAGE_OPTION m_imageOptions = NONEOPT;
    int m_rotate = 0;
    int m_angle = 0;
    int mMin_x = 0;
    int mMin_y = 0;
    int mMax_x = 0;
    int mMax_y = 0;
    int m_split_image = 0;
    double m_scale = 0.0;
    PB_MODE m_mode = AUTO_ZOOM;
    QBrush m_brush;
    // What is painted: the page reduced to m_displayScale, or the page itself
    // from scale 1 up; drawn over the page's rectangle.
    QImage m_display;
    double m_displayScale = 0.0;
    QImage m_image;
    // Counts the pictures and scales asked for: a display copy made for an
    // older one is dropped.
    quint64 m_displayTicket = 0;
    bool m_displayWanted = false;
    WorkRunner m_runner;
    QPoint currPos;
    QPoint spliPoint;
    QPoint startPos;
    QPoint endPos;
    QRect m_allarea;
};

#endif
