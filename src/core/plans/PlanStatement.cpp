/*
 * Builds the SQL that lists plans by the kinds, states and date range checked in the filter, and a
 * companion statement for rows whose kind or status is not a known one. OtherPlansStatement() cuts
 * the condition out of the first statement's text and applies it to rows with substituted values,
 * so the opening and closing text of both must stay identical. Nothing is run here; an empty text
 * means there is nothing to query.
 */
#include "core/plans/PlanStatement.h"

#include "core/common/PeriodBounds.h"
#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"
#include "core/storage/UserSettingsKeys.h"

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
        e = shortDate(PeriodBounds::monthEnd(d));
    } else if (flags.isSet(QStringLiteral("week"))) {
        s = shortDate(PeriodBounds::weekStart(d));
        e = shortDate(PeriodBounds::weekEnd(d));
    } else if (flags.isSet(QStringLiteral("today"))) {
        s = shortDate(d);
        e = s;
    }

    QString dateClause;
    if (!flags.isSet(QStringLiteral("alldate"))) {
        // With no range checked, "1=0" shuts out every kind that depends on dates. Otherwise a
        // plan passes if it starts in the range, ends in it or spans it: for the week of 6 to 12
        // May, a plan from 1 to 31 May passes by the third test alone.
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
    // The position in stateKeys is the stored status code, so the order of the keys must not
    // change: "delay" gives PlanStatus ='3'.
    for (std::size_t code = 0; code < stateKeys.size(); ++code) {
        if (!flags.isSet(QLatin1String(stateKeys[code])))
            continue;
        states += (states.isEmpty() ? QStringLiteral(" PlanStatus ='") : QStringLiteral(" or PlanStatus ='")) +
                  QString::number(code) + QLatin1Char('\'');
    }

    QString lifePrefix;
    QString kinds;
    for (int kind = PlanKind::Life; kind <= PlanKind::Day; ++kind) {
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
    // With no kind checked both sql and kinds stay empty, and OtherPlansStatement() then returns
    // an empty text too.
    if (kinds.isEmpty())
        return result;

    // Life and month checked give "( ModuleID=1 or (( 1=2 or ModuleID=4) and (dates)))": the life
    // plan skips the date test, but the status test added below applies to both.
    QString where = QStringLiteral(" Where (") + lifePrefix + QStringLiteral(" ((") + kinds + QLatin1Char(')');
    if (!dateClause.isEmpty())
        where += QStringLiteral(" and (") + dateClause + QLatin1Char(')');
    // Status '-1' is let through whatever states are checked, since OtherPlansStatement() gives
    // that value to rows with an unknown status.
    if (states.isEmpty())
        where += QStringLiteral(")) and (PlanStatus='-1')");
    else
        where += QStringLiteral(")) and (PlanStatus='-1' or ") + states + QLatin1Char(')');
    result.sql = QStringLiteral("SELECT * from TPlan ") + where + QStringLiteral(" order by PlanID");
    return result;
}

QString UnplacedPlansStatement()
{
    // The null tests are needed because "not in" is not true for a null value, so such rows would
    // be missed.
    return QStringLiteral("SELECT * from TPlan Where ModuleID is null or ModuleID not in (1,2,3,4,5,6)"
                          " or PlanStatus is null or PlanStatus not in ('0','1','2','3') order by PlanID");
}

QString OtherPlansStatement(const PlanListStatement& statement)
{
    const QString head = QStringLiteral("SELECT * from TPlan ");
    const QString tail = QStringLiteral(" order by PlanID");
    if (!statement.sql.startsWith(head) || !statement.sql.endsWith(tail) || statement.kinds.isEmpty())
        return {};
    // Kinds 1 and 4 give 4, so rows of unknown kind have to pass the date test; life alone gives
    // 1.
    int kind = statement.kinds.first();
    for (int chosen : statement.kinds) {
        // A life plan passes by its kind alone: an unknown kind is read as a kind with dates when one is chosen.
        if (chosen != PlanKind::Life) {
            kind = chosen;
            break;
        }
    }
    const QString condition = statement.sql.mid(head.size(), statement.sql.size() - head.size() - tail.size());
    // The inner select keeps the column names while replacing unknown kinds and statuses, so the
    // condition works on it unchanged. The closing "not in" runs the same condition on the stored
    // values and drops plans the main list already shows.
    return QStringLiteral(
               "SELECT * from TPlan Where PlanID in (SELECT PlanID from (SELECT PlanID, CASE WHEN ModuleID "
               "in (1,2,3,4,5,6) THEN ModuleID ELSE %1 END AS ModuleID, CASE WHEN PlanStatus in "
               "('0','1','2','3') THEN PlanStatus ELSE '-1' END AS PlanStatus, PlanStartDate, PlanEndDate "
               "from TPlan Where PlanID in (SELECT PlanID from (%2))) %3) and PlanID not in (SELECT PlanID from TPlan "
               "%3) order by PlanID")
        .arg(kind)
        .arg(UnplacedPlansStatement(), condition);
}
