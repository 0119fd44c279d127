/*
 * Turns one line of English or Chinese text into a calendar entry or a task. A Reader runs a fixed
 * series of patterns over its own copy of the text; each phrase that is understood is replaced by
 * a cut mark and its meaning kept in the entry or in the Reader's fields. The order of the passes
 * matters, since a phrase cut by one can no longer be misread by a later one. What is left becomes
 * the title, and fillIn() then works out start, end and first day of a series from the collected
 * values. Phrases recognised but impossible are listed in unread.
 */
#include "core/quickadd/QuickAddParser.h"

#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace {
// Stands in the text for a phrase that was read, so that a place or the title never runs across it.
constexpr QChar kCut = QChar(0x1);

// One capture group, which the patterns built from it count on for their group numbers. Longer
// forms stand before their own beginnings, so that "tues" is not matched as "tue" where no word
// boundary follows.
const QString kEnWeekday =
    QStringLiteral("(monday|tuesday|wednesday|thursday|friday|saturday|sunday|mon|tues|tue|wed|thurs|thu|fri|sat|sun)");
// One capture group as well; "sept" stands before "sep" for the same reason.
const QString kEnMonth = QStringLiteral("(january|february|march|april|may|june|july|august|september|october|"
                                        "november|december|jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec)");
// A single character without a capture group. Patterns repeat it up to three times, enough for
// "二十三"; it also lets senseless runs through, which cnNumber() turns down with -1.
const QString kCnDigits = QStringLiteral("[0-9零〇一二两三四五六七八九十]");
const QString kCnWeekday = QStringLiteral("([一二三四五六日天1-7])");
// The weekday codes of iCalendar rules, indexed by weekday number minus one.
const QString kByDay[] = {QStringLiteral("MO"), QStringLiteral("TU"), QStringLiteral("WE"), QStringLiteral("TH"),
                          QStringLiteral("FR"), QStringLiteral("SA"), QStringLiteral("SU")};

// Unicode properties make \b and \w cover letters of all scripts. There is thus no word boundary
// between a Chinese character and a Latin letter or digit beside it, which is why the Chinese
// patterns do without \b.
QRegularExpression pattern(const QString& text)
{
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
}

// 1 (Monday) to 7 for an English weekday name or its short form.
int enWeekday(const QString& name)
{
    // Three letters are enough to tell the names apart, so "thurs" and "Thursday" both give 4. A
    // name not in the list gives 0, as indexOf() returns -1.
    static const QStringList starts{QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
                                    QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"),
                                    QStringLiteral("sun")};
    return int(starts.indexOf(name.left(3).toLower())) + 1;
}

// 1 to 12 from the first three letters, so "Sept" gives 9; 0 for anything else, which makes an
// invalid QDate.
int enMonth(const QString& name)
{
    static const QStringList starts{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return int(starts.indexOf(name.left(3).toLower())) + 1;
}

// 1 (Monday) to 7. Sunday has two names, 日 and 天; only the first is in the list, so the second is
// answered before the lookup. Digits stand for themselves, and the patterns admit only 1 to 7.
int cnWeekday(const QString& name)
{
    static const QString days = QStringLiteral("一二三四五六日");
    if (name == u"天")
        return 7;
    if (name.size() == 1 && name.at(0).isDigit())
        return name.toInt();
    return int(days.indexOf(name)) + 1;
}

// A number written in digits or in Chinese numerals up to 99 ("十五", "二十三", "两"); -1 for anything else.
int cnNumber(const QString& text)
{
    bool ok = false;
    const int plain = text.toInt(&ok);
    if (ok)
        return plain;
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    // The value of one numeral, -1 for a character that is none. 两 and 〇 are second forms of two
    // and zero and have no place of their own in the list.
    const auto digit = [](QChar c) {
        if (c == u'两')
            return 2;
        if (c == u'〇')
            return 0;
        return int(digits.indexOf(c));
    };
    // Without 十 only a single numeral is a number: "五" is 5, while "二三" gives -1.
    const qsizetype ten = text.indexOf(u'十');
    if (ten < 0)
        return text.size() == 1 ? digit(text.at(0)) : -1;
    if (text.size() > 3 || text.count(u'十') > 1)
        return -1;
    // The character before 十 counts the tens and the one after it the ones; either may be missing.
    // "十五" is 1 and 5, "二十" is 2 and 0, "二十三" is 2 and 3. A 十 in any other place gives -1.
    const int tens = ten == 0 ? 1 : (ten == 1 ? digit(text.at(0)) : -1);
    const int ones = ten == text.size() - 1 ? 0 : (ten + 2 == text.size() ? digit(text.at(ten + 1)) : -1);
    return tens < 0 || ones < 0 ? -1 : tens * 10 + ones;
}

// Digits, the words zero to ten, and "a" or "an" as 1, the last for "in a week" and "for an hour";
// -1 for anything else.
int enNumber(const QString& text)
{
    static const QStringList words{QStringLiteral("zero"),  QStringLiteral("one"),   QStringLiteral("two"),
                                   QStringLiteral("three"), QStringLiteral("four"),  QStringLiteral("five"),
                                   QStringLiteral("six"),   QStringLiteral("seven"), QStringLiteral("eight"),
                                   QStringLiteral("nine"),  QStringLiteral("ten")};
    const QString lower = text.toLower();
    if (lower == u"a" || lower == u"an")
        return 1;
    if (const qsizetype index = words.indexOf(lower); index >= 0)
        return int(index);
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : -1;
}

// The first day on or after `from` that is this weekday (1 Monday .. 7 Sunday).
QDate onOrAfter(const QDate& from, int weekday)
{
    // Adding 7 keeps the remainder from going negative: from a Friday to Monday it is (1 - 5 + 7)
    // % 7 = 3 days. The same weekday gives 0, so callers that want a later day pass tomorrow.
    return from.addDays((weekday - from.dayOfWeek() + 7) % 7);
}

// A day and month without a year: this year's, or next year's once this year's has passed; the next year that
// has the day for 29 February.
QDate nextYearly(const QDate& today, int month, int day)
{
    // Only 29 February needs more than two tries: asked for in March 2025, it fails for 2025, 2026
    // and 2027 and is found in 2028. If none of the eight years fits, the result is an invalid
    // date.
    for (int year = today.year(); year < today.year() + 8; ++year) {
        const QDate date(year, month, day);
        if (date.isValid() && date >= today)
            return date;
    }
    return {};
}

// The first day on or after `from` that has this day of the month.
QDate nextMonthDay(const QDate& from, int day)
{
    for (int step = 0; step < 13; ++step) {
        // Months are counted from the first of the month, as adding them to a 31st would be
        // shortened to the last day of a shorter month. Months without the day are passed over:
        // day 31 from 10 April gives 31 May.
        const QDate month = QDate(from.year(), from.month(), 1).addMonths(step);
        const QDate date(month.year(), month.month(), day);
        if (date.isValid() && date >= from)
            return date;
    }
    return {};
}

// A time of day read from the line: hours in 0..23 once its period is applied.
struct ClockTime
{
    // -1 means no hour was read, and toTime() refuses it.
    int hour = -1;
    int minute = 0;
    bool hasPeriod = false; // am/pm or a Chinese part of the day was given
    bool afternoon = false; // that period is after noon
};

// The range check behind every clock time. enTime() and cnTime pass their results through it, so a
// stored start is a real time of day.
std::optional<QTime> toTime(const ClockTime& time)
{
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59)
        return std::nullopt;
    return QTime(time.hour, time.minute);
}

