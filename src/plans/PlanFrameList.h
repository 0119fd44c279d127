#pragma once

#include "core/plans/PlanLinks.h"
#include "core/plans/PlanStatement.h"
#include "core/storage/FDataModule.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QCalendarWidget;
class QMenu;
class QTreeView;
class QTreeWidget;
class PlanListModel;
class TPlanAllForm;
struct AppContext;

namespace Ui {
class TFraPlanList;
}

/// The plan list of the Plan page: plans grouped by kind, filtered by the plan filter tree and the plan
/// date, with the menu that makes, refreshes and deletes plans and opens a plan on double click.
class TFraPlanList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFraPlanList)

public:
    explicit TFraPlanList(AppContext& context, QWidget* parent = nullptr);
    ~TFraPlanList() override;

    /// Captions of the menu and the columns.
    void InitPlanList();
    /// Takes the filter tree and the month calendar of the Plan page: a check change applies the filter, a
    /// day chosen in the calendar rebuilds the list.
    void attachFilter(QTreeWidget* tree, QCalendarWidget* calendar);
    /// Fills the filter tree from the plan filter list and the check states of the settings snapshot; kinds
    /// not in use lose their node and their new-plan command.
    void BuildPlanCheckTree();
    /// Writes the tree's check states to the settings file, sets the selection flags and rebuilds the list.
    void ApplyPlanFilter();
    /// Clears the list and fills it from the statement of the flags and the plan date.
    void BuildPlanList();

    QDate planDate() const { return m_planDate; }
    void setPlanDate(const QDate& date) { m_planDate = date; }
    const PlanFilterFlags& flags() const { return m_flags; }
    /// The statement the last BuildPlanList ran (empty when none ran).
    const QString& lastStatement() const { return m_lastStatement; }

    QMenu* MnuPopupPlanNew() const { return m_menu; }
    QTreeView* list() const;
    PlanListModel* model() const { return m_model; }
    /// The group row of a plan kind (0: plans the filter cannot place); invalid when it is not shown.
    QModelIndex groupOf(int kind) const;

    /// Makes the editor of a new plan of a kind, ready to show; the caller runs it.
    std::unique_ptr<TPlanAllForm> makeNewPlanEditor(int kind);
    /// Makes the editor of the plan of an item row (any column); nullptr for a group row or an item without
    /// a kind.
    std::unique_ptr<TPlanAllForm> makeOpenPlanEditor(const QModelIndex& item);

    void MnuLifePlanClick() { newPlan(1); }
    void MnuYearPlanClick() { newPlan(2); }
    void MnuQPlanClick() { newPlan(3); }
    void MnuMonthPlanClick() { newPlan(4); }
    void MnuWeekPlanClick() { newPlan(5); }
    void MnuDayPlanClick() { newPlan(6); }
    void MnuRefreshClick() { BuildPlanList(); }
    /// Deletes the plan of the highlighted row, after asking with its title.
    void MnuDelClick();
    /// Shows the period page of the plan of the highlighted row.
    void MnuPlanPageClick();

private:
    void newPlan(int kind);
    void runEditor(std::unique_ptr<TPlanAllForm> editor);
    void AdvOutlookList1ItemDblClick(const QModelIndex& item);
    void PlanCheckTreeStateChange();
    void CalPlanSelectionChanged();
    void showGroups();
    void refreshProgress();
    void tasksChanged(const QList<qint64>& taskIds);
    void plansChanged(const QList<qint64>& planIds);

    AppContext& m_context;
    std::unique_ptr<Ui::TFraPlanList> m_ui;
    QMenu* m_menu = nullptr;
    std::array<QAction*, 6> m_newPlanItems{};
    QAction* m_refresh = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_planPage = nullptr;
    PlanListModel* m_model = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    bool m_buildingTree = false;
    bool m_applyPending = false;

    QDate m_planDate;
    PlanFilterFlags m_flags;
    QString m_lastStatement;
    // The rows no filter places, kept while the database is unchanged: finding them reads the whole table.
    DataSet m_unplaced;
    qint64 m_unplacedStamp = -1;
    QString m_linksCleaned;                 // the database whose links left behind were dropped
    ProgressRollUp m_rollUp;                // the progress column's plans and links, kept current as they change
    QHash<qint64, PlanProgress> m_progress; // the figures of the last reading, with the change stamp they had
    qint64 m_progressStamp = -1;
    QString m_progressFolder;
};
