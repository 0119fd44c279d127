#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

/// A task of the task list: one TTask row with TaskDisplay "Y", its three bodies in their stored form.
struct Task
{
    /// The row's key; 0 for a task not stored yet.
    qint64 id = 0;
    QString title;
    /// Start and end; invalid for none. A save keeps the day only.
    QDateTime start;
    QDateTime end;
    /// Stored codes of the code lists (TaskCodes); a null string for none.
    QString priority;
    QString status;
    QString type;
    QString aimRelate;
    /// The bodies as BodyFormat stores them: the content, the analysis and the summary.
    QByteArray content;
    QByteArray analysis;
    QByteArray summary;
};

/// The plans a save links the task to and unlinks it from; links nobody touched stay as they are, whoever made
/// them.
struct TaskPlanChanges
{
    QList<qint64> linked;
    QList<qint64> unlinked;
};
