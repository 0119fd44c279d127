#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

/// The selection flags of the plan list: the keys of the plan filter list whose nodes are checked
/// (five date ranges, four states, six plan kinds).
class PlanFilterFlags final
{
public:
    void clear() { m_set.clear(); }
    void set(const QString& key) { m_set.insert(key); }
    bool isSet(const QString& key) const { return m_set.contains(key); }

private:
    QSet<QString> m_set;
};

/// The statement of the plan list and the kinds whose groups it shows, in group order.
struct PlanListStatement
{
    QString sql;      ///< empty when no kind is selected: nothing is to be run
    QList<int> kinds; ///< plan kinds 1 to 6 whose flags are set
};

/// Builds the statement that selects the plans of the list: life plans by kind alone, the other kinds
/// whose period meets the date range around planDate; in any case one of the selected states. Only
/// program-made values (date texts, code digits) enter the text.
PlanListStatement BuildPlanListStatement(const PlanFilterFlags& flags, const QDate& planDate);

/// The statement of plans the filter cannot place: a kind outside 1 to 6 or a state outside 0 to 3.
QString UnplacedPlansStatement();
/// The plans of the "Other" group that the filters let through. Such a plan has an unknown kind or state; it is
/// put through the list's own condition with the unknown value read as one that passes (a kind chosen, the
/// state every choice lets through), so the dates and whatever is known of it are filtered as for every plan.
/// A plan that the list's condition places as it is stays out: it is listed already.
QString OtherPlansStatement(const PlanListStatement& statement);
