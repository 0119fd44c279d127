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

    /// First and last day of the months in view.
    QDate firstVisibleDay() const;
    QDate lastVisibleDay() const;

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
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