// "7", "7:30", "7.30" with "am"/"pm", "noon", "midnight".
std::optional<ClockTime> enTime(const QString& hours, const QString& minutes, const QString& suffix,
                                const QString& word)
{
    ClockTime time;
    // Noon and midnight count as having a period, which keeps the later shifts for bare hours away
    // from them.
    if (!word.isEmpty()) {
        time.hour = word.toLower() == u"noon" ? 12 : 0;
        time.hasPeriod = true;
        time.afternoon = time.hour == 12;
        return time;
    }
    time.hour = hours.toInt();
    time.minute = minutes.isEmpty() ? 0 : minutes.toInt();
    if (!suffix.isEmpty()) {
        // Only hours 1 to 12 go with am or pm, so "13pm" is refused. The remainder below turns 12
        // into 0 before the afternoon is added: 12am is 0, 12pm is 12 and 7pm is 19.
        if (time.hour < 1 || time.hour > 12)
            return std::nullopt;
        time.hasPeriod = true;
        time.afternoon = suffix.at(0).toLower() == u'p';
        time.hour = time.hour % 12 + (time.afternoon ? 12 : 0);
    }
    if (!toTime(time))
        return std::nullopt;
    return time;
}

// The hour a Chinese part of the day gives to an hour of the clock face.
int cnPeriodHour(const QString& period, int hour)
{
    if (period == u"下午" || period == u"晚上" || period == u"傍晚" || period == u"今晚" || period == u"晚")
        return hour < 12 ? hour + 12 : hour;
    if (period == u"中午")
        return hour < 11 ? hour + 12 : hour;
    if (period == u"凌晨" || period == u"上午" || period == u"早上" || period == u"早晨")
        return hour == 12 ? 0 : hour;
    return hour;
}

// True for Han characters only; full-width punctuation does not count.
bool isCjk(QChar c)
{
    return c.script() == QChar::Script_Han;
}

// Joins the pieces left between the phrases that were read: Chinese pieces meet without a blank. A word that
// only led into a phrase read ("by" of "by Friday") goes with it.
QString joinPieces(const QString& text)
{
    static const QString trimmed = QStringLiteral(" \t,.;:，。；：、-");
    // The blank in front of the word is required, so that "on" at the end of "Jackson" is left
    // alone.
    static const QRegularExpression leadIn = pattern(QStringLiteral("\\s+(?:on|at|by|from|in|before|until|for)$"));
    QString title;
    const QStringList pieces = text.split(kCut);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString piece = pieces.at(i).simplified();
        // Only a piece with a cut after it can end in a lead-in word; the last piece keeps its
        // ending. The blank put in front lets a piece that is nothing but "by" match too.
        if (i + 1 < pieces.size()) {
            piece.prepend(u' ');
            piece = piece.remove(leadIn).simplified();
        }
        // Punctuation that stood beside a cut phrase would otherwise open or close the title or
        // sit between two joined pieces.
        while (!piece.isEmpty() && trimmed.contains(piece.back()))
            piece.chop(1);
        while (!piece.isEmpty() && trimmed.contains(piece.front()))
            piece.remove(0, 1);
        if (piece.isEmpty())
            continue;
        if (!title.isEmpty() && !(isCjk(title.back()) && isCjk(piece.front())))
            title += u' ';
        title += piece;
    }
    return title;
}

// Holds the state of reading one text: m_text loses the phrases already read, m_entry collects the
// result, and the other fields keep what fillIn() needs to combine at the end. An instance is good
// for one read().
class Reader
{
public:
    Reader(const QString& text, const QDate& today) : m_text(text), m_today(today) {}

    QuickAddEntry read();

private:
    /// Runs `handle` on each match of `expression`; a match it accepts is cut out of the text.
    void each(const QRegularExpression& expression, const std::function<bool(const QRegularExpressionMatch&)>& handle);
    void cut(const QRegularExpressionMatch& match);
    /// Takes the date a phrase named; an invalid one leaves the phrase unread. True when taken.
    bool setDate(const QDate& date, const QRegularExpressionMatch& match);
    // Records a phrase that has the form of a date, time or repeat but no possible value. It does
    // not touch the text; whether the words stay for the title depends on what the handler
    // returns.
    void unread(const QRegularExpressionMatch& match) { m_entry.unread.append(match.captured().simplified()); }

    void readTaskWords();
    void readRepeats();
    void readDates();
    void readTimes();
    void readLengths();
    void readPlaces();
    void fillIn();

