/*
 * Opens the plan review from the menu or after login and remembers which plans were offered. Both
 * ways ask PlanReview for ended plans with open tasks, hand them to a TPlanReviewForm and pass on
 * its reviewed signal. The login check looks back only NoticeDays and skips remembered plans; the
 * menu command looks back a year and ignores that memory. The ids are kept in one user setting as
 * comma-separated text, which markReviewed extends; the review form calls it too.
 */
#include "plans/PlanReviewCommands.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanReview.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "plans/PlanReviewForm.h"
#include "shared/AppContext.h"

#include <QAction>
#include <QMenu>

namespace {
// The PlanReview objects in this class only search for plans. Tasks are carried by the form's own
// PlanReview, which gets the templates from the settings.
PlanReview::KindTemplates noTemplates()
{
    return {};
}
} // namespace

PlanReviewCommands::PlanReviewCommands(AppContext& context, QWidget* window)
    : QObject(window), m_context(context), m_window(window)
{
}

void PlanReviewCommands::attach(QMenu& menu)
{
    m_action = menu.addAction(QString());
    m_action->setObjectName(QStringLiteral("MnuPlanReview"));
    connect(m_action, &QAction::triggered, this, &PlanReviewCommands::MnuPlanReviewClick);
    ApplyLanguage();
}

// Does nothing before attach has created the action; attach calls it to fill the caption, which
// starts empty.
void PlanReviewCommands::ApplyLanguage()
{
    if (m_action)
        m_action->setText(m_context.language.text(QStringLiteral("Lang_Review_Mnu")));
}

QList<qint64> PlanReviewCommands::reviewedPlans(const AppContext& context)
{
    QList<qint64> ids;
    const QString stored =
        context.settings.ReadUserSetting(QLatin1String(UserKeys::Plan), QLatin1String(UserKeys::PlanReviewed), {});
    // Parts that are not numbers are dropped: "12, 7,x," gives 12 and 7.
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

void PlanReviewCommands::markReviewed(const AppContext& context, const QList<qint64>& planIds)
{
    QList<qint64> ids = reviewedPlans(context);
    for (qint64 id : planIds) {
        if (!ids.contains(id))
            ids.append(id);
    }
    // New ids are appended, so the oldest stand first and are dropped first: 199 stored and 3 new
    // make 202, and the first two go. An id already stored keeps its place.
    if (ids.size() > RememberedPlans)
        ids.remove(0, ids.size() - RememberedPlans);
    QStringList parts;
    for (qint64 id : std::as_const(ids))
        parts.append(QString::number(id));
    context.settings.WriteUserSetting(QLatin1String(UserKeys::Plan), QLatin1String(UserKeys::PlanReviewed),
                                      parts.join(QLatin1Char(',')));
}

void PlanReviewCommands::MnuPlanReviewClick()
{
    const QDate today = m_context.clock.today();
    PlanReview review(m_context.dm, noTemplates(), m_context.language.planKindCaptions());
    // A plan whose tasks are all done or cancelled leaves nothing to decide.
    const QList<ReviewPlan> plans = review.withOpenTasks(review.endedPlans(today, today.addYears(-1)));
    // The user asked for the review here, so an empty result gets a message; the login check stays
    // silent instead.
    if (plans.isEmpty()) {
        m_context.prompter.information(m_context.language.text(QStringLiteral("Lang_Review_NoneEnded")));
        return;
    }
    TPlanReviewForm form(m_context, plans, m_window);
    connect(&form, &TPlanReviewForm::reviewed, this, &PlanReviewCommands::reviewed);
    form.exec();
}

void PlanReviewCommands::checkEndedPlans()
{
    const QDate today = m_context.clock.today();
    PlanReview review(m_context.dm, noTemplates(), m_context.language.planKindCaptions());
    const QList<qint64> seen = reviewedPlans(m_context);
    QList<ReviewPlan> due;
    QList<qint64> dueIds;
    for (const ReviewPlan& plan : review.withOpenTasks(review.endedPlans(today, today.addDays(-NoticeDays)))) {
        if (seen.contains(plan.id))
            continue;
        due.append(plan);
        dueIds.append(plan.id);
    }
    if (due.isEmpty())
        return;
    // Asked once: whatever the answer, these plans are not offered at the next login.
    markReviewed(m_context, dueIds);
    if (m_context.prompter.askYesNo(m_context.language.text(QStringLiteral("Lang_Review_Ask")).arg(due.size())) !=
        Prompter::Answer::Yes)
        return;
    TPlanReviewForm form(m_context, due, m_window);
    connect(&form, &TPlanReviewForm::reviewed, this, &PlanReviewCommands::reviewed);
    form.exec();
}
