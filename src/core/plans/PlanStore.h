#pragma once

#include "core/plans/Plan.h"
#include "core/plans/PlanLinks.h"
#include "core/plans/PlanPeriod.h"
#include "core/storage/RowVersion.h"

#include <QList>
#include <QString>

#include <optional>

class TableRow;
class TDM;

/// Reads and writes plans; every write is one transaction, the row with its bodies.
class PlanStore final
{
public:
    explicit PlanStore(TDM& dm);

    /// The plan of a PlanID; nullopt when no row holds it or the read failed (lastError() tells which).
    std::optional<Plan> load(qint64 id);
    /// Stores the plan (a new row when its id is 0, which then gets the row's key); the days it was made and
    /// last worked on become today. Columns the plan does not name keep what they hold. False, with nothing
    /// written, on failure.
    bool save(Plan& plan, const QDate& today);

    enum class Removed
    {
        Yes,  ///< the row and its task links are gone
        Gone, ///< no row held the id: deleted elsewhere meanwhile
        Failed
    };
    /// Deletes the plan with its task links.
    Removed remove(qint64 id);
    /// The plans of the smaller kinds whose period lies inside this one's, by kind, start and id; a life plan
    /// holds every plan. Empty for a day plan, an unknown kind or a dated kind without a period.
    QList<LinkedPlan> nestedIn(int kind, const PlanPeriod& period);
    /// The stored plan as an editor reads it, to tell later whether another program changed it.
    RowVersion version(qint64 id);

    const QString& lastError() const { return m_lastError; }

private:
    TDM& m_dm;
    QString m_lastError;
};