    QString m_text;
    QDate m_today;
    QuickAddEntry m_entry;
    // m_end is set only together with m_start, by a time range; a single time sets m_start alone.
    std::optional<ClockTime> m_start;
    std::optional<ClockTime> m_end;
    // Lengths in minutes and in whole days; -1 while none was read.
    int m_minutes = -1;
    int m_days = -1;
    // The weekdays or day of the month the repeat falls on; the first occurrence is the first such day.
    QList<int> m_repeatWeekdays;
    // 0 while no day of the month was named.
    int m_repeatMonthDay = 0;
    // 今晚 names the evening: times without a part of the day are read as after noon.
    bool m_evening = false;
};

void Reader::each(const QRegularExpression& expression,
                  const std::function<bool(const QRegularExpressionMatch&)>& handle)
{
    // The whole text is matched from an offset instead of passing on the rest, so that lookbehinds
    // and ^ still see what stands before. An empty match ends the loop, since it would not move it
    // forward.
    qsizetype from = 0;
    while (from <= m_text.size()) {
        const QRegularExpressionMatch match = expression.match(m_text, from);
        if (!match.hasMatch() || match.capturedLength() == 0)
            return;
        if (handle(match)) {
            cut(match);
            // The cut has shrunk the phrase to one character, so the search goes on right behind
            // that mark. A refused match leaves the text as it was and is stepped over.
            from = match.capturedStart() + 1;
        } else {
            from = match.capturedEnd();
        }
    }
}

// The mark is neither a blank nor a letter or digit: \s does not run across it, and \b still holds
// for a word next to it.
void Reader::cut(const QRegularExpressionMatch& match)
{
    m_text.replace(match.capturedStart(), match.capturedLength(), kCut);
}

bool Reader::setDate(const QDate& date, const QRegularExpressionMatch& match)
{
    if (!date.isValid()) {
        unread(match);
        return false;
    }
    // A later call replaces an earlier date, so when two phrases name a day the one read by the
    // later pass wins, not the one further back in the text.
    m_entry.date = date;
    m_entry.dateGiven = true;
    return true;
}

QuickAddEntry Reader::read()
{
    // Text over the limit is not parsed at all. It becomes the title of an all-day entry for
    // today, and the reason goes into unread.
    if (m_text.size() > QuickAddParser::MaxLength) {
        m_entry.title = m_text.simplified();
        m_entry.unread.append(
            QStringLiteral("%1 characters (at most %2 are read)").arg(m_text.size()).arg(QuickAddParser::MaxLength));
        m_entry.date = m_today;
        m_entry.allDay = true;
        m_entry.endDate = m_today;
        return m_entry;
    }
    // A cut character typed by the user would look like a phrase already read, so it becomes a
    // blank first.
    m_text.replace(kCut, u' ');
    // The kind must be known first: a task takes only a date, and words about repeats, times,
    // lengths or places stay in its title.
    readTaskWords();
    // Repeats go before dates, as the date passes would otherwise take 周一 out of 每周一 as a single
    // day.
    if (m_entry.kind == QuickAddEntry::Kind::CalendarItem)
        readRepeats();
    readDates();
    if (m_entry.kind == QuickAddEntry::Kind::CalendarItem) {
        // Lengths follow the dates but precede the times: "for 1.25 hours" is 75 minutes, yet its
        // "1.25" also has the form of a clock time.
        readLengths();
        readTimes();
        each(pattern(QStringLiteral("\\ball[- ]day\\b|全天|整天")), [this](const QRegularExpressionMatch&) {
            m_entry.allDay = true;
            return true;
        });
        // Places come last because a place runs on until the next mark; a time still in the text
        // would become part of it.
        readPlaces();
    }
    m_entry.title = joinPieces(m_text);
    fillIn();
    return m_entry;
}

void Reader::readTaskWords()
{
    const auto task = [this](const QRegularExpressionMatch&) {
        m_entry.kind = QuickAddEntry::Kind::Task;
        return true;
    };
    each(pattern(QStringLiteral("^\\s*(?:todo|to-do|task)\\s*[:：]|\\b(?:todo|to-do)\\b|\\bremind me to\\b|"
                                "待办(?:事项)?[:：]?|提醒我|^\\s*任务[:：]")),
         task);
}

