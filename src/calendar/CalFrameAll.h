#pragma once

#include <QDateTime>
#include <QTime>
#include <QWidget>

#include <memory>

struct AppContext;
class CalendarStore;
class CalendarTaskPane;
class SchedulerView;
class TimeBlocking;

namespace Ui {
class TFrameCalAll;
}

/// The calendar of the Calendar page: the scheduler control over the calendar store. Changes made in the control
/// (move, resize, subject, show time as, label, delete) are written to the store at once; requests for the item
/// editor are passed on.
class TFrameCalAll final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameCalAll)

public:
    TFrameCalAll(AppContext& context, CalendarStore& store, QWidget* parent = nullptr);
    ~TFrameCalAll() override;

    /// Work hours and work days from the settings snapshot; a time that is not a time of day keeps 8:00 or 18:00.
    void ApplyWorkTime();
    /// Asks for a new single, timed item in the time selected in the control; nothing when the store is not open.
    void newItemInSelection();

    SchedulerView* scheduler() const;
    CalendarStore& store() const { return m_store; }
    /// Tasks dropped on the calendar and the items set aside for them.
    TimeBlocking& timeBlocking() const { return *m_blocking; }
    /// The open tasks of the shown days beside the calendar.
    CalendarTaskPane* taskPane() const { return m_taskPane; }
    void setTaskPaneShown(bool shown);

    /// A time of day in the settings' "H:mm" form; invalid for anything else.
    static QTime parseWorkTime(const QString& text);

Q_SIGNALS:
    /// The item editor is wanted on a new item in [start, end).
    void newItemRequested(const QDateTime& start, const QDateTime& end, bool allDay, bool recurring);
    /// The item editor is wanted on a shown item, or (series) on the series it belongs to.
    void openItemRequested(const QString& shownId, bool series);
    /// The task editor is wanted on a task of the task pane.
    void openTaskRequested(qint64 taskId);

private:
    /// Writes a change of a shown item; the control shows the stored state afterwards, also when the write failed.
    template <typename Change> void updateItem(const QString& shownId, Change change);
    void cxScheduler1ItemMoved(const QString& id, const QDateTime& start, const QDateTime& end);
    void cxScheduler1SubjectEdited(const QString& id, const QString& subject);
    void cxScheduler1ShowTimeAs(const QString& id, int state);
    void cxScheduler1Label(const QString& id, quint32 colorValue);
    void cxScheduler1Delete(const QString& id);
    void cxScheduler1New(const QDateTime& start, const QDateTime& end, bool allDay, bool recurring);

    AppContext& m_context;
    CalendarStore& m_store;
    std::unique_ptr<Ui::TFrameCalAll> m_ui;
    TimeBlocking* m_blocking;
    CalendarTaskPane* m_taskPane;
};
