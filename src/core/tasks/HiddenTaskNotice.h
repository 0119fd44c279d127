#pragma once

#include "core/tasks/TaskQuery.h"

#include <QDate>
#include <QString>

class LanguageStrings;
class TDM;

/// Why the task list does not show a task that was just saved: the filter groups (dates, states,
/// priorities, the plan filter) that each leave it out on their own.
namespace HiddenTaskNotice {
/// The message for the task, or an empty text when the list's statement shows it (or the row is gone).
/// statement is the one the list was opened with: the filter flags' text for taskDate and the plan clause.
QString text(TDM& dm, const LanguageStrings& language, const TaskFilterFlags& flags, const QDate& taskDate,
             const QString& statement, qint64 taskId, const QString& title);
} // namespace HiddenTaskNotice
