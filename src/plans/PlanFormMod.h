#pragma once

#include "core/plans/PlanPeriod.h"
#include "core/storage/RowVersion.h"

#include <QDate>
#include <QDialog>
#include <memory>

class PlanTasksPanel;
class RichFormatBar;
struct AppContext;

namespace Ui {
class TPlanAllForm;
}

/// The editor of one plan: kind, plan date and the period that follows from them, state, title and the
/// main-plan, capability and summary bodies. Saves write one TPlan row; every save, delete and close
/// tells the plan list to rebuild.
class TPlanAllForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPlanAllForm)

public:
    explicit TPlanAllForm(AppContext& context, QWidget* parent = nullptr);
    ~TPlanAllForm() override;

    int planKind() const { return m_kind; }
    void setPlanKind(int kind) { m_kind = kind; }
    /// The date the plan is made for; a life plan has none.
    QDate planDate() const { return m_planDate; }
    void setPlanDate(const QDate& date) { m_planDate = date; }
    /// PlanID of the plan edited; empty for a plan not saved yet.
    const QString& planId() const { return m_planId; }
    const PlanPeriod& period() const { return m_period; }
    /// The Tasks page: the plan's tasks and progress.
    PlanTasksPanel* tasksPanel() const { return m_tasksPanel; }

    /// Fills the window from the TPlan row of a PlanID; false when there is no such row.
    bool loadPlan(const QString& planId);
    /// Pre-fills the three bodies from the templates the settings name for the plan kind.
    void LoadPlanTemplates();
    /// "True" marks the plan modified, "False" unmodified; any other text changes nothing.
    void SetPlanModified(const QString& value);
    bool isModified() const { return m_modified == QLatin1String("1"); }

    /// Writes the row of the plan; false (and a message) when the title is empty or the store failed. When
    /// another program changed the plan since it was read, the user chooses: their version is written, the
    /// other one is kept and shown (true, nothing written), or the editor stays as it is (false).
    bool SavePlan();

    void ButtonSaveClick();
    void ButtonSaveCloseClick();
    void ButtonDelClick();
    void ButtonCloseClick();

    /// Escape and the close box run the Close button's steps.
    void reject() override;

Q_SIGNALS:
    /// The plan list must be rebuilt.
    void PlanListRefresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetPlanCaptions();
    void showTitle();
    void FillPlanStates();
    void ComputePlanPeriod(const QDate& date);
    void showPlanTasks();
    void SignalPlanList();
    void finish();
    void markModified();
    QString kindName() const;

    AppContext& m_context;
    std::unique_ptr<Ui::TPlanAllForm> m_ui;
    RichFormatBar* m_formatBar = nullptr;
    QString m_planId;
    int m_kind = PlanKind::None;
    QDate m_planDate;
    PlanPeriod m_period;
    PlanTasksPanel* m_tasksPanel = nullptr;
    QString m_modified = QStringLiteral("0");
    QString m_storedStatus; ///< the row's PlanStatus when it is none of the four states
    int m_loading = 0;      ///< while the program fills the controls, changes are not the user's edits
    RowVersion m_version;   ///< the stored plan as the editor read it
};
