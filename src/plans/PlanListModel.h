#pragma once

#include "core/plans/PlanLinks.h"
#include "core/storage/FDataModule.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <array>
#include <vector>

/// The rows of the plan list: a group row per plan kind shown, with the plans of that kind below it. The
/// model keeps the rows of the list statements as they came and makes a row's texts only when the row is
/// asked for, so filling it is one pass over the rows.
class PlanListModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanListModel)

public:
    /// Column of each plan text; columns 1 and 2 are not shown, column 0 holds the group captions.
    enum Column
    {
        ColGroup = 0,
        ColKind,
        ColPlanID,
        ColTitle,
        ColState,
        ColStart,
        ColEnd,
        ColOperateTime,
        ColProgress, // finished over counted tasks, with the plans nested in the plan's period
        ColumnCount
    };

    /// A group of the list: the plan kind whose plans it takes (0 for plans no filter places) and its name.
    struct Group
    {
        int kind = 0;
        QString caption;
    };

    explicit PlanListModel(QObject* parent = nullptr);
    ~PlanListModel() override;

    /// Replaces the whole list. Each row of placed goes to the group of its kind; the rows of unplaced, and
    /// rows of a kind without a group, go to a group of kind 0 named otherCaption, added last when needed.
    /// The state captions name the codes 0 to 3; another state shows as stored.
    void setRows(const QList<Group>& groups, DataSet placed, DataSet unplaced, const QString& otherCaption,
                 const QStringList& stateCaptions);
    /// Empties the list.
    void clear();
    /// Replaces the progress of every plan (plans missing have no counted task).
    void setProgress(QHash<qint64, PlanProgress> progress);
    /// Changes the progress of some plans and repaints their rows.
    void updateProgress(const QHash<qint64, PlanProgress>& progress);
    /// The progress shown for a plan.
    PlanProgress progressOf(qint64 planId) const { return m_progress.value(planId); }

    void setHeaderCaption(int column, const QString& caption);

    /// The group row of a plan kind; invalid when the list shows no such group.
    QModelIndex groupIndex(int kind) const;
    /// True for a group row, false for a plan row or an invalid index.
    bool isGroup(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Orders the plans within each group by a shown column (the stored value for dates, the share done for the
    /// progress); the groups keep their order. Equal plans keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // The rows of one statement and the positions of the fields the list shows.
    struct Source
    {
        DataSet rows;
        std::array<int, ColumnCount> fields{};
        bool usable = false;
    };
    struct GroupRows
    {
        Group group;
        std::vector<quint32> rows; // top bit: the row is one of the unplaced source's
    };

    void takeSource(Source& source, DataSet&& rows);
    int groupOfKind(int kind) const;
    QString planText(quint32 row, int column) const;
    qint64 planIdOf(quint32 row) const;

    std::array<Source, 2> m_sources;
    std::vector<GroupRows> m_groups;
    QStringList m_stateCaptions;
    QStringList m_headers;
    QFont m_groupFont;
    QHash<qint64, PlanProgress> m_progress;
};
