// Pieces shared by the benchmarks of the scheduler control.
#pragma once

#include "widgets/scheduler/SchedulerView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace SchedulerBench {
/// A moment as wall-clock seconds, without time-zone work.
inline qint64 wallSeconds(const QDateTime& moment)
{
    return moment.date().toJulianDay() * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

/// Items sorted by start, with their times as plain numbers, so that the source costs next to nothing.
class SortedSource final : public SchedulerSource
{
public:
    explicit SortedSource(const QList<SchedulerItem>& all) : m_items(all.cbegin(), all.cend())
    {
        std::sort(m_items.begin(), m_items.end(),
                  [](const SchedulerItem& a, const SchedulerItem& b) { return a.start < b.start; });
        for (const SchedulerItem& item : m_items) {
            m_starts.push_back(wallSeconds(item.start));
            m_ends.push_back(wallSeconds(item.end));
        }
    }

    QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const override
    {
        QList<SchedulerItem> result;
        const qint64 f = wallSeconds(from);
        const qint64 t = wallSeconds(to);
        // No item lasts more than a week, so starts earlier than a week before `from` cannot reach it.
        auto it = std::lower_bound(m_starts.cbegin(), m_starts.cend(), f - 7 * 86400);
        for (auto i = size_t(it - m_starts.cbegin()); i < m_starts.size() && m_starts.at(i) < t; ++i) {
            if (m_ends.at(i) > f || m_starts.at(i) >= f)
                result.append(m_items.at(i));
        }
        return result;
    }

private:
    std::vector<SchedulerItem> m_items;
    std::vector<qint64> m_starts;
    std::vector<qint64> m_ends;
};

/// Time of one view change followed by a full paint, in milliseconds.
template <typename Change> double timedView(SchedulerView& view, QImage& canvas, Change change)
{
    QElapsedTimer timer;
    timer.start();
    change();
    QPainter painter(&canvas);
    view.render(&painter);
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace SchedulerBench
