#pragma once

#include <array>

/// Sections, keys and defaults of the per-user settings file, in the order the loader reads them.
namespace UserKeys {
inline constexpr const char* Main = "MAIN";
inline constexpr const char* Cal = "CAL";
inline constexpr const char* Task = "TASK";
inline constexpr const char* Plan = "PLAN";
inline constexpr const char* Sync = "SYNC";

inline constexpr const char* MainDefaultModual = "MainDefaultModual";
inline constexpr const char* MainCloseMinApp = "MainCloseMinApp";
inline constexpr const char* MainReMaxPasswordNeed = "MainReMaxPasswordNeed";
/// Backup on exit into the data folder's Backups folder, keeping the newest MainBackupKeep copies.
inline constexpr const char* MainBackupOnExit = "MainBackupOnExit";
inline constexpr const char* MainBackupKeep = "MainBackupKeep";
inline constexpr int MainBackupKeepDefault = 5;
inline constexpr int MainBackupKeepMost = 99;

/// Work-day keys, Sunday to Saturday, with their defaults.
inline constexpr std::array<const char*, 7> CalWorkDays{"CalCheckBoxSun", "CalCheckBoxMon", "CalCheckBoxTus",
                                                        "CalCheckBoxWen", "CalCheckBoxThu", "CalCheckBoxFri",
                                                        "CalCheckBoxSat"};
inline constexpr std::array<bool, 7> CalWorkDayDefaults{false, true, true, true, true, true, false};
inline constexpr const char* CalStartTime = "CalStartTime";
inline constexpr const char* CalEndTime = "CalEndTime";
inline constexpr const char* CalStartTimeDefault = "8:00";
inline constexpr const char* CalEndTimeDefault = "18:00";
inline constexpr const char* CalDefaultDisplay = "DefaultDisplay";
/// Whether the task pane stands beside the calendar: "1" (the default) or "0".
inline constexpr const char* CalTaskPane = "CalTaskPane";
/// How due reminders are shown: 0 the reminder window, 1 desktop notifications (the default), 2 both.
inline constexpr const char* CalReminderDisplay = "ReminderDisplay";
/// "1": the reminder agent may show this folder's reminders while the program is closed (off by default: titles
/// show without the password).
inline constexpr const char* CalReminderAgent = "ReminderAgent";

/// CalDAV sync account (section SYNC); the server password is kept in the secret store, not here.
inline constexpr const char* SyncServer = "SyncServer";
inline constexpr const char* SyncUser = "SyncUser";
inline constexpr const char* SyncEvents = "SyncEventsCollection";
inline constexpr const char* SyncTasks = "SyncTasksCollection";
inline constexpr const char* SyncInterval = "SyncIntervalMinutes";
inline constexpr const char* SyncAfterSave = "SyncAfterSave";
inline constexpr const char* SyncCertificate = "SyncTrustedCertificate";
inline constexpr const char* SyncPlainHttp = "SyncPlainHttpAccepted";
inline constexpr const char* SyncTimeout = "SyncTimeoutSeconds";

/// Template ids of the three bodies (content, analysis, summary) of calendar items and tasks.
inline constexpr std::array<const char*, 3> CalModules{"CalModuleContent", "CalModuleAnalysis", "CalModuleZJ"};
inline constexpr std::array<const char*, 3> TaskModules{"TaskModuleContent", "TaskModuleAnalysis", "TaskModuleZJ"};
/// Template ids in effect before the first load: rows of the shipped template database.
inline constexpr std::array<const char*, 3> CalModuleStart{"5", "5", "15"};
inline constexpr std::array<const char*, 3> TaskModuleStart{"5", "5", "8"};

/// Task list grouping columns: priority, start date, finish date, aim related, type, status.
inline constexpr std::array<const char*, 6> TaskListGroups{"Con_TaskListGroup_Priority", "Con_TaskListGroup_StartDate",
                                                           "Con_TaskListGroup_EndDate",  "Con_TaskListGroup_AimRelated",
                                                           "Con_TaskListGroup_Type",     "Con_TaskListGroup_Status"};

/// Task colours: overdue, completed, highest, high, normal, low, lowest.
inline constexpr std::array<const char*, 7> TaskColors{"TaskColorGuoQi", "TaskColorComplete", "TaskColorHighest",
                                                       "TaskColorHigh",  "TaskColorNormal",   "TaskColorLow",
                                                       "TaskColorLowest"};
inline constexpr std::array<const char*, 7> TaskColorDefaults{"clMaroon",   "clAppWorkSpace", "clRed",     "clFuchsia",
                                                              "clInfoText", "clInfoText",     "clInfoText"};

/// Plan kind prefixes, life plan to day plan (plan kinds 1 to 6).
inline constexpr std::array<const char*, 6> PlanKindPrefixes{"Plan_LifeModule",  "Plan_YearModule", "Plan_QuaterModule",
                                                             "Plan_MonthModual", "Plan_WeekModual", "Plan_DayModual"};
inline constexpr const char* PlanWorkSuffix = "Work";
/// Plan template id suffixes: main plan, capability plan, summary.
inline constexpr std::array<const char*, 3> PlanModuleSuffixes{"ContentModuleUsed", "Content2ModuleUsed",
                                                               "ZJModuleUsed"};
inline constexpr const char* PlanKindInUse = "2";
inline constexpr const char* PlanKindNotInUse = "1";

inline constexpr const char* TaskCheckTreePrefix = "TaskCheckTree_";
inline constexpr const char* PlanCheckTreePrefix = "PlanCheckTree_";
inline constexpr int TaskCheckTreeDefault = 1;
inline constexpr int PlanCheckTreeDefault = 2;
/// PlanIDs of ended plans already reviewed or offered for review at login, comma-separated, newest last.
inline constexpr const char* PlanReviewed = "PlanReviewed";
/// TaskIDs whose finishing was already offered once their last time block had passed, comma-separated.
inline constexpr const char* TaskFinishOffered = "TaskFinishOffered";
} // namespace UserKeys

/// Check states of the filter trees as stored.
enum CheckState : int
{
    CheckUnchecked = 1,
    CheckChecked = 2,
    CheckPartly = 3
};

/// One entry of a filter list: a group head (key "root") or a filter, known by its key.
struct FilterEntry
{
    const char* key;
    bool groupHead;
};

/// The task filter list, by position.
inline constexpr std::array<FilterEntry, 16> TaskFilterList{{
    {"root", true},
    {"TaskToday", false},
    {"TaskWeek", false},
    {"TaskMonth", false},
    {"TaskYear", false},
    {"TaskAlldate", false},
    {"root", true},
    {"TaskNotbegin", false},
    {"TaskWorking", false},
    {"TaskComplete", false},
    {"TaskWaiting", false},
    {"TaskDelay", false},
    {"root", true},
    {"TaskLow", false},
    {"TaskNormal", false},
    {"TaskHigh", false},
}};

/// The plan filter list, by position; entries 12 to 17 are the plan kinds 1 to 6.
inline constexpr std::array<FilterEntry, 18> PlanFilterList{{
    {"root", true},
    {"today", false},
    {"week", false},
    {"month", false},
    {"year", false},
    {"alldate", false},
    {"root", true},
    {"notbegin", false},
    {"working", false},
    {"complete", false},
    {"delay", false},
    {"root", true},
    {"Plan_LifeModule", false},
    {"Plan_YearModule", false},
    {"Plan_QuaterModule", false},
    {"Plan_MonthModual", false},
    {"Plan_WeekModual", false},
    {"Plan_DayModual", false},
}};
inline constexpr int PlanFilterFirstKind = 12;
