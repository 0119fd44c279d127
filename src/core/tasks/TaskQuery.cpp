/*
 * Turns the chosen task filters into the text of a SELECT on TTask. Flags are set and read by key,
 * and both lookups walk the same Keys array, so a flag's place in set is its key's place in Keys.
 * BuildTaskQueryText joins one date clause with a state group and a priority group. PlanFilterText
 * gives a further condition that begins with " and ", so it can be appended to that statement.
 */
#include "core/tasks/TaskQuery.h"

#include "core/common/PeriodBounds.h"
#include "core/storage/DateText.h"

#include <cstring>

bool TaskFilterFlags::setKey(const QString& key)
{
    for (size_t i = 0; i < Keys.size(); ++i) {
        if (key == QLatin1String(Keys[i])) {
            set[i] = true;
            return true;
        }
    }
    return false;
}

bool TaskFilterFlags::isSet(const char* key) const
{
    for (size_t i = 0; i < Keys.size(); ++i) {
        if (std::strcmp(Keys[i], key) == 0)
            return set[i];
    }
    return false;
}

namespace {
QString orList(const TaskFilterFlags& flags, std::initializer_list<std::pair<const char*, char>> codes,
               const QString& field)
{
    QString list;
    for (const auto& [key, code] : codes) {
        if (!flags.isSet(key))
            continue;
        // With TaskLow and TaskHigh set the list becomes " TaskPRI ='0' or TaskPRI ='2'".
        list += (list.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" or ")) + field + QStringLiteral(" ='") +
                QLatin1Char(code) + QLatin1Char('\'');
    }
    return list;
}
} // namespace

QString BuildTaskQueryText(const TaskFilterFlags& flags, const QDate& d)
{
    QString dates;
    // These ifs overwrite dates instead of adding to it, so their order decides: with TaskToday
    // and TaskMonth both set, only the month clause is left.
    if (flags.isSet("TaskToday")) {
        const QString day = DateText::fromDate(d);
        dates = QStringLiteral(" TaskStartDate <=#%1# and TaskEndDate>=#%1#").arg(day);
    }
    if (flags.isSet("TaskWeek")) {
        // Overlap test: the start is compared with the week's last day and the end with its first,
        // so a task running through the whole week is found too.
        dates = QStringLiteral(" TaskStartDate <=#%1# and TaskEndDate>=#%2#")
                    .arg(DateText::fromDate(PeriodBounds::weekEnd(d)), DateText::fromDate(PeriodBounds::weekStart(d)));
    }
    if (flags.isSet("TaskMonth")) {
        dates = QStringLiteral(" TaskEndDate >= #%1-01# and TaskStartDate <= #%2#")
                    .arg(d.toString(QStringLiteral("yyyy-MM")), DateText::fromDate(PeriodBounds::monthEnd(d)));
    }
    if (flags.isSet("TaskYear")) {
        dates = QStringLiteral(" TaskEndDate >= #%1-01-01# and TaskStartDate <= #%1-12-31#")
                    .arg(d.toString(QStringLiteral("yyyy")));
    }
    if (flags.isSet("TaskAlldate"))
        dates = QStringLiteral(" 1=1");
    // No date flag means no rows, not an unfiltered list.
    if (dates.isEmpty())
        dates = QStringLiteral(" 1=0");

    const QString states = orList(
        flags,
        {{"TaskNotbegin", '0'}, {"TaskWorking", '1'}, {"TaskComplete", '2'}, {"TaskWaiting", '3'}, {"TaskDelay", '4'}},
        QStringLiteral("TaskStatus"));
    const QString priorities =
        orList(flags, {{"TaskLow", '0'}, {"TaskNormal", '1'}, {"TaskHigh", '2'}}, QStringLiteral("TaskPRI"));

    // The brackets keep the "or" terms from loosening the date clause, and 1=0 adds nothing to
    // them. A group with no flag set is false, so it empties the whole result.
    QString where = dates;
    where += states.isEmpty() ? QStringLiteral(" and (1=0)") : QStringLiteral(" and (1=0 or %1)").arg(states);
    where += priorities.isEmpty() ? QStringLiteral(" and (1=2)") : QStringLiteral(" and (1=0 or %1)").arg(priorities);
    return QStringLiteral("SELECT * from TTask where TaskDisplay='Y' and ") + where;
}

QString PlanFilterText(qint64 planFilter)
{
    if (planFilter == 0)
        return QStringLiteral(" and TaskID NOT IN (SELECT TaskID FROM PlanTask)");
    if (planFilter > 0)
        return QStringLiteral(" and TaskID IN (SELECT TaskID FROM PlanTask WHERE PlanID = %1)").arg(planFilter);
    return QString();
}
