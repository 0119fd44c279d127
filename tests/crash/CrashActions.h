#pragma once

#include <QByteArray>
#include <QString>

/// The numbered actions of the crash writer and what each leaves behind, shared by the writer and the test
/// that checks its files. Action n is a task save, a series save or a settings write, by n % 3.
namespace CrashActions {
enum class Kind
{
    Task,
    Series,
    Settings
};

inline Kind kindOf(int n)
{
    return static_cast<Kind>(n % 3);
}

/// Series saves rewrite one of a few series again and again, as a user edits the same series.
inline constexpr int SeriesSlots = 4;
inline int seriesSlot(int n)
{
    return (n / 3) % SeriesSlots;
}
inline QString seriesId(int slot)
{
    return QStringLiteral("{CRASH-SERIES-%1}").arg(slot);
}
/// Exceptions and changed occurrences a series save writes: their number changes from save to save.
inline int childCount(int n)
{
    return 1 + (n / 3) % 5;
}

inline QString taskId(int n)
{
    return QStringLiteral("{CRASH-TASK-%1}").arg(n);
}

/// Body i (0 to 2) of action n: a few kilobytes of HTML, so that a save spans many database pages.
inline QByteArray body(int n, int i)
{
    QByteArray html = "<html><body>";
    for (int line = 0; line < 40 + (n + i) % 30; ++line)
        html += "<p>Action " + QByteArray::number(n) + " body " + QByteArray::number(i) + " line " +
                QByteArray::number(line) + ": the quick brown fox jumps over the lazy dog.</p>";
    return html + "</body></html>";
}

/// Settings writes set these keys, each to a value naming the action.
inline constexpr int SettingsKeys = 5;
inline QString settingsSection()
{
    return QStringLiteral("CRASH");
}
inline QString settingsKey(int k)
{
    return QStringLiteral("Key%1").arg(k);
}
inline QString settingsValue(int n, int k)
{
    return QStringLiteral("%1 %2 %3").arg(n).arg(k).arg(QString(60, QLatin1Char('x')));
}
} // namespace CrashActions
