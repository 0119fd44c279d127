/*
 * Lets the user settle the open tasks of ended plans, one plan at a time. Choosing a plan runs
 * fillTasks, which loads its open tasks into m_tasks and gives each a table row with its own
 * choice box. ButtonApplyClick carries, cancels or leaves each task, then counts the plan's tasks
 * anew, writes the summary, marks the plan as reviewed, emits reviewed and refills the table. Two
 * pairs must stay in step: table rows with m_tasks, and the entries of the plan box with m_plans,
 * since one index is used for both.
 */
#include "plans/PlanReviewForm.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/DateText.h"
#include "core/storage/UserSettings.h"
#include "plans/PlanReviewCommands.h"
#include "shared/AppContext.h"
#include "tasks/TaskCodes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The order must match the header labels set in SetReviewCaptions. ColumnCount stays last, because
// its value is the number of columns.
enum Column
{
    ColTitle,
    ColStatus,
    ColStart,
    ColEnd,
    ColChoice,
    ColumnCount
};

// Takes the modules of each plan kind by position. planKinds needs at least as many entries as
// KindTemplates, as the index is not checked against it.
PlanReview::KindTemplates kindTemplates(const UserSettings& settings)
{
    PlanReview::KindTemplates ids;
    const auto& kinds = settings.snapshot().planKinds;
    for (std::size_t k = 0; k < ids.size(); ++k)
        ids[k] = kinds[k].modules;
    return ids;
}

// Keeps the date part of a stored text: "2024-03-05 09:30:00" gives "2024-03-05". A shorter or
// empty text comes back whole.
QString dayOf(const QString& stored)
{
    return stored.left(10);
}
} // namespace

TPlanReviewForm::TPlanReviewForm(AppContext& context, const QList<ReviewPlan>& plans, QWidget* parent)
    : QDialog(parent), m_context(context),
      m_review(context.dm, kindTemplates(context.settings), context.language.planKindCaptions()), m_plans(plans),
      m_planChoice(new QComboBox(this)), m_finishedLine(new QLabel(this)), m_resultLine(new QLabel(this)),
      m_taskTable(new QTableWidget(this)), m_apply(new QPushButton(this)), m_close(new QPushButton(this))
{
    setObjectName(QStringLiteral("TPlanReviewForm"));
    resize(720, 420);
    m_planChoice->setObjectName(QStringLiteral("PlanChoice"));
    m_finishedLine->setObjectName(QStringLiteral("FinishedLine"));
    m_taskTable->setObjectName(QStringLiteral("TaskTable"));
    m_apply->setObjectName(QStringLiteral("ButtonApply"));
    m_close->setObjectName(QStringLiteral("ButtonClose"));

    m_taskTable->setColumnCount(ColumnCount);
    m_taskTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_taskTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_taskTable->verticalHeader()->hide();
    // The title takes the room left; the other columns, the choice's drop-down above all, are never cut.
    m_taskTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call above, which sets the mode of all sections and would undo this one.
    // Both need the columns to exist already, hence setColumnCount comes first.
    m_taskTable->horizontalHeader()->setSectionResizeMode(ColTitle, QHeaderView::Stretch);
    m_resultLine->setObjectName(QStringLiteral("ResultLine"));
    m_resultLine->setWordWrap(true);
    m_resultLine->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_planChoice);
    layout->addWidget(m_taskTable, 1);
    layout->addWidget(m_finishedLine);
    layout->addWidget(m_resultLine);
    layout->addLayout(buttons);

    // Entries are added in the order of m_plans, so the current index of the box finds the plan. A
    // plan without a title is listed by its period alone.
    for (const ReviewPlan& plan : std::as_const(m_plans)) {
        const QString title =
            plan.title.isEmpty() ? plan.period.line : plan.title + QStringLiteral(" - ") + plan.period.line;
        m_planChoice->addItem(title, plan.id);
    }
    SetReviewCaptions();
    // Connected only after the box is filled: the first addItem makes entry 0 current and would
    // start PlanChoiceChange too early. The first fill is therefore the explicit fillTasks call
    // below.
    connect(m_planChoice, &QComboBox::currentIndexChanged, this, &TPlanReviewForm::PlanChoiceChange);
    connect(m_apply, &QPushButton::clicked, this, &TPlanReviewForm::ButtonApplyClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    fillTasks();
}

TPlanReviewForm::~TPlanReviewForm() = default;

QString TPlanReviewForm::text(const char* key) const
{
    return m_context.language.text(QLatin1String(key));
}

void TPlanReviewForm::SetReviewCaptions()
{
    setWindowTitle(text("Lang_Review_Caption"));
    m_apply->setText(text("Lang_Review_Apply"));
    m_close->setText(text("Lang_Public_Close"));
    m_taskTable->setHorizontalHeaderLabels({text("Lang_Review_Task"), text("Lang_Review_Status"),
                                            text("Lang_Review_Start"), text("Lang_Review_End"),
                                            text("Lang_Review_Action")});
    m_planChoice->setAccessibleName(text("Lang_Review_Plan"));
    m_taskTable->setAccessibleName(text("Lang_Review_Task"));
}

qint64 TPlanReviewForm::currentPlanId() const
{
    return m_planChoice->currentData().toLongLong();
}

// The result line speaks of the plan applied last, so it goes when another is chosen. The index
// argument is not needed, as fillTasks asks the box itself.
void TPlanReviewForm::PlanChoiceChange(int)
{
    m_resultLine->hide();
    fillTasks();
}

