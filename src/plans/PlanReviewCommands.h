#pragma once

#include <QList>
#include <QObject>

struct AppContext;
class QAction;
class QMenu;
class QWidget;

/// The period review from the main window: the Tools menu's command over every plan ended in the last year,
/// and the notice after login of plans ended lately whose tasks are not all done. A plan offered once at
/// login is remembered in the settings and not offered again.
class PlanReviewCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanReviewCommands)

public:
    /// How far back the login notice looks for ended plans, in days.
    static constexpr int NoticeDays = 62;
    /// How many reviewed PlanIDs the settings keep; older ones have long left the notice's reach.
    static constexpr int RememberedPlans = 200;

    PlanReviewCommands(AppContext& context, QWidget* window);

    /// Adds the review command to a menu.
    void attach(QMenu& menu);
    void ApplyLanguage();
    QAction* reviewAction() const { return m_action; }

    /// Opens the review over the plans ended within the last year.
    void MnuPlanReviewClick();
    /// After login: asks once whether to review the plans ended lately with unfinished tasks.
    void checkEndedPlans();

    /// PlanIDs already reviewed or offered.
    static QList<qint64> reviewedPlans(const AppContext& context);
    static void markReviewed(const AppContext& context, const QList<qint64>& planIds);

Q_SIGNALS:
    /// The review wrote tasks or plans.
    void reviewed();

private:
    AppContext& m_context;
    QWidget* m_window;
    QAction* m_action = nullptr;
};