void Reader::readRepeats()
{
    // Writes the rule and also keeps the days, which fillIn() needs to find the first occurrence.
    // Monday and Wednesday give FREQ=WEEKLY;BYDAY=MO,WE.
    const auto weekly = [this](const QList<int>& days) {
        QStringList names;
        for (const int day : days)
            names.append(kByDay[day - 1]);
        m_entry.rule = QStringLiteral("FREQ=WEEKLY;BYDAY=%1").arg(names.join(u','));
        m_repeatWeekdays = days;
    };
    // False for a day outside 1 to 31, with no rule set; the callers then report the phrase.
    const auto monthly = [this](int day) {
        if (day < 1 || day > 31)
            return false;
        m_entry.rule = QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=%1").arg(day);
        m_repeatMonthDay = day;
        return true;
    };
    // English: "every Monday and Wednesday", "every weekday", "every 2 weeks", "every month on the 15th".
    each(pattern(QStringLiteral("\\b(?:every|each)\\s+month\\s+on\\s+the\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b|"
                                "\\bmonthly\\s+on\\s+the\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b|"
                                "\\bon\\s+the\\s+(\\d{1,2})(?:st|nd|rd|th)?\\s+of\\s+(?:every|each)\\s+month\\b")),
         [&](const QRegularExpressionMatch& match) {
             // Each of the three wordings has its own group and only one can be filled, so joining
             // them yields the number.
             const int day = QString(match.captured(1) + match.captured(2) + match.captured(3)).toInt();
             if (!monthly(day))
                 unread(match);
             return day >= 1 && day <= 31;
         });
    // Group 1 is the first weekday and group 2 all that follows. A repeated group keeps only its
    // last match, so the list is searched again name by name: "every Monday, Wed and Friday" gives
    // days 1, 3 and 5.
    each(pattern(QStringLiteral("\\b(?:every|each)\\s+%1s?((?:\\s*(?:,|and|&)\\s*%1s?)*)\\b").arg(kEnWeekday)),
         [&](const QRegularExpressionMatch& match) {
             QList<int> days{enWeekday(match.captured(1))};
             static const QRegularExpression more = pattern(kEnWeekday);
             for (auto it = more.globalMatch(match.captured(2)); it.hasNext();)
                 days.append(enWeekday(it.next().captured(1)));
             weekly(days);
             return true;
         });
    each(pattern(QStringLiteral("\\b(?:every|each)\\s+(\\d{1,3}|two|three|four|five|six|seven|eight|nine|ten|other)\\s+"
                                "(day|week|month|year)s?\\b")),
         [&](const QRegularExpressionMatch& match) {
             // "Every other week" means an interval of 2. An interval of 1 is the default of a
             // rule and is left out; 0 refuses the phrase, and the words stay in the text.
             const int interval = match.captured(1).toLower() == u"other" ? 2 : enNumber(match.captured(1));
             if (interval < 1)
                 return false;
             static const QHash<QString, QString> frequency{{QStringLiteral("day"), QStringLiteral("DAILY")},
                                                            {QStringLiteral("week"), QStringLiteral("WEEKLY")},
                                                            {QStringLiteral("month"), QStringLiteral("MONTHLY")},
                                                            {QStringLiteral("year"), QStringLiteral("YEARLY")}};
             m_entry.rule = QStringLiteral("FREQ=%1").arg(frequency.value(match.captured(2).toLower()));
             if (interval > 1)
                 m_entry.rule += QStringLiteral(";INTERVAL=%1").arg(interval);
             return true;
         });
    // Must run before the plain units below, which would take "every week" out of "every week day"
    // and leave "day" behind.
    each(pattern(
             QStringLiteral("\\b(?:every|each)\\s+(?:week\\s*day|work\\s*day|business\\s+day)\\b|\\bon\\s+weekdays\\b|"
                            "每(?:个)?工作日")),
         [&](const QRegularExpressionMatch&) {
             weekly({1, 2, 3, 4, 5});
             return true;
         });
    // The bare units come after all longer English wordings that begin with them. One of the two
    // groups is empty, so joining them gives the word; whatever is not a day, week or month is a
    // year.
    each(pattern(QStringLiteral(
             "\\b(?:every|each)\\s+(day|week|month|year)\\b|\\b(daily|weekly|monthly|yearly|annually)\\b")),
         [&](const QRegularExpressionMatch& match) {
             const QString word = (match.captured(1) + match.captured(2)).toLower();
             const QString frequency = word.startsWith(u"day") || word == u"daily" ? QStringLiteral("DAILY")
                                       : word.startsWith(u"week")                  ? QStringLiteral("WEEKLY")
                                       : word.startsWith(u"month")                 ? QStringLiteral("MONTHLY")
                                                                                   : QStringLiteral("YEARLY");
             m_entry.rule = QStringLiteral("FREQ=") + frequency;
             return true;
         });
    // Chinese: 每周一, 每周一和周三, 每月15号, 每隔两周, 每天, 每年.
    each(pattern(QStringLiteral("每(?:个)?月(%1{1,3})[号日]").arg(kCnDigits)),
         [&](const QRegularExpressionMatch& match) {
             if (!monthly(cnNumber(match.captured(1)))) {
                 unread(match);
                 return false;
             }
             return true;
         });
    each(pattern(
             QStringLiteral("每(?:个)?(?:周|星期|礼拜)%1((?:[和、,，及与]\\s*(?:周|星期|礼拜)?[一二三四五六日天1-7])*)")
                 .arg(kCnWeekday)),
         [&](const QRegularExpressionMatch& match) {
             QList<int> days{cnWeekday(match.captured(1))};
             // One character is enough to find each further day, since 周, 星期 and 礼拜 contain none
             // of the characters searched for: 每周一和周三 gives 1 and 3.
             static const QRegularExpression more = pattern(QStringLiteral("[一二三四五六日天1-7]"));
             for (auto it = more.globalMatch(match.captured(2)); it.hasNext();)
                 days.append(cnWeekday(it.next().captured()));
             weekly(days);
             return true;
         });
    // 每隔两周 gives FREQ=WEEKLY;INTERVAL=2 and 每3天 gives FREQ=DAILY;INTERVAL=3. A run of digits that
    // is no number comes back as -1 and is refused.
    each(pattern(QStringLiteral("每隔?(%1{1,3})(?:个)?(天|日|周|星期|礼拜|月|年)").arg(kCnDigits)),
         [&](const QRegularExpressionMatch& match) {
             const int interval = cnNumber(match.captured(1));
             if (interval < 1)
                 return false;
             const QString unit = match.captured(2);
             const QString frequency = unit == u"天" || unit == u"日" ? QStringLiteral("DAILY")
                                       : unit == u"月"                ? QStringLiteral("MONTHLY")
                                       : unit == u"年"                ? QStringLiteral("YEARLY")
                                                                      : QStringLiteral("WEEKLY");
             m_entry.rule = QStringLiteral("FREQ=") + frequency;
             if (interval > 1)
                 m_entry.rule += QStringLiteral(";INTERVAL=%1").arg(interval);
             return true;
         });
    each(pattern(QStringLiteral("每(?:个)?(天|日|周|星期|礼拜|月|年)")), [&](const QRegularExpressionMatch& match) {
        const QString unit = match.captured(1);
        m_entry.rule = unit == u"天" || unit == u"日" ? QStringLiteral("FREQ=DAILY")
                       : unit == u"月"                ? QStringLiteral("FREQ=MONTHLY")
                       : unit == u"年"                ? QStringLiteral("FREQ=YEARLY")
                                                      : QStringLiteral("FREQ=WEEKLY");
        return true;
    });
}