void TPlanReviewForm::fillTasks()
{
    // The index is -1 when the box has no plan; the table is then left without rows.
    const int index = m_planChoice->currentIndex();
    m_tasks.clear();
    QList<ReviewTask> all = index >= 0 ? m_review.tasks(m_plans.at(index).id) : QList<ReviewTask>();
    int finished = 0;
    // Of six tasks with two finished and one cancelled, three become rows and the line below the
    // table names two. Cancelled tasks are neither shown nor counted here.
    for (ReviewTask& task : all) {
        if (task.finished())
            ++finished;
        else if (!task.cancelled())
            m_tasks.append(std::move(task));
    }
    const QList<TaskCodeEntry> states = TaskCodes::entries(TaskCodeField::Status, m_context.language);
    m_taskTable->clearContents();
    m_taskTable->setRowCount(int(m_tasks.size()));
    for (int row = 0; row < m_tasks.size(); ++row) {
        const ReviewTask& task = m_tasks.at(row);
        bool known = false;
        const int code = task.status.trimmed().toInt(&known);
        // A status outside the known codes is shown as stored.
        const QString status = known && code >= 0 && code < states.size() ? states.at(code).caption : task.status;
        m_taskTable->setItem(row, ColTitle, new QTableWidgetItem(task.title));
        m_taskTable->setItem(row, ColStatus, new QTableWidgetItem(status));
        m_taskTable->setItem(row, ColStart, new QTableWidgetItem(dayOf(task.start)));
        m_taskTable->setItem(row, ColEnd, new QTableWidgetItem(dayOf(task.end)));
        auto* choice = new QComboBox(m_taskTable);
        // The first entry is the one preselected, so a row nobody touches is carried. The choice
        // is read back from the entry's data and not its position, so a new order would change
        // only the preselection.
        choice->addItem(text("Lang_Review_Carry"), int(Choice::Carry));
        choice->addItem(text("Lang_Review_Cancel"), int(Choice::Cancel));
        choice->addItem(text("Lang_Review_Leave"), int(Choice::Leave));
        choice->setAccessibleName(text("Lang_Review_Action") + QStringLiteral(": ") + task.title);
        m_taskTable->setCellWidget(row, ColChoice, choice);
    }
    m_finishedLine->setText(text("Lang_Review_Finished").arg(finished));
    // A chosen plan is enough, even without open tasks: applying then still writes the summary and
    // marks the plan as reviewed.
    m_apply->setEnabled(!m_tasks.isEmpty() || index >= 0);
}

// Selects by the entry's data; a row without a choice box is ignored.
void TPlanReviewForm::setChoice(int row, Choice choice)
{
    if (auto* box = qobject_cast<QComboBox*>(m_taskTable->cellWidget(row, ColChoice)))
        box->setCurrentIndex(box->findData(int(choice)));
}

TPlanReviewForm::Choice TPlanReviewForm::choice(int row) const
{
    const auto* box = qobject_cast<QComboBox*>(m_taskTable->cellWidget(row, ColChoice));
    // A row without a choice box counts as Leave, so its task is not touched.
    return box ? Choice(box->currentData().toInt()) : Choice::Leave;
}

void TPlanReviewForm::ButtonApplyClick()
{
    const int index = m_planChoice->currentIndex();
    if (index < 0)
        return;
    const ReviewPlan& plan = m_plans.at(index);
    const QDate today = m_context.clock.today();
    ReviewCounts counts;
    // Kept apart from counts.cancelled, which covers the whole plan. With one task cancelled
    // earlier and two now, the summary gets 3 and the result line says 2.
    int cancelledNow = 0;
    int left = 0;
    QStringList failures;
    // One transaction per task: a review cut short leaves each task wholly carried or wholly as it was.
    for (int row = 0; row < m_tasks.size(); ++row) {
        const ReviewTask& task = m_tasks.at(row);
        // A failure does not stop the loop. lastError is read straight after the failed call,
        // before the next task's call can replace it, and the failed task enters none of the
        // figures in the result line.
        switch (choice(row)) {
        case Choice::Carry:
            if (m_review.carry(plan, task.id, today))
                ++counts.carried;
            else
                failures.append(text("Lang_Review_CarryFailed").arg(task.title, m_review.lastError()));
            break;
        case Choice::Cancel:
            if (m_review.cancel(task.id, today))
                ++cancelledNow;
            else
                failures.append(text("Lang_Review_CancelFailed").arg(task.title, m_review.lastError()));
            break;
        case Choice::Leave:
            ++left;
            break;
        }
    }
    // The tasks are read again after the changes, because m_tasks holds only the ones that were
    // open and their old states.
    for (const ReviewTask& task : m_review.tasks(plan.id)) {
        if (task.finished())
            ++counts.finished;
        else if (task.cancelled())
            ++counts.cancelled;
    }
    if (!m_review.writeSummary(text("Lang_Review_Summary"), plan, counts, today))
        failures.append(text("Lang_Review_SummaryFailed").arg(m_review.lastError()));
    // Runs even when some tasks failed, so the login check will not offer this plan again.
    PlanReviewCommands::markReviewed(m_context, {plan.id});
    // Emitted whatever the outcome, and before the warning, so listeners need not wait until the
    // user has answered it.
    Q_EMIT reviewed();
    if (!failures.isEmpty())
        m_context.prompter.warning(failures.join(QLatin1Char('\n')));
    // Rebuilds the rows, so a task that is still open appears again with the first choice
    // preselected. plan remains valid, since it refers to m_plans, which does not change.
    fillTasks();
    // What was done stays in sight until another plan is chosen.
    m_resultLine->setText(text("Lang_Review_Done")
                              .arg(m_planChoice->currentText(), QString::number(counts.carried),
                                   QString::number(cancelledNow), QString::number(left)));
    m_resultLine->show();
}
