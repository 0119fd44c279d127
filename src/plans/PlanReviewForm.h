#pragma once

#include "core/plans/PlanReview.h"

#include <QDialog>

struct AppContext;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

/// The period review of one ended plan at a time: its unfinished tasks, each to be carried over to the next
/// period, cancelled or left; Apply does what was chosen, task by task, and writes the summary paragraph.
class TPlanReviewForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPlanReviewForm)

public:
    /// What a task row's choice does.
    enum class Choice
    {
        Carry,
        Cancel,
        Leave
    };

    /// Reviews the plans given (latest end first); the first is shown.
    TPlanReviewForm(AppContext& context, const QList<ReviewPlan>& plans, QWidget* parent = nullptr);
    ~TPlanReviewForm() override;

    /// Shows the plan of an entry of the plan choice.
    void PlanChoiceChange(int index);
    /// Carries, cancels or leaves each listed task as chosen, then writes the summary and lists what is left.
    void ButtonApplyClick();

    qint64 currentPlanId() const;
    /// The tasks listed, in row order.
    const QList<ReviewTask>& listedTasks() const { return m_tasks; }
    void setChoice(int row, Choice choice);
    Choice choice(int row) const;

Q_SIGNALS:
    /// Tasks or plans were written: lists must be read again.
    void reviewed();

private:
    void SetReviewCaptions();
    void fillTasks();
    QString text(const char* key) const;

    AppContext& m_context;
    PlanReview m_review;
    QList<ReviewPlan> m_plans;
    QList<ReviewTask> m_tasks;
    QComboBox* m_planChoice;
    QLabel* m_finishedLine;
    QLabel* m_resultLine;
    QTableWidget* m_taskTable;
    QPushButton* m_apply;
    QPushButton* m_close;
};
