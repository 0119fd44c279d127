#pragma once

#include <QDate>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

/// A month calendar for choosing a day or a range of consecutive days, linked to a calendar view: the days the
/// view shows are marked, and days with items are drawn bold. Shows as many months as fit its height (at least
/// one), with buttons to page months; mouse drag or Shift+click selects a range, the arrow keys move the
/// selection (Shift widens it), Page Up/Down page months.
class DateNavigator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateNavigator)

public:
    explicit DateNavigator(QWidget* parent = nullptr);
    ~DateNavigator() override;

    void setFirstDayOfWeek(Qt::DayOfWeek day);
    Qt::DayOfWeek firstDayOfWeek() const;
    /// The current day, framed in the grid.
    void setToday(QDate today);

    /// Selects the days first..last (one day when equal, swapped when reversed) and brings the first into view.
    /// Emits no signal: only the user's choices are announced.
    void setSelection(QDate first, QDate last);
    QDate selectionFirst() const;
    QDate selectionLast() const;

    /// The days the linked calendar shows, marked in the grid; an invalid range marks none.
    void setMarkedDays(QDate first, QDate last);
    /// Tells which days of a range have items (drawn bold); asked again whenever other months come into view or
    /// refreshBoldDays() is called.
    void setBoldDaysProvider(std::function<QSet<QDate>(QDate first, QDate last)> provider);
    void refreshBoldDays();

    /// First and last day in view: the grid of the months shown, grey days of the neighbouring months included.
    QDate firstVisibleDay() const;
    QDate lastVisibleDay() const;

    /// The months in view: the first of the top month, and how many are stacked.
    QDate firstVisibleMonth() const;
    int visibleMonthCount() const;
    /// Shows the month of the day at the top (the number of months shown stays as the height allows).
    void setFirstVisibleMonth(QDate day);
    /// The day the keyboard moves (the moving end of the selection), framed while the navigator has focus.
    QDate focusDay() const;
    /// The days of the visible range that have items, asked from the provider when not cached.
    QSet<QDate> boldDays() const;

    /// Where a day is drawn, in widget coordinates; empty when it is not in view.
    QRect dayRect(QDate day) const;
    /// The day drawn at a point; invalid when none.
    QDate dayAt(const QPoint& pos) const;

    /// One month wide and high.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The user clicked a day (also at the start of a drag).
    void clicked(QDate day);
    /// The user chose the days first..last (mouse or keyboard).
    void selectionChanged(QDate first, QDate last);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void retranslate();

    struct Private;
    std::unique_ptr<Private> d;
};
