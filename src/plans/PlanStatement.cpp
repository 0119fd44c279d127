/*
 * Builds the SQL text that reads plans from TPlan. The filter flags and one date are turned into a
 * date range, and the clauses for dates, states and kinds are then joined into a single Where.
 * Life plans skip the date test but not the state test. A second statement picks out the rows
 * whose kind or state is null or outside the known codes.
 */
#include "plans/PlanStatement.h"

#include "plans/PlanPeriod.h"
#include "shared/PublicFunc.h"
#include "storage/DateText.h"
#include "storage/UserSettingsKeys.h"

namespace {
QString shortDate(const QDate& d)
{
    return DateText::fromDate(d);
}
} // namespace

PlanListStatement BuildPlanListStatement(const PlanFilterFlags& flags, const QDate& planDate)
{
    PlanListStatement result;
    // Plain dates: a moment at midnight does not exist where the clocks change then.
    const QDate& d = planDate;
    const QString yyyy = planDate.toString(QStringLiteral("yyyy"));
    const QString yyyyMm = planDate.toString(QStringLiteral("yyyy-MM"));

    // The date range: the widest range checked wins.
    QString s;
    QString e;
    if (flags.isSet(QStringLiteral("year"))) {
        s = yyyy + QStringLiteral("-01-01");
        e = yyyy + QStringLiteral("-12-31");
    } else if (flags.isSet(QStringLiteral("month"))) {
        s = yyyyMm + QStringLiteral("-01");
        e = shortDate(TPF::MonthEnd(d));
    } else if (flags.isSet(QStringLiteral("week"))) {
        s = shortDate(TPF::WeekStart(d));
        e = shortDate(TPF::WeekEnd(d));
    } else if (flags.isSet(QStringLiteral("today"))) {
        s = shortDate(d);
        e = s;
    }

    // Unless alldate is set, a plan passes when it starts in the range, ends in it or spans it.
    // For May 2024 (05-01 to 05-31) a plan from 04-20 to 06-10 passes by the third test alone.
    // With no range checked, 1=0 shuts out the plans of every kind but life.
    QString dateClause;
    if (!flags.isSet(QStringLiteral("alldate"))) {
        if (s.isEmpty())
            dateClause = QStringLiteral(" 1=0");
        else
            dateClause = QStringLiteral(" (PlanStartDate <= #") + e + QStringLiteral("# and PlanStartDate >= #") + s +
                         QStringLiteral("#) or") + QStringLiteral("(PlanEndDate <= #") + e +
                         QStringLiteral("# and PlanEndDate >= #") + s + QStringLiteral("#) or") +
                         QStringLiteral("(PlanStartDate <= #") + s + QStringLiteral("# and PlanEndDate >= #") + e +
                         QStringLiteral("#)");
    }

    QString states;
    const std::array<const char*, 4> stateKeys{"notbegin", "working", "complete", "delay"};
    // The index in stateKeys is the stored PlanStatus code, so the order of the array matters:
    // working and delay checked give PlanStatus ='1' or PlanStatus ='3'.
    for (std::size_t code = 0; code < stateKeys.size(); ++code) {
        if (!flags.isSet(QLatin1String(stateKeys[code])))
            continue;
        states += (states.isEmpty() ? QStringLiteral(" PlanStatus ='") : QStringLiteral(" or PlanStatus ='")) +
                  QString::number(code) + QLatin1Char('\'');
    }

    QString lifePrefix;
    QString kinds;
    for (int kind = PlanKind::Life; kind <= PlanKind::Day; ++kind) {
        // Kinds count from 1 and the prefix array from 0, hence kind - 1.
        if (!flags.isSet(QLatin1String(UserKeys::PlanKindPrefixes[static_cast<std::size_t>(kind - 1)])))
            continue;
        result.kinds.append(kind);
        if (kind == PlanKind::Life) {
            // A life plan is chosen by its kind alone; "1=2" keeps the following "or" well-formed.
            lifePrefix = QStringLiteral(" ModuleID=1 or ");
            kinds += QStringLiteral(" 1=2");
        } else {
            kinds += (kinds.isEmpty() ? QStringLiteral(" ModuleID=") : QStringLiteral(" or ModuleID=")) +
                     QString::number(kind);
        }
    }
    // With no kind checked the sql is left unset and the list of kinds empty; a caller has to
    // allow for that before running the statement.
    if (kinds.isEmpty())
        return result;

    QString where = QStringLiteral(" Where (") + lifePrefix + QStringLiteral(" ((") + kinds + QLatin1Char(')');
    if (!dateClause.isEmpty())
        where += QStringLiteral(" and (") + dateClause + QLatin1Char(')');
    // Status '-1' passes whichever states are checked; with none checked it is the only one that
    // does.
    if (states.isEmpty())
        where += QStringLiteral(")) and (PlanStatus='-1')");
    else
        where += QStringLiteral(")) and (PlanStatus='-1' or ") + states + QLatin1Char(')');
    result.sql = QStringLiteral("SELECT * from TPlan ") + where + QStringLiteral(" order by PlanID");
    return result;
}

QString UnplacedPlansStatement()
{
    // Null needs its own tests: in SQL, null not in (...) is not true, so such rows would be
    // dropped.
    return QStringLiteral("SELECT * from TPlan Where ModuleID is null or ModuleID not in (1,2,3,4,5,6)"
                          " or PlanStatus is null or PlanStatus not in ('0','1','2','3') order by PlanID");
}