void Reader::readDates()
{
    const QDate today = m_today;
    // The week of a day: Monday to Sunday.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // English: relative days first, so that "the day after tomorrow" is not read as "tomorrow".
    each(pattern(QStringLiteral("\\b(?:the\\s+)?day\\s+after\\s+tomorrow\\b")), [&](const QRegularExpressionMatch& m) {
        setDate(today.addDays(2), m);
        return true;
    });
    each(pattern(QStringLiteral("\\b(today|tonight|tomorrow|tmrw)\\b")), [&](const QRegularExpressionMatch& m) {
        const QString word = m.captured(1).toLower();
        setDate(word.startsWith(u"tom") || word == u"tmrw" ? today.addDays(1) : today, m);
        // Once set, the evening stays set; readTimes() uses it to move a bare hour past noon.
        m_evening = m_evening || word == u"tonight";
        return true;
    });
    each(pattern(QStringLiteral("\\bin\\s+(\\d{1,3}|a|an|one|two|three|four|five|six|seven|eight|nine|ten)\\s+"
                                "(day|week)s?\\b")),
         [&](const QRegularExpressionMatch& m) {
             const int count = enNumber(m.captured(1));
             setDate(today.addDays(qint64(count) * (m.captured(2).toLower() == u"week" ? 7 : 1)), m);
             return true;
         });
    // "next Friday" is the Friday of next week; "this Friday" the one of this week; "Friday" and "on Fri" the
    // first one after today. A weekday without a word before it is a day only when no other phrase named one
    // ("Friday drinks on Friday").
    const auto weekdayDate = [&](const QRegularExpressionMatch& m) {
        // Counted from a Wednesday, "next Friday" is 9 days ahead and "this Monday" 2 days back.
        // "On Wednesday" is a week ahead, because the search starts tomorrow.
        const QString which = m.captured(1).toLower();
        const int weekday = enWeekday(m.captured(2));
        if (which == u"next")
            setDate(monday.addDays(7 + weekday - 1), m);
        else if (which == u"this")
            setDate(monday.addDays(weekday - 1), m);
        else
            setDate(onOrAfter(today.addDays(1), weekday), m);
        return true;
    };
    each(pattern(QStringLiteral("\\b(?:(next|this)\\s+|on\\s+)%1\\b").arg(kEnWeekday)), weekdayDate);
    // Without a year the day is first tried in 2000, a leap year: 29 February passes, while 31
    // April is reported as unread. A year that was given is used as it stands, even if the date
    // has passed.
    const auto dayMonth = [&](const QRegularExpressionMatch& m, const QString& yearText, int month, int day) {
        if (yearText.isEmpty())
            return setDate(QDate(2000, month, day).isValid() ? nextYearly(today, month, day) : QDate(), m);
        return setDate(QDate(yearText.toInt(), month, day), m);
    };
    each(pattern(QStringLiteral("\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b")), [&](const QRegularExpressionMatch& m) {
        return setDate(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()), m);
    });
    // Day before month is tried first. In "3 May 10:30" the other order would find "May 10" and
    // take the hour for the day.
    each(pattern(QStringLiteral("(?:\\b(?:on|from)\\s+)?(?:the\\s+)?\\b(\\d{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?%1\\.?"
                                "(?:,?\\s+(\\d{4}))?\\b")
                     .arg(kEnMonth)),
         [&](const QRegularExpressionMatch& m) {
             return dayMonth(m, m.captured(3), enMonth(m.captured(2)), m.captured(1).toInt());
         });
    each(pattern(
             QStringLiteral("(?:\\b(?:on|from)\\s+)?\\b%1\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b(?:,?\\s+(\\d{4})\\b)?")
                 .arg(kEnMonth)),
         [&](const QRegularExpressionMatch& m) {
             return dayMonth(m, m.captured(3), enMonth(m.captured(1)), m.captured(2).toInt());
         });
    // The empty first group keeps the weekday in group 2, where weekdayDate looks for it. Only
    // full names count here, so "sat" or "sun" as an ordinary word stays in the title.
    each(pattern(QStringLiteral("\\b()(monday|tuesday|wednesday|thursday|friday|saturday|sunday)\\b")),
         [&](const QRegularExpressionMatch& m) { return !m_entry.dateGiven && weekdayDate(m); });

    // Chinese.
    each(pattern(QStringLiteral("大后天|后天|明天|明日|今天|今日|今晚|明晚")), [&](const QRegularExpressionMatch& m) {
        const QString word = m.captured();
        const int days = word == u"大后天" ? 3 : word == u"后天" ? 2 : word.startsWith(u'明') ? 1 : 0;
        setDate(today.addDays(days), m);
        m_evening = m_evening || word.endsWith(u'晚');
        return true;
    });
    // 三天后 is today plus 3. The words 后 and 之后 are required; a number of days without them is a
    // length.
    each(pattern(QStringLiteral("(%1{1,3})(?:天|日)(?:后|之后)").arg(kCnDigits)),
         [&](const QRegularExpressionMatch& m) {
             const int days = cnNumber(m.captured(1));
             if (days < 0)
                 return false;
             setDate(today.addDays(days), m);
             return true;
         });
    // 下下 is tested before 下, as it begins with it too. From a Wednesday, 下周五 is 9 days ahead, 下下周五
    // 16, and 上周五 5 days back; a bare 周五 is the first one after today.
    each(pattern(QStringLiteral("(下下个?|下个?|本|这个?|上个?)?(?:周|星期|礼拜)%1").arg(kCnWeekday)),
         [&](const QRegularExpressionMatch& m) {
             const QString which = m.captured(1);
             const int weekday = cnWeekday(m.captured(2));
             if (which.startsWith(u"下下"))
                 setDate(monday.addDays(14 + weekday - 1), m);
             else if (which.startsWith(u'下'))
                 setDate(monday.addDays(7 + weekday - 1), m);
             else if (which.startsWith(u'上'))
                 setDate(monday.addDays(-7 + weekday - 1), m);
             else if (!which.isEmpty())
                 setDate(monday.addDays(weekday - 1), m);
             else
                 setDate(onOrAfter(today.addDays(1), weekday), m);
             return true;
         });
    each(pattern(QStringLiteral("(?:(\\d{4})年)?(%1{1,3})月(%1{1,3})[日号]").arg(kCnDigits)),
         [&](const QRegularExpressionMatch& m) {
             const int month = cnNumber(m.captured(2));
             const int day = cnNumber(m.captured(3));
             // Also catches the -1 of a numeral that cannot be read. Days the month lacks, such as
             // 2月30日, pass here and are refused in dayMonth.
             if (month < 1 || month > 12 || day < 1 || day > 31) {
                 unread(m);
                 return false;
             }
             return dayMonth(m, m.captured(1), month, day);
         });
    each(pattern(QStringLiteral("(下个?|本|这个?)月(%1{1,3})[日号]").arg(kCnDigits)),
         [&](const QRegularExpressionMatch& m) {
             // The month is stepped from its first day, so 下个月 also works from a 31st and in
             // December. An unreadable number or a day the month lacks makes an invalid date,
             // which setDate() reports.
             const QDate first =
                 QDate(today.year(), today.month(), 1).addMonths(m.captured(1).startsWith(u'下') ? 1 : 0);
             return setDate(QDate(first.year(), first.month(), cnNumber(m.captured(2))), m);
         });
}

