/*
 * Moves plans between Plan objects and rows of the TPlan table, and finds the plans whose period
 * lies inside a given one. Loading and saving work on a single row through TableRow and map its
 * columns by name; deleting and the nested search run SQL with bound values. Both kinds of write
 * sit in a transaction that is committed only after the row work succeeded. A failure shows in the
 * result, and its message is left in m_lastError for the caller to read.
 */
#include "core/plans/PlanStore.h"

#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

namespace {
const QString kTable = QStringLiteral("TPlan");
const QString kKey = QStringLiteral("PlanID");

// Dates are stored as texts; a time of day in the parsed value is dropped.
QDate storedDay(const TableRow& row, const QString& field)
{
    return DateText::toDateTime(row.fieldText(field)).date();
}
} // namespace

PlanStore::PlanStore(TDM& dm) : m_dm(dm) {}

std::optional<Plan> PlanStore::load(qint64 id)
{
    TableRow row(m_dm, kTable);
    if (!row.open(kKey, id)) {
        m_lastError = row.lastError();
        return std::nullopt;
    }
    // A failed read and a missing row both give nullopt. Clearing the message here is what tells
    // them apart: after a missing row lastError() is empty.
    m_lastError.clear();
    if (row.isEmpty())
        return std::nullopt;
    Plan plan;
    plan.id = row.field(kKey).toLongLong();
    plan.kind = row.field(QStringLiteral("ModuleID")).toInt();
    // A life plan is stored without a plan date, so the column is not read for it.
    if (plan.kind != PlanKind::Life)
        plan.planDate = storedDay(row, QStringLiteral("PlanTime"));
    plan.first = storedDay(row, QStringLiteral("PlanStartDate"));
    plan.last = storedDay(row, QStringLiteral("PlanEndDate"));
    plan.title = row.fieldText(QStringLiteral("PlanTitle")).trimmed();
    plan.status = row.fieldText(QStringLiteral("PlanStatus"));
    plan.main = row.fieldBytes(QStringLiteral("PlanContent"));
    plan.capability = row.fieldBytes(QStringLiteral("PlanContent2"));
    plan.summary = row.fieldBytes(QStringLiteral("ZJ1"));
    return plan;
}

bool PlanStore::save(Plan& plan, const QDate& today)
{
    // Each save writes a fresh PlanAutoID, for a changed plan as well as for a new one.
    const QString guid = TDM::NewGuid();
    qint64 rowId = -1;
    bool ok = false;
    {
        TDM::Transaction work(m_dm);
        TableRow row(m_dm, kTable);
        // A new plan has no key to open by. The fresh guid finds no row, and as the same guid is
        // written below, the post creates the row that carries it.
        ok = plan.id == 0 ? row.open(QStringLiteral("PlanAutoID"), guid) : row.open(kKey, plan.id);
        if (ok) {
            try {
                const QString day = DateText::storedDate(today);
                row.setField(QStringLiteral("PlanAutoID"), guid);
                row.setField(QStringLiteral("ModuleID"), plan.kind);
                // A life plan has no plan date.
                row.setField(QStringLiteral("PlanTime"), plan.kind == PlanKind::Life
                                                             ? QVariant(QMetaType(QMetaType::QString))
                                                             : QVariant(DateText::storedDate(plan.planDate)));
                row.setField(QStringLiteral("PlanStatus"), plan.status);
                // An invalid day is skipped rather than written as null, so an existing row keeps
                // the start or end it holds.
                if (plan.first.isValid())
                    row.setField(QStringLiteral("PlanStartDate"), DateText::storedDate(plan.first));
                if (plan.last.isValid())
                    row.setField(QStringLiteral("PlanEndDate"), DateText::storedDate(plan.last));
                row.setField(QStringLiteral("PlanTitle"), plan.title);
                row.setField(QStringLiteral("CreateTime"), day);
                row.setField(QStringLiteral("OperateTime"), day);
                row.setField(QStringLiteral("PlanContent"), plan.main);
                row.setField(QStringLiteral("PlanContent2"), plan.capability);
                row.setField(QStringLiteral("ZJ1"), plan.summary);
                ok = row.post();
                if (!ok)
                    m_lastError = row.lastError();
            } catch (const DataError& error) {
                m_lastError = QString::fromUtf8(error.what());
                ok = false;
            }
        } else {
            m_lastError = row.lastError();
        }
        // The key is read while the row object still exists, but reaches the plan only after the
        // commit. A failed save therefore leaves plan.id alone, and a new plan stays new.
        rowId = row.rowId();
        ok = ok && work.commit();
    }
    if (ok)
        plan.id = rowId;
    else if (m_lastError.isEmpty())
        m_lastError = m_dm.lastError();
    return ok;
}

PlanStore::Removed PlanStore::remove(qint64 id)
{
    int removed = 0;
    bool committed = false;
    {
        TDM::Transaction work(m_dm);
        removed = m_dm.ExecSql(QStringLiteral("DELETE FROM TPlan WHERE PlanID = ?"), {id});
        committed = removed > 0 && work.commit();
    }
    m_lastError = m_dm.lastError();
    // No deleted row can mean two things: without a database message the id was not there, with
    // one the statement failed.
    if (removed == 0 && m_lastError.isEmpty())
        return Removed::Gone;
    return committed ? Removed::Yes : Removed::Failed;
}

RowVersion PlanStore::version(qint64 id)
{
    return RowVersion(m_dm, kTable, kKey, id);
}

QList<LinkedPlan> PlanStore::nestedIn(int kind, const PlanPeriod& period)
{
    QList<LinkedPlan> plans;
    const bool life = kind == PlanKind::Life;
    // A day plan has no smaller kind, and a dated kind needs a start to compare with. A life plan
    // passes without a period because its query has no date condition.
    if (!PlanKind::isKnown(kind) || kind >= PlanKind::Day || (!life && !period.first.isValid()))
        return plans;
    // Smaller periods have higher kind numbers: with 3 bound, kinds 4 to 6 are selected. The
    // parameters must follow the order of the question marks, and the loop below reads the columns
    // by their position in this SELECT.
    const QString sql =
        QStringLiteral("SELECT PlanID, ModuleID, PlanTitle, PlanStartDate, PlanEndDate FROM TPlan WHERE "
                       "ModuleID > ? AND ModuleID <= 6") +
        (life ? QString() : QStringLiteral(" AND PlanStartDate >= ? AND PlanEndDate <= ?")) +
        QStringLiteral(" ORDER BY ModuleID, PlanStartDate, PlanID");
    QVariantList params{kind};
    if (!life)
        params << DateText::storedDate(period.first) << DateText::storedDate(period.last);
    DataSet rows;
    // A failed query also returns the empty list; only the message differs.
    if (!m_dm.OpenQueryInto(rows, sql, params)) {
        m_lastError = m_dm.lastError();
        return plans;
    }
    plans.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        LinkedPlan plan;
        plan.planId = rows.value(r, 0).toLongLong();
        plan.kind = rows.value(r, 1).toInt();
        plan.title = rows.value(r, 2).toString().trimmed();
        plan.first = DateText::toDateTime(rows.value(r, 3).toString()).date();
        plan.last = DateText::toDateTime(rows.value(r, 4).toString()).date();
        plans.append(plan);
    }
    return plans;
}
