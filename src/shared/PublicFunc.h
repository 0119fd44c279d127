#pragma once

#include "core/common/PeriodBounds.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class ActionListRichEdit;
class Prompter;
class THelpForm;
class WindowKit;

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

/// Helpers shared by every window. One instance lives for the whole run. The windows it hands out come
/// from the kit, made by the layer above.
class TPF final
{
public:
    TPF(Prompter& prompter, WindowKit& kit);
    ~TPF();
    TPF(const TPF&) = delete;
    TPF& operator=(const TPF&) = delete;

    Prompter& prompter() const { return m_prompter; }

    /// Opens the help window at the page of a help topic code ("Introduction.htm" for an unknown code).
    void ShowHelpTopic(int code);
    /// Opens the help window at a page of the current language's help file; a missing file or page is
    /// reported with "Open help file error!".
    void OpenHelpPage(const QString& page);
    /// The help window, nullptr until help was first opened. It stays for the rest of the run.
    THelpForm* helpForm() const;

    /// The rich-text command list shared by every window for the run; made on first use. Its commands act
    /// on the body editor that last had the focus.
    ActionListRichEdit& actionListRichEdit();

    /// Sets result to the item paired with value in the parallel lists (the last equal entry wins; empty when
    /// none). Lists of different length or an empty value are reported, and result is left as it was.
    void LookupItemByValue(const QStringList& items, const QStringList& values, const QString& value,
                           QString& result) const;

    /// A question naming the record it asks about: the name in quotes after it, cut short when very long; the
    /// question alone for an empty name.
    static QString NamedQuestion(const QString& question, const QString& name);

    /// The Monday of d's week, same wall-clock time of day (moved past a clock change that skips it).
    static QDateTime WeekStart(const QDateTime& d) { return PeriodBounds::weekStart(d); }
    /// The Sunday of d's week, same wall-clock time of day (moved past a clock change that skips it).
    static QDateTime WeekEnd(const QDateTime& d) { return PeriodBounds::weekEnd(d); }
    /// The start of the last day of d's month; an invalid QDateTime for an invalid d.
    static QDateTime MonthEnd(const QDateTime& d) { return PeriodBounds::monthEnd(d); }
    /// The Monday of the date's week.
    static QDate WeekStart(const QDate& d) { return PeriodBounds::weekStart(d); }
    /// The Sunday of the date's week.
    static QDate WeekEnd(const QDate& d) { return PeriodBounds::weekEnd(d); }
    /// The last day of the date's month; an invalid QDate for an invalid d.
    static QDate MonthEnd(const QDate& d) { return PeriodBounds::monthEnd(d); }
    /// Splits text at every separator. Pieces are not trimmed; separators at the start or side by side give
    /// empty pieces, a separator at the very end gives none.
    static void SplitText(const QString& text, QChar separator, QStringList& list);

private:
    Prompter& m_prompter;
    WindowKit& m_kit;
};