void Reader::readTimes()
{
    // Not the tail of a number, nor an hour that a Chinese part of the day goes with.
    const QString notAfter = QStringLiteral("(?<![\\d:：.])(?<!上午|早上|早晨|凌晨|中午|下午|傍晚|晚上)");
    // Six groups: hour, minutes and am/pm; hour and minutes of a time without am/pm; noon or
    // midnight. Other code addresses them by offset, so a second clock in a pattern begins at
    // group 7. The lookahead after am/pm keeps "9 amazing" from being read as 9 am.
    const QString enClock =
        notAfter + QStringLiteral("(?:(\\d{1,2})(?:[:.](\\d{2}))?\\s*(a\\.?m\\.?|p\\.?m\\.?)(?![a-z])|"
                                  "(\\d{1,2})[:.](\\d{2})(?![\\d])|(noon|midnight))");
    // `at` is the number of the clock's first group. An unmatched group is an empty string, which
    // shows the alternative that was found.
    const auto clock = [](const QRegularExpressionMatch& m, int at) {
        if (!m.captured(at + 5).isEmpty())
            return enTime({}, {}, {}, m.captured(at + 5));
        if (!m.captured(at + 3).isEmpty())
            return enTime(m.captured(at + 3), m.captured(at + 4), {}, {});
        return enTime(m.captured(at), m.captured(at + 1), m.captured(at + 2), {});
    };
    // A bare hour ("9", "10:30") counts as a time only after "from", "between" or "at".
    const QString enLoose =
        notAfter + QStringLiteral("(?:(\\d{1,2})(?:[:.](\\d{2}))?\\s*(a\\.?m\\.?|p\\.?m\\.?)?(?![a-z\\d])|"
                                  "()()(noon|midnight))");
    const auto looseClock = [](const QRegularExpressionMatch& m, int at) {
        if (!m.captured(at + 5).isEmpty())
            return enTime({}, {}, {}, m.captured(at + 5));
        return enTime(m.captured(at), m.captured(at + 1), m.captured(at + 2), {});
    };
    // Both ends must be possible times, else the whole phrase is reported and left. In "2-3pm" the
    // start moves to 14, which is not after 15; in "11-1pm" it would be 23, after 13, and so stays
    // 11.
    const auto range = [this](std::optional<ClockTime> start, std::optional<ClockTime> end,
                              const QRegularExpressionMatch& m) {
        if (!start || !end) {
            unread(m);
            return false;
        }
        // "2-3pm" is two to three in the afternoon; "11-1pm" eleven in the morning to one.
        if (!start->hasPeriod && end->hasPeriod && end->afternoon && start->hour < 12 && start->hour + 12 <= end->hour)
            start->hour += 12;
        m_start = start;
        m_end = end;
        return true;
    };
    // "From" or "between" is enough to let both ends be bare hours. Ranges are read before single
    // times, which would otherwise cut out one end and leave the other in the title.
    each(pattern(QStringLiteral("\\b(?:from|between)\\s+%1\\s*(?:-|–|\\bto\\b|\\buntil\\b|\\btill\\b|\\band\\b)\\s*%1")
                     .arg(enLoose)),
         [&](const QRegularExpressionMatch& m) { return range(looseClock(m, 1), looseClock(m, 7), m); });
    each(pattern(
             QStringLiteral("(?:\\bat\\s+)?%1\\s*(?:-|–|\\bto\\b|\\buntil\\b|\\btill\\b)\\s*%2").arg(enLoose, enClock)),
         [&](const QRegularExpressionMatch& m) {
             // Both sides bare ("3-4") are no times: "at 3 to 4" must say at least one.
             return range(looseClock(m, 1), clock(m, 7), m);
         });
    // The first time read stands; later ones stay in the title. A time such as "25:00" leaves
    // m_start empty, so another one in the text can still be taken.
    each(pattern(QStringLiteral("(?:\\bat\\s+)?%1").arg(enClock)), [&](const QRegularExpressionMatch& m) {
        if (m_start)
            return false;
        m_start = clock(m, 1);
        if (!m_start)
            unread(m);
        return m_start.has_value();
    });
    // A bare hour is taken from the 24-hour clock: "at 9" is 09:00. The lookaheads leave longer
    // numbers and ordinals such as "at 5th" alone.
    each(pattern(QStringLiteral("\\bat\\s+(\\d{1,2})(?![\\d:.a-z])(?!\\s*(?:st|nd|rd|th)\\b)")),
         [&](const QRegularExpressionMatch& m) {
             if (m_start)
                 return false;
             m_start = enTime(m.captured(1), {}, {}, {});
             if (!m_start)
                 unread(m);
             return m_start.has_value();
         });

    // Chinese: 下午三点, 9点半, 9:30, 十点一刻, 9点到10点半, 下午3点至5点.
    const QString period = QStringLiteral("(上午|早上|早晨|凌晨|中午|下午|傍晚|晚上)?");
    // Eight groups: part of the day; hour and minutes with a colon; hour before 点 or 时; half,
    // quarter, three quarters; minutes. A second clock thus begins at group 9. The quarters
    // precede the minutes, or 十点一刻 would be read as 10:01 instead of 10:15.
    const QString cnClock = QStringLiteral("%1(?:(\\d{1,2})[:：](\\d{2})|(%2{1,3})(?:点钟?|时)"
                                           "(?:(半)|(一刻)|(三刻)|(%2{1,3})分?)?)")
                                .arg(period, kCnDigits);
    const auto cnTime = [this](const QRegularExpressionMatch& m, int at, const QString& inherited) {
        // The end of a range may leave out its part of the day and then takes the start's: 下午3点至5点
        // is 15:00 to 17:00.
        const QString part = m.captured(at).isEmpty() ? inherited : m.captured(at);
        ClockTime time;
        if (!m.captured(at + 1).isEmpty()) {
            time.hour = m.captured(at + 1).toInt();
            time.minute = m.captured(at + 2).toInt();
        } else {
            time.hour = cnNumber(m.captured(at + 3));
            time.minute = !m.captured(at + 4).isEmpty()   ? 30
                          : !m.captured(at + 5).isEmpty() ? 15
                          : !m.captured(at + 6).isEmpty() ? 45
                          : !m.captured(at + 7).isEmpty() ? cnNumber(m.captured(at + 7))
                                                          : 0;
        }
        if (time.hour < 0 || time.hour > 24 || time.minute < 0)
            return std::optional<ClockTime>();
        // A named evening applies only where the text gives no part of the day, so 今晚8点 is 20:00.
        const QString effective = part.isEmpty() && m_evening ? QStringLiteral("晚上") : part;
        time.hasPeriod = !effective.isEmpty();
        if (time.hasPeriod) {
            // A part of the day goes with a 12-hour clock only; 下午15点 is not read as a time.
            if (time.hour > 12)
                return std::optional<ClockTime>();
            time.hour = cnPeriodHour(effective, time.hour);
            time.afternoon = time.hour >= 12;
        }
        if (!toTime(time))
            return std::optional<ClockTime>();
        return std::optional<ClockTime>(time);
    };
    // "9:30" without a part of the day is read with the English times.
    const auto englishClock = [](const QRegularExpressionMatch& m) {
        return m.captured(1).isEmpty() && !m.captured(2).isEmpty();
    };
    each(pattern(QStringLiteral("从?%1\\s*(?:到|至|-|~|～|—)\\s*%1").arg(cnClock)),
         [&](const QRegularExpressionMatch& m) {
             if (englishClock(m))
                 return false;
             std::optional<ClockTime> start = cnTime(m, 1, {});
             std::optional<ClockTime> end = cnTime(m, 9, m.captured(1));
             // 上午11点到1点: an end before the start on the clock face is after noon.
             if (start && end && m.captured(9).isEmpty() && end->hour < start->hour && end->hour < 12)
                 end->hour += 12;
             return range(start, end, m);
         });
    each(pattern(cnClock), [&](const QRegularExpressionMatch& m) {
        if (m_start || englishClock(m))
            return false;
        m_start = cnTime(m, 1, {});
        if (!m_start)
            unread(m);
        return m_start.has_value();
    });
    // An evening named by "tonight" or 今晚 makes a bare English hour one after noon.
    if (m_start && m_evening && !m_start->hasPeriod && m_start->hour < 12)
        m_start->hour += 12;
}

