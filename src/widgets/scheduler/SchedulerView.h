#pragma once

#include "core/calendar/SchedulerItem.h"
#include "widgets/scheduler/SchedulerLayout.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QMimeData;
class QScrollBar;
class QTimer;

/// A calendar control: day, work-week, week, month, time-grid and year views of the items of a SchedulerSource.
/// The day and week views have a time grid (work hours shaded, all-day band, current-time line); the time-grid
/// view lays the work days side by side with the hours across and the items as bars; the year view has a row of
/// day cells per month. All have a selection, moving items by mouse, keyboard navigation between items and
/// context menus. It changes no item itself: every change the
/// user makes is announced by a signal, and the owner writes it and calls refresh().
class SchedulerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SchedulerView)

public:
    explicit SchedulerView(QWidget* parent = nullptr);
    ~SchedulerView() override;

    /// The items shown; not owned. Reads the items of the shown days at once.
    void setSource(SchedulerSource* source);
    /// The current moment, for "today" and the current-time line.
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const { return m_clock(); }

    /// Work hours, shaded in the time grid; an invalid time keeps 8:00 to 18:00.
    void setWorkTime(QTime start, QTime end);
    QTime workStart() const { return m_workStart; }
    QTime workEnd() const { return m_workEnd; }
    /// Work days as Qt::DayOfWeek numbers (1 Monday .. 7 Sunday); they decide the work-week view.
    void setWorkDays(const QSet<int>& days);
    QSet<int> workDays() const { return m_workDays; }
    void setFirstDayOfWeek(Qt::DayOfWeek day);
    Qt::DayOfWeek firstDayOfWeek() const { return m_firstDayOfWeek; }
    /// Minutes per row of the time grid; moves, resizes and selections snap to it.
    void setTimeScale(int minutes);
    int timeScale() const { return m_scale; }

    /// Shows the view of the kind for a day (its week, its month ...); emits shownDaysChanged.
    void showView(SchedulerViewKind kind, QDate day);
    /// Shows consecutive days: up to fourteen in the time grid, more as whole weeks in the month layout.
    void showDayRange(QDate first, QDate last);
    /// Brings a date into view: nothing when it is shown, otherwise the shown days move so that the view of the
    /// same kind holds it.
    void goToDate(QDate date);
    /// Selects a shown day: the whole day where days are chosen, the same time of day elsewhere.
    void selectDay(QDate date);
    SchedulerViewKind viewKind() const { return m_kind; }
    QList<QDate> shownDays() const { return m_days; }
    /// Whether the view has the vertical time grid of the day and week views.
    bool isTimeGrid() const { return layoutKind() == Layout::Columns; }

    /// Reads the items of the shown days from the source again.
    void refresh();
    /// The items of the shown days, in order of start.
    const QList<SchedulerItem>& shownItems() const { return m_items; }

    /// The selected time range; all-day selections cover whole days.
    QDateTime selectionStart() const { return m_selStart; }
    QDateTime selectionEnd() const { return m_selEnd; }
    bool isSelectionAllDay() const { return m_selAllDay; }
    void setSelection(const QDateTime& start, const QDateTime& end, bool allDay = false);

    /// The item that keyboard commands act on; empty when none.
    QString currentItemId() const;
    void setCurrentItem(const QString& id);

    /// Where an item is drawn (its first piece), in widget coordinates; empty when it is not visible.
    QRect itemRect(const QString& id) const;
    /// The cell holding a moment: a time-scale step of the day and week views' grid or of the time-grid view,
    /// or the day cell of the month and year views.
    QRect cellRect(const QDateTime& moment) const;
    /// The hours the time-grid view shows of each day: the work hours, widened to whole hours that hold items.
    int timelineFirstHour() const { return m_hourFrom; }
    int timelineLastHour() const { return m_hourTo; }
    /// Scrolls the time grid so that the time is at its top.
    void scrollToTime(QTime time);
    /// How far the time-grid view is stretched across: 1 fits the shown days into the width; wider views scroll.
    double timelineZoom() const { return m_timelineZoom; }
    void setTimelineZoom(double zoom);

    /// Where the item being dragged or resized would be drawn now, one rectangle per piece; empty when no item is
    /// being dragged.
    QList<QRect> dragPreviewRects() const;
    /// The month view's "..." marker of a day whose items do not all fit in its cell; empty when all are shown.
    QRect moreItemsRect(QDate day) const;

    /// The context menu for a point: the item menu over an item, the time menu elsewhere.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);
    /// Starts editing the subject of the current item in place.
    void editSubject();
    /// The in-place subject editor while it is open.
    QLineEdit* subjectEditor() const { return m_editor; }

    /// Text of an item's time as the control shows it (for tooltips and assistive technology).
    static QString timeText(const SchedulerItem& item);

    /// Drag data of these types may be dropped on the shown days; an empty list (the start) takes no drops.
    void setDropMimeTypes(const QStringList& types);
    /// Takes drag data as if dropped on the selected time: the keyboard's way to drop.
    void dropOnSelection(const QMimeData* data);

