#pragma once

#include "core/tasks/Task.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

class LanguageStrings;
class QListWidget;
class TDM;

/// The plans a task serves, in the task editor: the plans whose periods hold the task's dates, newest first,
/// each with a check box, and the plans the task already serves even when they no longer hold its dates.
class TaskPlansBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskPlansBox)

public:
    TaskPlansBox(TDM& dm, const LanguageStrings& language, QWidget* parent = nullptr);
    ~TaskPlansBox() override;

    /// Takes the plans a saved task serves as the ones checked.
    void loadTask(qint64 taskId);
    /// Checks these plans too (a new task made from a plan).
    void check(const QList<qint64>& planIds);
    /// Lists the plans whose periods hold the span from start to end, keeping the checks.
    void setDates(const QDate& start, const QDate& end);
    /// PlanIDs of the plans checked.
    QList<qint64> checked() const;
    bool anyChecked() const { return !m_checked.isEmpty(); }
    /// The links a save of the task makes and removes: the plans checked and unchecked since loading.
    TaskPlanChanges changes() const;
    /// The save's transaction committed: the checks are now the task's links.
    void markSaved();
    /// Plans checked or unchecked since loading or the last save.
    QList<qint64> changedPlans() const;
    QListWidget* list() const { return m_list; }

Q_SIGNALS:
    /// The user checked or unchecked a plan.
    void plansChanged();

private:
    void fill();

    TDM& m_dm;
    QListWidget* m_list;
    QSet<qint64> m_checked;
    QSet<qint64> m_saved; // the links the task had when loaded or last saved
    QDate m_start;
    QDate m_end;
    bool m_filling = false;
};