void Reader::readLengths()
{
    // Groups: amount, a half before the unit, unit, a half after it, and "half an hour". The
    // closing \b keeps the "m" of "for a meeting" from counting as a minute.
    each(pattern(
             QStringLiteral("\\bfor\\s+(?:(\\d+(?:\\.\\d+)?|an?|one|two|three|four|five|six|seven|eight|nine|ten)"
                            "(\\s+and\\s+a\\s+half)?\\s*(hours?|hrs?|h|minutes?|mins?|m|days?)(\\s+and\\s+a\\s+half)?|"
                            "(half\\s+an\\s+hour))\\b")),
         [&](const QRegularExpressionMatch& m) {
             if (!m.captured(5).isEmpty()) {
                 m_minutes = 30;
                 return true;
             }
             bool ok = false;
             // "1.5" is read as a decimal, words by enNumber(). "An hour and a half" is 1 plus
             // 0.5, so 90 minutes.
             double amount = m.captured(1).toDouble(&ok);
             if (!ok)
                 amount = enNumber(m.captured(1));
             if (!m.captured(2).isEmpty() || !m.captured(4).isEmpty())
                 amount += 0.5;
             const QString unit = m.captured(3).toLower();
             if (unit.startsWith(u'd')) {
                 // Only whole days from 1 to 366 count; "one and a half days" is refused and stays
                 // in the title.
                 if (amount < 1 || amount > 366 || amount != int(amount))
                     return false;
                 m_days = int(amount);
                 return true;
             }
             // Rounded to the nearest minute and limited to one week, 10080 minutes.
             const int minutes = int(amount * (unit.startsWith(u'h') ? 60 : 1) + 0.5);
             if (minutes < 1 || minutes > 7 * 24 * 60)
                 return false;
             m_minutes = minutes;
             return true;
         });
    // 两个半小时 has amount 2 and the extra half, which makes 150 minutes. The closing lookahead
    // refuses 3小时后, which names a moment and not a length.
    each(pattern(
             QStringLiteral(
                 "(?:持续|时长|用时)?(?:(半)(?:个)?(?:小时|钟头)|(%1{1,3}|\\d+\\.\\d+)(?:个)?(半)?(小时|钟头|分钟|天)"
                 "(?!后|之后))")
                 .arg(kCnDigits)),
         [&](const QRegularExpressionMatch& m) {
             if (!m.captured(1).isEmpty()) {
                 m_minutes = 30;
                 return true;
             }
             bool ok = false;
             double amount = m.captured(2).toDouble(&ok);
             if (!ok)
                 amount = cnNumber(m.captured(2));
             // Tested before the half is added, so that the -1 of an unreadable number cannot
             // pass; no later check looks for a value that is too low.
             if (amount <= 0)
                 return false;
             if (!m.captured(3).isEmpty())
                 amount += 0.5;
             if (m.captured(4) == u"天") {
                 if (amount > 366 || amount != int(amount))
                     return false;
                 m_days = int(amount);
                 return true;
             }
             const int minutes = int(amount * (m.captured(4) == u"分钟" ? 1 : 60) + 0.5);
             if (minutes > 7 * 24 * 60)
                 return false;
             m_minutes = minutes;
             return true;
         });
}

