#pragma once

#include "tasks/TaskCodes.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <array>

class DataSet;
class LanguageStrings;

/// The rows of the task list query as a flat table: priority, title, start, finish, aim related, type,
/// status. Code columns show caption and picture; a code outside its list shows the stored text.
class TaskListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskListModel)

public:
    enum Column
    {
        ColPriority,
        ColTitle,
        ColStartDate,
        ColEndDate,
        ColAimRelate,
        ColType,
        ColStatus,
        ColPlan, // the plans the task serves
        ColumnCount
    };

    TaskListModel(const DataSet& rows, const LanguageStrings& language, QObject* parent = nullptr);

    /// Re-reads the data set after its query was re-opened, and the captions of the code lists.
    void reload();
    /// The plans each task serves, as the plan column shows them; a task listed counts as aim related.
    void setPlanCaptions(QHash<qint64, QString> captions);
    /// TaskID of a row; -1 for an invalid row or a row without an id.
    qint64 taskId(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Task rows drag as their TaskIDs (TaskDrag).
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    struct CodeList
    {
        QStringList captions;
        QList<QIcon> pictures;
    };
    const DataSet& m_rows;
    const LanguageStrings& m_language;
    int m_rowCount = 0;
    int m_idField = -1;
    std::array<int, ColumnCount> m_fields{};
    std::array<CodeList, 4> m_codes;
    QHash<qint64, QString> m_planCaptions;
};