Q_SIGNALS:
    void itemMoved(const QString& id, const QDateTime& start, const QDateTime& end);
    void itemResized(const QString& id, const QDateTime& start, const QDateTime& end);
    void subjectEdited(const QString& id, const QString& subject);
    void deleteRequested(const QString& id);
    /// Open the item, or (series) the series it belongs to.
    void openRequested(const QString& id, bool series);
    void newRequested(const QDateTime& start, const QDateTime& end, bool allDay, bool recurring);
    void showTimeAsRequested(const QString& id, int state);
    void labelRequested(const QString& id, quint32 colorValue);
    void selectionChanged(const QDateTime& start, const QDateTime& end, bool allDay);
    void currentItemChanged(const QString& id);
    void shownDaysChanged(QDate first, QDate last);
    /// Data of an accepted type was dropped: at a moment of the time grid (snapped to the time scale), on a
    /// day of the all-day band (allDay, the day's midnight), or on a day cell of the month and year views (the
    /// start of the work hours that day).
    void mimeDropped(const QMimeData* data, const QDateTime& at, bool allDay);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void retranslate();

    /// How a view arranges its days.
    enum class Layout
    {
        Columns,
        Month,
        Timeline,
        Year
    };
    Layout layoutKind() const;
    /// Month and year views select whole days.
    bool selectsDays() const { return layoutKind() == Layout::Month || layoutKind() == Layout::Year; }

    /// One drawn piece of an item.
    struct ItemBox
    {
        int item = -1;
        QRect rect;
        bool inGrid = false;
        bool startsHere = true;
        bool endsHere = true;
    };
    enum class DragMode
    {
        None,
        Select,
        Move,
        ResizeStart,
        ResizeEnd
    };
    /// Empty strip at the right of a day column, where a click selects time beside the items.
    static constexpr int ItemGap = 6;
    /// An item's drawn extent in wall-clock seconds (Julian day * 86400 + seconds of the day): layout compares
    /// times very often, and converting local date-times through the time zone each time is slow.
    struct ItemTimes
    {
        qint64 start = 0;
        qint64 end = 0;
        QDate first;
        QDate last;
        bool band = false;
    };
    /// Where a point falls: a moment in the grid, or a day in the all-day band or month view.
    struct HitTime
    {
        bool valid = false;
        bool allDay = false;
        QDateTime moment;
    };

    void setDays(SchedulerViewKind kind, const QList<QDate>& days);
    void relayout();
    void layoutGridItems();
    void layoutTimeline(int headerHeight, int rowHeight);
    void layoutYear(int headerHeight, int rowHeight);
    int timelineX(qint64 wallSecond) const;
    QRect timelineDay(int dayIndex) const;
    QRect yearCell(int month, int day) const;
    QRect visibleRect(const ItemBox& box) const;
    void layoutBandItems(const QList<int>& items, const QRect& area, int rowHeight, int cellsPerRow);
    int slotCount() const;
    int slotHeight() const;
    int bandRows() const;
    QRect dayColumn(int dayIndex) const;
    QRect monthCell(int dayIndex) const;
    int gridTop() const { return m_gridArea.top() - m_scroll; }
    int yForTime(QDate day, const QDateTime& moment) const;
    HitTime hitTime(const QPoint& pos) const;
    int boxAt(const QPoint& pos) const;
    ItemTimes timesOf(const SchedulerItem& item) const;
    bool isBandItem(int index) const { return m_times.at(index).band; }
    int indexOfItem(const QString& id) const;

    void paintGrid(QPainter& p);
    void paintMonth(QPainter& p);
    void paintTimeline(QPainter& p);
    void paintYear(QPainter& p);
    /// Draws an item's piece; `shown` stands in for the item's own times (the preview of a drag).
    void paintItem(QPainter& p, const ItemBox& box, const QRect& rect, const SchedulerItem* shown = nullptr) const;
    bool isDragShown() const;
    bool isDraggedBox(const ItemBox& box) const { return isDragShown() && box.item == m_dragItem; }
    QList<ItemBox> previewBoxes() const;
    QList<ItemBox> timelinePreview(const ItemTimes& times, const ItemBox* original) const;
    QList<ItemBox> yearPreview(const ItemTimes& times, const ItemBox* original) const;
    void paintPreview(QPainter& p, bool inGrid) const;
    int hiddenItemCount(int dayIndex) const;
    QRect moreItemsMarker(int dayIndex) const;
    DragMode gripAt(const ItemBox& box, const QPoint& pos) const;
    void scrollTimeline(int pixels);
    void zoomTimeline(double zoom, int anchorX);
    void paintHeader(QPainter& p);

    void applySelection(const QDateTime& start, const QDateTime& end, bool allDay);
    void moveSelection(int key, bool extend);
    void stepCurrentItem(bool forward);
    void dragPreview(const QPoint& pos, QDateTime& start, QDateTime& end) const;
    void finishSubjectEdit(bool commit);
    void chooseGoToDate();
    void turnPage(int sign);
    void notifyAccessibility();

    SchedulerSource* m_source = nullptr;
    std::function<QDateTime()> m_clock;
    QTime m_workStart{8, 0};
    QTime m_workEnd{18, 0};
    QSet<int> m_workDays{1, 2, 3, 4, 5};
    Qt::DayOfWeek m_firstDayOfWeek = Qt::Monday;
    int m_scale = 30;

    SchedulerViewKind m_kind = SchedulerViewKind::Day;
    QList<QDate> m_days;
    QList<SchedulerItem> m_items;
    QList<ItemTimes> m_times;
    QList<ItemBox> m_boxes;
    int m_current = -1;

    QDateTime m_selStart;
    QDateTime m_selEnd;
    bool m_selAllDay = false;
    QDateTime m_selAnchor;

    QRect m_headerArea;
    QRect m_bandArea;
    QRect m_gridArea;
    int m_rulerWidth = 0;
    int m_bandRowCount = 0;
    int m_hourFrom = 8;
    int m_hourTo = 18;
    int m_yearNameWidth = 0;
    int m_scroll = 0;
    int m_gridScroll = 0;
    QScrollBar* m_scrollBar;
    double m_timelineZoom = 1.0;
    int m_hScroll = 0;
    QScrollBar* m_hScrollBar;
    QTimer* m_minuteTimer;
    QLineEdit* m_editor = nullptr;
    QString m_ownName;

    DragMode m_drag = DragMode::None;
    int m_dragItem = -1;
    QPoint m_pressPos;
    HitTime m_pressTime;
    QDateTime m_dragStart;
    QDateTime m_dragEnd;
    bool m_dragMoved = false;
    QStringList m_dropTypes;
};