void Reader::readPlaces()
{
    // "at" leads a place that is a name ("at Room 2", "at Bistro"), not "look at the report"; "@" leads any.
    each(pattern(QStringLiteral("(?:\\bat\\s+(?=[\\p{Lu}\\p{Lo}\\d])|@\\s*)([^\\x{1},;]*[^\\x{1}\\s,.;])")),
         [&](const QRegularExpressionMatch& m) {
             // "at 25:00" was no time, nor is it a place.
             if (!m_entry.location.isEmpty() || m_entry.unread.contains(m.captured().simplified()))
                 return false;
             m_entry.location = m.captured(1).simplified();
             return true;
         });
    // 在会议室开会: a place runs to the first word that ends a place name, else to the next phrase read.
    static const QRegularExpression cnPlace =
        pattern(QStringLiteral("(?:^|(?<=[\\x{1}\\s，,]))在([^\\x{1}\\s，,。；;]+)"));
    static const QString placeEnds = QStringLiteral("室厅楼馆店园场院家层区路街门堂所站司校寓舍屋");
    const QRegularExpressionMatch m = cnPlace.match(m_text);
    if (!m.hasMatch() || !m_entry.location.isEmpty())
        return;
    // From 会议室开会 the loop keeps 会议室, as 室 is the first character that ends a place. Without such a
    // character the whole run is the place.
    QString place = m.captured(1);
    for (qsizetype i = 0; i < place.size(); ++i) {
        if (placeEnds.contains(place.at(i))) {
            place.truncate(i + 1);
            break;
        }
    }
    m_entry.location = place;
    // Only 在 and the kept place are cut, so 开会 remains for the title. This is why each(), which
    // cuts a whole match, is not used here.
    m_text.replace(m.capturedStart(), 1 + place.size(), kCut);
}

void Reader::fillIn()
{
    // A task is not given today's date when none was named; its end simply equals its date.
    if (m_entry.kind == QuickAddEntry::Kind::Task) {
        m_entry.endDate = m_entry.date;
        return;
    }
    if (!m_entry.dateGiven)
        m_entry.date = m_today;
    // A series starts on its first day: the first weekday or day of the month it names on or after the date.
    if (!m_repeatWeekdays.isEmpty()) {
        QDate first;
        // Takes the earliest of the named days. From a Tuesday, Monday is 6 days ahead and
        // Wednesday 1, so the series starts on Wednesday.
        for (const int weekday : std::as_const(m_repeatWeekdays)) {
            const QDate day = onOrAfter(m_entry.date, weekday);
            if (!first.isValid() || day < first)
                first = day;
        }
        m_entry.date = first;
        m_entry.dateGiven = true;
    } else if (m_repeatMonthDay > 0) {
        m_entry.date = nextMonthDay(m_entry.date, m_repeatMonthDay);
        m_entry.dateGiven = true;
    }
    // All that follows counts from the date, so an invalid one is replaced by today and the rule
    // reported.
    if (!m_entry.date.isValid()) {
        m_entry.unread.append(m_entry.rule);
        m_entry.date = m_today;
    }
    // A length in days makes the entry all-day even if a time was read.
    if (m_days > 0 || !m_start)
        m_entry.allDay = true;
    if (m_entry.allDay) {
        // The end date is the last day itself: three days from Monday end on Wednesday, 2 days
        // later.
        m_entry.endDate = m_entry.date.addDays(std::max(m_days, 1) - 1);
        return;
    }
    // m_start always holds a valid time here: it was checked when read, and the later shifts add
    // 12 only to hours below 12.
    m_entry.start = *toTime(*m_start);
    // The end is wall-clock time: a length runs on the clock face, also across a change of the clocks.
    qint64 minutes = m_minutes > 0 ? m_minutes : QuickAddParser::DefaultMinutes;
    // An end that was read overrides a length. An end not after the start belongs to the next day:
    // 22:00 to 02:00 is 1320 to 120 + 1440 = 1560, so 240 minutes.
    if (m_end) {
        const int startMinute = m_start->hour * 60 + m_start->minute;
        int endMinute = m_end->hour * 60 + m_end->minute;
        if (endMinute <= startMinute)
            endMinute += 24 * 60;
        minutes = endMinute - startMinute;
    }
    const qint64 total = m_start->hour * 60 + m_start->minute + minutes;
    // Whole days of the total move the end date and the rest is the time: 1560 minutes are one day
    // and 120 minutes, so the entry ends at 02:00 on the next day.
    m_entry.endDate = m_entry.date.addDays(total / (24 * 60));
    m_entry.end = QTime(0, 0).addSecs(int(total % (24 * 60)) * 60);
}
} // namespace

// `today` is the only source of the current day, so the same text and day give the same entry.
// Each call uses a new Reader, and nothing read carries over to the next.
QuickAddEntry QuickAddParser::parse(const QString& text, const QDate& today)
{
    return Reader(text, today).read();
}
