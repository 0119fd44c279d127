#pragma once

#include <QDate>
#include <QWidget>

struct AppContext;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeView;
class TaskPaneModel;

/// The pane beside the calendar: the open tasks of the days the calendar shows, narrowed by a filter, to be
/// dragged onto the calendar (or set aside at the calendar's selected time with Enter) for time blocking.
class CalendarTaskPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarTaskPane)

public:
    explicit CalendarTaskPane(AppContext& context, QWidget* parent = nullptr);
    ~CalendarTaskPane() override;

    void ApplyLanguage();
    /// The days the calendar shows; the list follows them.
    void setPeriod(const QDate& first, const QDate& last);
    /// Reads the list again (a task was saved, another program wrote).
    void refresh();
    /// Reads the list again when rows may have changed since it was read.
    void refreshIfChanged();

    TaskPaneModel* model() const { return m_model; }
    QTreeView* list() const { return m_list; }

Q_SIGNALS:
    /// Time is to be set aside for these tasks at the calendar's selected time.
    void blockRequested(const QList<qint64>& taskIds);
    /// The task editor is wanted on a task.
    void openTaskRequested(qint64 taskId);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<qint64> chosenTasks() const;
    void CalTaskPaneFilterTextChanged();
    void CalTaskPaneListActivated();
    QString text(const char* key) const;

    AppContext& m_context;
    TaskPaneModel* m_model;
    QLabel* m_title;
    QLineEdit* m_filter;
    QTreeView* m_list;
    QLabel* m_empty;
    QMenu* m_menu;
    QAction* m_block;
    QAction* m_open;
    QDate m_first;
    QDate m_last;
    qint64 m_readStamp = -2;
};
