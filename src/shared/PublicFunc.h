#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Prompter;

/// Help topic codes and the help page each names.
namespace HelpTopic {
inline constexpr int Introduction = 100001;
inline constexpr int Calendar = 101001;
inline constexpr int CalendarEvent = 101002;
inline constexpr int Task = 102001;
inline constexpr int TaskEdit = 102002;
inline constexpr int Plan = 103001;
inline constexpr int PlanEdit = 103002;
inline constexpr int Templates = 110001;
inline constexpr int Option = 112001;

/// The page of a topic code; "Introduction.htm" for a code the table lacks.
QString pageFor(int code);
/// Every page a topic code can name.
QStringList allPages();
} // namespace HelpTopic

/// Helpers shared by every window. One instance lives for the whole run.
class TPF final
{
public:
    explicit TPF(Prompter& prompter);

    Prompter& prompter() const { return m_prompter; }

    /// Sets result to the item paired with value in the parallel lists (the last equal entry wins; empty when
    /// none). Lists of different length or an empty value are reported, and result is left as it was.
    void LookupItemByValue(const QStringList& items, const QStringList& values, const QString& value,
                           QString& result) const;

    /// The Monday of d's week, same time of day.
    static QDateTime WeekStart(const QDateTime& d);
    /// The Sunday of d's week, same time of day.
    static QDateTime WeekEnd(const QDateTime& d);
    /// The last day of d's month at midnight; an invalid QDateTime for an invalid d.
    static QDateTime MonthEnd(const QDateTime& d);
    /// Splits text at every separator. Pieces are not trimmed; separators at the start or side by side give
    /// empty pieces, a separator at the very end gives none.
    static void SplitText(const QString& text, QChar separator, QStringList& list);

private:
    Prompter& m_prompter;
};
