/*
 * Works out the calendar period a plan covers from its kind and any one day inside that period,
 * along with the line that shows it. ComputePlanPeriod() sets the two days first, since the line
 * is built from their text through start() and end(). With no period both days stay null and the
 * line is the bare kind name.
 */
#include "core/plans/PlanPeriod.h"

#include "core/storage/DateText.h"

QString PlanPeriod::start() const
{
    return first.isValid() ? DateText::fromDate(first) : QString();
}

QString PlanPeriod::end() const
{
    return last.isValid() ? DateText::fromDate(last) : QString();
}

PlanPeriod ComputePlanPeriod(int kind, const QDate& date, const QString& kindName)
{
    PlanPeriod period;
    if (kind == PlanKind::Life || !PlanKind::isKnown(kind) || !date.isValid()) {
        period.line = kindName;
        return period;
    }
    const int year = date.year();
    switch (kind) {
    case PlanKind::Year:
        period.first = QDate(year, 1, 1);
        period.last = QDate(year, 12, 31);
        period.line = kindName + QStringLiteral(": ") + period.start().left(4);
        break;
    case PlanKind::Quarter: {
        // Integer division finds the quarter's first month: for August (8 - 1) / 3 * 3 + 1 = 7, so
        // the quarter runs from 1 July to 30 September.
        const int firstMonth = (date.month() - 1) / 3 * 3 + 1;
        period.first = QDate(year, firstMonth, 1);
        period.last = period.first.addMonths(3).addDays(-1);
        break;
    }
    case PlanKind::Month:
        period.first = QDate(year, date.month(), 1);
        period.last = QDate(year, date.month(), date.daysInMonth());
        period.line = kindName + QStringLiteral(": ") + period.start().left(7);
        break;
    case PlanKind::Week:
        // Monday starts the week and Sunday ends it.
        period.first = date.addDays(1 - date.dayOfWeek());
        period.last = period.first.addDays(6);
        break;
    default:
        period.first = date;
        period.last = date;
        period.line = kindName + QStringLiteral(": ") + period.start();
        break;
    }
    if (kind == PlanKind::Quarter || kind == PlanKind::Week)
        period.line = kindName + QStringLiteral(": ") + period.start() + QStringLiteral(" \u2013 ") + period.end();
    return period;
}
