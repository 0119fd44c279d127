/*
 * Lets the user tick the plans a task serves and works out what has changed since loading. The
 * truth lies in two sets, m_checked for the present ticks and m_saved for the links last loaded or
 * saved; the list widget is only a picture of them that fill() rebuilds. Clicks update m_checked
 * through itemChanged, and changes() compares the sets. Whoever saves the task takes changes()
 * first and calls markSaved() after the commit.
 */
#include "tasks/TaskPlansBox.h"
#include "core/plans/PlanStore.h"

#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/storage/FDataModule.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TaskPlansBox::TaskPlansBox(TDM& dm, const LanguageStrings& language, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("TaskPlansBox"));
    auto* label = new QLabel(language.text(QStringLiteral("Lang_Links_ServesPlans")), this);
    label->setWordWrap(true);
    label->setBuddy(m_list);
    m_list->setObjectName(QStringLiteral("TaskPlans"));
    m_list->setAccessibleName(language.text(QStringLiteral("Lang_Links_Plans")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // fill() sets the check state before the plan id, so without this guard each new item
        // would be handled as plan 0 and reported as a user's change.
        if (m_filling)
            return;
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        if (item->checkState() == Qt::Checked)
            m_checked.insert(id);
        else
            m_checked.remove(id);
        Q_EMIT plansChanged();
    });
}

TaskPlansBox::~TaskPlansBox() = default;

void TaskPlansBox::loadTask(qint64 taskId)
{
    m_checked.clear();
    for (const LinkedPlan& plan : PlanLinks(m_dm).plansOfTask(taskId))
        m_checked.insert(plan.planId);
    // Both sets start equal, so changes() is empty right after loading.
    m_saved = m_checked;
    fill();
}

void TaskPlansBox::check(const QList<qint64>& planIds)
{
    // m_saved is left alone, so plans added here count as links still to be made. plansChanged is
    // not emitted.
    for (qint64 id : planIds)
        m_checked.insert(id);
    fill();
}

void TaskPlansBox::setDates(const QDate& start, const QDate& end)
{
    // Unchanged dates need no new query. An empty list is filled anyway, which also covers a first
    // call with the same null dates the members start with.
    if (start == m_start && end == m_end && m_list->count() > 0)
        return;
    m_start = start;
    m_end = end;
    fill();
}

void TaskPlansBox::fill()
{
    PlanLinks links(m_dm);
    QList<LinkedPlan> plans = links.plansCovering(m_start, m_end);
    QSet<qint64> listed;
    for (const LinkedPlan& plan : plans)
        listed.insert(plan.planId);
    // A plan checked that no longer holds the task's dates stays listed, so that it can be unchecked.
    QList<LinkedPlan> others;
    for (qint64 id : m_checked) {
        if (listed.contains(id))
            continue;
        // A plan that can no longer be loaded gets no row, though its id stays in m_checked.
        const std::optional<Plan> stored = PlanStore(m_dm).load(id);
        if (!stored)
            continue;
        LinkedPlan plan;
        plan.planId = id;
        plan.kind = stored->kind;
        plan.title = stored->title;
        plan.first = stored->first;
        plan.last = stored->last;
        others.append(plan);
    }
    // The checked plans outside the dates come first, ahead of those covering them.
    plans = others + plans;
    m_filling = true;
    m_list->clear();
    for (const LinkedPlan& plan : plans) {
        // A plan of one day shows a single date, a longer one shows first and last, and one
        // without a valid first date shows its title alone.
        QString period;
        if (plan.first.isValid())
            period = plan.first == plan.last ? plan.first.toString(Qt::ISODate)
                                             : plan.first.toString(Qt::ISODate) + QStringLiteral(" \u2013 ") +
                                                   plan.last.toString(Qt::ISODate);
        auto* item = new QListWidgetItem(
            period.isEmpty() ? plan.title : plan.title + QStringLiteral("  (") + period + u')', m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_checked.contains(plan.planId) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, plan.planId);
    }
    m_filling = false;
}

QList<qint64> TaskPlansBox::checked() const
{
    QList<qint64> ids(m_checked.begin(), m_checked.end());
    // A QSet has no fixed order, so the ids are sorted to give callers the same list each time.
    std::sort(ids.begin(), ids.end());
    return ids;
}

TaskPlanChanges TaskPlansBox::changes() const
{
    // With 1 and 2 saved and 2 and 3 checked, 1 is unlinked and 3 is linked. A plan unchecked and
    // checked again appears in neither list.
    TaskPlanChanges changes;
    for (qint64 id : m_saved) {
        if (!m_checked.contains(id))
            changes.unlinked.append(id);
    }
    for (qint64 id : m_checked) {
        if (!m_saved.contains(id))
            changes.linked.append(id);
    }
    return changes;
}

QList<qint64> TaskPlansBox::changedPlans() const
{
    const TaskPlanChanges moved = changes();
    // No id can occur twice, as a plan is either only in m_saved or only in m_checked.
    return moved.unlinked + moved.linked;
}

void TaskPlansBox::markSaved()
{
    // Called before the commit, this would empty changes() and lose what is still to be written.
    m_saved = m_checked;
}
