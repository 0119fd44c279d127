#pragma once

#include <QDate>
#include <QString>
#include <array>

/// The thirteen selection flags of the task list, one per filter key of the task filter list.
struct TaskFilterFlags
{
    /// Filter keys in flag order: five dates, five states, three priorities.
    static constexpr std::array<const char*, 13> Keys{
        "TaskToday",    "TaskWeek",    "TaskMonth", "TaskYear", "TaskAlldate", "TaskNotbegin", "TaskWorking",
        "TaskComplete", "TaskWaiting", "TaskDelay", "TaskLow",  "TaskNormal",  "TaskHigh"};

    std::array<bool, 13> set{};

    void clear() { set.fill(false); }
    /// Sets the flag of a filter key; false for a key that is not one of the thirteen (group heads).
    bool setKey(const QString& key);
    bool isSet(const char* key) const;
};

/// The statement of the task list for the flags and the task date: a date clause (the widest checked range
/// wins), then the checked states and the checked priorities. Only program-made values enter the text.
QString BuildTaskQueryText(const TaskFilterFlags& flags, const QDate& taskDate);
/// The condition the plan filter adds to the task list's statement: -1 every task, 0 tasks serving no plan,
/// else the tasks serving that PlanID.
QString PlanFilterText(qint64 planFilter);
