#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class LanguageStrings;
class QComboBox;

/// The four code fields of a task, each a short list of codes stored as text digits.
enum class TaskCodeField
{
    Priority,  // TaskPRI
    Status,    // TaskStatus
    Type,      // TaskType
    AimRelate, // AimRelate
};

/// One entry of a code list: the stored code, its caption and its picture (-1: none).
struct TaskCodeEntry
{
    int code;
    QString caption;
    int image;
};

/// The code lists shared by the task list's columns and the task editor's choice boxes, so that both show
/// the same captions and pictures.
namespace TaskCodes {
/// The entries of a field's list, in code order, captioned from the language strings.
QList<TaskCodeEntry> entries(TaskCodeField field, const LanguageStrings& language);
/// Picture n (0 to 15) of the task picture list; a null icon for -1 or an unknown number.
QIcon picture(int image);
/// Fills a choice box with a field's entries; each item's data is the code as stored text.
void fillChoiceBox(QComboBox& box, TaskCodeField field, const LanguageStrings& language);
/// Selects the entry of a stored code; an empty code selects nothing, a code outside the list gets an entry
/// of its own showing the stored text, so that it is shown and saved unchanged.
void selectCode(QComboBox& box, const QString& code);
/// The stored text of the selected entry; empty when none is selected.
QString selectedCode(const QComboBox& box);
} // namespace TaskCodes
