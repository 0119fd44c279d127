/*
 * Checks what typed English and Chinese lines become as calendar items or tasks. Each language row
 * is parsed against a fixed day, flattened by record and compared as one text, so a wrong field
 * shows beside the right ones. Two further tests pass the parsed entry on to QuickAddStore, for
 * the reason it cannot be saved and for the lines shown before saving. Since today is handed to
 * the parser, the expected dates hold whenever the tests run.
 */
#include "core/quickadd/QuickAddParser.h"
#include "core/quickadd/QuickAddStore.h"

#include <QTest>

// What a line must give, in one text: "event|title|start|end|place|rule" with times for a timed item and days
// for an all-day one (its last day as end), "task|title|day"; "|?phrase" for each phrase not understood.
static QString record(const QuickAddEntry& entry)
{
    QStringList parts;
    if (entry.kind == QuickAddEntry::Kind::Task) {
        parts = {QStringLiteral("task"), entry.title, entry.date.toString(Qt::ISODate)};
    } else {
        // An all-day entry prints its days alone, so whatever its start and end times hold is not
        // compared.
        const auto at = [&](const QDate& day, const QTime& time) {
            return entry.allDay ? day.toString(Qt::ISODate)
                                : day.toString(Qt::ISODate) + u' ' + time.toString(QStringLiteral("HH:mm"));
        };
        // Place and rule keep their positions when empty: a plain event ends in "||", and one with
        // an unread phrase has "|||?" before that phrase.
        parts = {QStringLiteral("event"),      entry.title,    at(entry.date, entry.start),
                 at(entry.endDate, entry.end), entry.location, entry.rule};
    }
    for (const QString& phrase : entry.unread)
        parts.append(u'?' + phrase);
    return parts.join(u'|');
}

// Qt Test runs the private slots and feeds each one the rows of the slot with the same name plus
// "_data". The helpers above the slots section stay outside it, so they are not run as tests.
class TestQuickAddParser final : public QObject
{
    Q_OBJECT

private:
    // Wednesday 10 March 2027 unless a row says otherwise.
    static inline const QDate kToday{2027, 3, 10};

    static void row(const char* text, const char* expected, QDate today = kToday)
    {
        // The line itself is the row's name, so a failure shows what was typed. It goes through
        // "%s" so that a percent sign in it is not read as a format. The values must follow the
        // order of the columns.
        QTest::addRow("%s", text) << QString::fromUtf8(text) << today << QString::fromUtf8(expected);
    }

    // Has to run before the first row is added, because a row's values are matched to the columns
    // already declared, by position and type.
    static void columns()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
    }

    static void check()
    {
        // The fetched names and types must match those declared in columns, or the test stops
        // here.
        QFETCH(QString, text);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        QCOMPARE(record(QuickAddParser::parse(text, today)), expected);
    }

private Q_SLOTS:
    void english_data()
    {
        columns();
        // Days and times.
        row("Lunch with Ann tomorrow 12:30", "event|Lunch with Ann|2027-03-11 12:30|2027-03-11 13:30||");
        row("Dentist today at 3pm", "event|Dentist|2027-03-10 15:00|2027-03-10 16:00||");
        // With no day the item falls on today, and with no length a timed item lasts one hour:
        // 19:00 to 20:00.
        row("Call Bob at 7pm", "event|Call Bob|2027-03-10 19:00|2027-03-10 20:00||");
        // With neither day nor time the result is an all-day item for today.
        row("Buy flowers", "event|Buy flowers|2027-03-10|2027-03-10||");
        // "Next" means the following Monday-to-Sunday week: from Wednesday the 10th, this week's
        // Friday is the 12th, so next Friday is the 19th.
        row("Team meeting next Friday from 9 to 10:30", "event|Team meeting|2027-03-19 09:00|2027-03-19 10:30||");
        // A date without a year is the next one to come: 3 March has passed by the 10th and moves
        // to 2028, while 13 March in the next row stays in 2027.
        row("Review on 3 March", "event|Review|2028-03-03|2028-03-03||");
        row("Review on 13 March", "event|Review|2027-03-13|2027-03-13||");
        row("Party March 20th 8pm", "event|Party|2027-03-20 20:00|2027-03-20 21:00||");
        row("Board meeting 2027-04-01 10:00", "event|Board meeting|2027-04-01 10:00|2027-04-01 11:00||");
        row("Conference all day tomorrow", "event|Conference|2027-03-11|2027-03-11||");
        row("Holiday all day on 1 May", "event|Holiday|2027-05-01|2027-05-01||");
        // The first day counts towards the length, so three days from the 20th end on the 22nd.
        row("Holiday from 20 March for 3 days", "event|Holiday|2027-03-20|2027-03-22||");
        row("Workshop for 2 hours at 2pm tomorrow", "event|Workshop|2027-03-11 14:00|2027-03-11 16:00||");
        // "Tonight" gives the day and also turns the bare 8 into 20:00.
        row("Call Mum tonight at 8", "event|Call Mum|2027-03-10 20:00|2027-03-10 21:00||");
        row("Flight 6:45am Friday", "event|Flight|2027-03-12 06:45|2027-03-12 07:45||");
        // The pm after the second time covers the first one too, giving 14:00 to 15:00.
        row("Meeting 2-3pm", "event|Meeting|2027-03-10 14:00|2027-03-10 15:00||");
        // Here pm cannot cover both times, as 23:00 would come after 13:00, so the start stays at
        // 11:00 in the morning.
        row("Call 11-1pm", "event|Call|2027-03-10 11:00|2027-03-10 13:00||");
        row("Seminar between 1pm and 3pm", "event|Seminar|2027-03-10 13:00|2027-03-10 15:00||");
        row("Meeting from 9am to 5pm on 12 March", "event|Meeting|2027-03-12 09:00|2027-03-12 17:00||");
        // Midnight as an end is 00:00 of the following day, so the end date is one later than the
        // start date.
        row("Party next Saturday 9pm to midnight", "event|Party|2027-03-20 21:00|2027-03-21 00:00||");
        // An end earlier in the day than the start belongs to the next day: 22:00 on the 10th to
        // 06:00 on the 11th.
        row("Night shift 10pm-6am", "event|Night shift|2027-03-10 22:00|2027-03-11 06:00||");
        row("Brunch at noon on Sunday", "event|Brunch|2027-03-14 12:00|2027-03-14 13:00||");
        row("Dinner in 2 weeks at 7pm", "event|Dinner|2027-03-24 19:00|2027-03-24 20:00||");
        // "This Monday" stays within the current week even though the 8th is past; the plain "Mon"
        // of the next row looks ahead to the 15th.
        row("Lecture this Monday 9am", "event|Lecture|2027-03-08 09:00|2027-03-08 10:00||");
        row("Exam on Mon 9am", "event|Exam|2027-03-15 09:00|2027-03-15 10:00||");
        row("Doctor day after tomorrow 9:30am", "event|Doctor|2027-03-12 09:30|2027-03-12 10:30||");
        row("Recital on the 3rd of April 6pm", "event|Recital|2027-04-03 18:00|2027-04-03 19:00||");
        row("Wedding on June 5, 2027 at 3pm", "event|Wedding|2027-06-05 15:00|2027-06-05 16:00||");
        row("Interview Thursday 2:30pm", "event|Interview|2027-03-11 14:30|2027-03-11 15:30||");
        row("Haircut at 5.30pm", "event|Haircut|2027-03-10 17:30|2027-03-10 18:30||");
        row("Breakfast 8 am tomorrow", "event|Breakfast|2027-03-11 08:00|2027-03-11 09:00||");
        row("Report due 5 May 2027", "event|Report due|2027-05-05|2027-05-05||");
        // 2027 has no 29 February, so the date moves to the next year that has one, 2028.
        row("Party on 29 February", "event|Party|2028-02-29|2028-02-29||");
        // Only the closing "on Friday" is taken as the day; the weekday at the front remains part
        // of the title.
        row("Friday drinks on Friday", "event|Friday drinks|2027-03-12|2027-03-12||");
        // Lengths.
        row("Quarterly review for 90 minutes at 10:30", "event|Quarterly review|2027-03-10 10:30|2027-03-10 12:00||");
        row("Call with Tokyo for half an hour at 7:30am", "event|Call with Tokyo|2027-03-10 07:30|2027-03-10 08:00||");
        // An hour and a half is read as one length of 90 minutes, from 13:00 to 14:30.
        row("Sprint planning for an hour and a half at 1pm",
            "event|Sprint planning|2027-03-10 13:00|2027-03-10 14:30||");
        row("Walk at 6pm for 45 minutes", "event|Walk|2027-03-10 18:00|2027-03-10 18:45||");
        row("Seminar tomorrow 4pm for 1.5 hours", "event|Seminar|2027-03-11 16:00|2027-03-11 17:30||");
        // Places.
        row("Workshop at Room 2 tomorrow 10am", "event|Workshop|2027-03-11 10:00|2027-03-11 11:00|Room 2|");
        // The line has two markers: "@" brings the place, and the "at" before a time brings the
        // start.
        row("Coffee @ Bistro at 4:30pm", "event|Coffee|2027-03-10 16:30|2027-03-10 17:30|Bistro|");
        row("Team lunch at The Green Café on Friday at 12:30",
            "event|Team lunch|2027-03-12 12:30|2027-03-12 13:30|The Green Café|");
        // The comma ends the place, and the words after it rejoin the title: "Lunch" and "with
        // Ann" become "Lunch with Ann".
        row("Lunch tomorrow 12:30 at Bistro, with Ann",
            "event|Lunch with Ann|2027-03-11 12:30|2027-03-11 13:30|Bistro|");
        // "At" inside an ordinary phrase must not create a place, so the title keeps it and the
        // place field is empty.
        row("Look at the report tomorrow", "event|Look at the report|2027-03-11|2027-03-11||");
        row("Dinner at 會館 at 7pm", "event|Dinner|2027-03-10 19:00|2027-03-10 20:00|會館|");
        // Repeats: the series starts on its first day on or after the day named.
        row("Yoga every Monday at 7am", "event|Yoga|2027-03-15 07:00|2027-03-15 08:00||FREQ=WEEKLY;BYDAY=MO");
        // Today is a Wednesday and so one of the listed days, which lets the series start today.
        row("Standup every weekday 9:15 for 15 minutes",
            "event|Standup|2027-03-10 09:15|2027-03-10 09:30||FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
        // The start is the nearest of the named days, not the first one named: from Wednesday,
        // Thursday the 11th comes before Tuesday the 16th.
        row("Swim every Tuesday and Thursday at 6pm",
            "event|Swim|2027-03-11 18:00|2027-03-11 19:00||FREQ=WEEKLY;BYDAY=TU,TH");
        // 1 March has passed, so the first occurrence is 1 April.
        row("Rent every month on the 1st", "event|Rent|2027-04-01|2027-04-01||FREQ=MONTHLY;BYMONTHDAY=1");
        row("Pay bills monthly on the 15th", "event|Pay bills|2027-03-15|2027-03-15||FREQ=MONTHLY;BYMONTHDAY=15");
        row("Backup on the 31st of every month", "event|Backup|2027-03-31|2027-03-31||FREQ=MONTHLY;BYMONTHDAY=31");
        // The rule has no BYDAY here; a weekly rule without it repeats on the weekday of its
        // start, so the Friday is carried by the start date alone.
        row("Review every 2 weeks on Friday", "event|Review|2027-03-12|2027-03-12||FREQ=WEEKLY;INTERVAL=2");
        row("Gym every other day at 6:30am", "event|Gym|2027-03-10 06:30|2027-03-10 07:30||FREQ=DAILY;INTERVAL=2");
        row("Water plants daily", "event|Water plants|2027-03-10|2027-03-10||FREQ=DAILY");
        row("Anniversary dinner yearly on 12 June 7pm",
            "event|Anniversary dinner|2027-06-12 19:00|2027-06-12 20:00||FREQ=YEARLY");
        row("Pay insurance every year on 1 April", "event|Pay insurance|2027-04-01|2027-04-01||FREQ=YEARLY");
        row("Run every 3 days", "event|Run|2027-03-10|2027-03-10||FREQ=DAILY;INTERVAL=3");
        row("Clean kitchen weekly on Saturday", "event|Clean kitchen|2027-03-13|2027-03-13||FREQ=WEEKLY");
        row("Standup at 9 every weekday",
            "event|Standup|2027-03-10 09:00|2027-03-10 10:00||FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
        row("Book club every month on the 15th at 7pm",
            "event|Book club|2027-03-15 19:00|2027-03-15 20:00||FREQ=MONTHLY;BYMONTHDAY=15");
        // Tasks take only a day.
        row("todo buy milk", "task|buy milk|");
        row("Todo: renew passport by next Friday", "task|renew passport|2027-03-19");
        row("Remind me to call the plumber tomorrow", "task|call the plumber|2027-03-11");
        row("remind me to pay rent on 1 April", "task|pay rent|2027-04-01");
        // The task word also counts at the end of the line and is taken out of the title.
        row("Finish report todo", "task|Finish report|");
        row("task: file taxes in 3 days", "task|file taxes|2027-03-13");
        // What cannot be read stays in the title, and no day is guessed for it.
        row("Dentist on 31 April", "event|Dentist on 31 April|2027-03-10|2027-03-10|||?on 31 April");
        // The hour 25 does not exist, so the item gets no time and becomes all-day today, with the
        // phrase reported after the empty place and rule.
        row("Meeting at 25:00", "event|Meeting at 25:00|2027-03-10|2027-03-10|||?at 25:00");
        row("Trip 2027-02-30", "event|Trip 2027-02-30|2027-03-10|2027-03-10|||?2027-02-30");
        row("Party 13pm", "event|Party 13pm|2027-03-10|2027-03-10|||?13pm");
        // Month and year ends.
        row("Call tomorrow", "event|Call|2027-02-01|2027-02-01||", QDate(2027, 1, 31));
        // 2028 is a leap year, so two days after 28 February is 1 March; in a common year it would
        // be 2 March.
        row("Inspection day after tomorrow at 10:00", "event|Inspection|2028-03-01 10:00|2028-03-01 11:00||",
            QDate(2028, 2, 28));
        row("Party tomorrow 8pm", "event|Party|2028-01-01 20:00|2028-01-01 21:00||", QDate(2027, 12, 31));
        // April has no 31st, so the series starts on 31 May rather than on the last day of April.
        row("Rent every month on the 31st", "event|Rent|2027-05-31|2027-05-31||FREQ=MONTHLY;BYMONTHDAY=31",
            QDate(2027, 4, 10));
        row("Late film 11pm for 2 hours", "event|Late film|2027-04-30 23:00|2027-05-01 01:00||", QDate(2027, 4, 30));
        // Days the clocks change: times are wall-clock times, kept as typed.
        row("Brunch tomorrow 2:30am", "event|Brunch|2027-03-28 02:30|2027-03-28 03:30||", QDate(2027, 3, 27));
        row("Late show tomorrow at 0:30", "event|Late show|2027-03-14 00:30|2027-03-14 01:30||", QDate(2027, 3, 13));
        // The end comes from the clock face: 1:30 plus two hours is 3:30. Counting elapsed time
        // where clocks go back an hour that night would give 2:30.
        row("Night train tomorrow 1:30am for 2 hours", "event|Night train|2027-10-31 01:30|2027-10-31 03:30||",
            QDate(2027, 10, 30));
        row("Review next Friday", "event|Review|2027-03-19|2027-03-19||", QDate(2027, 3, 12));
        // Today is itself a Friday here, and a plain weekday name means the one a week later, the
        // same day that "next Friday" gives above.
        row("Review Friday", "event|Review|2027-03-19|2027-03-19||", QDate(2027, 3, 12));
    }
    void english() { check(); }

    // These rows cover much the same ground as the English ones, with phrases that often touch the
    // title without a space, so the parser has to find where they end.
    void chinese_data()
    {
        columns();
        // Days and times.
        row("明天下午三点在会议室开会", "event|开会|2027-03-11 15:00|2027-03-11 16:00|会议室|");
        row("下周五上午9点到10点半 项目评审", "event|项目评审|2027-03-19 09:00|2027-03-19 10:30||");
        row("3月3日 体检", "event|体检|2028-03-03|2028-03-03||");
        row("3月13日体检", "event|体检|2027-03-13|2027-03-13||");
        row("后天晚上7点吃饭", "event|吃饭|2027-03-12 19:00|2027-03-12 20:00||");
        // This word means three days from now, one more than the one in the row above: the 13th,
        // not the 12th.
        row("大后天 出差", "event|出差|2027-03-13|2027-03-13||");
        row("今天下午3:30 开会", "event|开会|2027-03-10 15:30|2027-03-10 16:30||");
        row("9点到10点半 晨会", "event|晨会|2027-03-10 09:00|2027-03-10 10:30||");
        row("下午3点至5点 培训", "event|培训|2027-03-10 15:00|2027-03-10 17:00||");
        // The morning word covers only the start; an end at 01:00 would come before 11:00, so it
        // is read as 13:00 the same day.
        row("上午11点到1点 讲座", "event|讲座|2027-03-10 11:00|2027-03-10 13:00||");
        // The end has its own early-morning word, so it stays 01:00 and moves to the next day.
        row("晚上11点到凌晨1点 守岁", "event|守岁|2027-03-10 23:00|2027-03-11 01:00||");
        // The evening word at the start covers both times, so 9 to 11 is 21:00 to 23:00.
        row("明天晚上9点到11点 加班", "event|加班|2027-03-11 21:00|2027-03-11 23:00||");
        row("明天 9:00-10:00 面谈", "event|面谈|2027-03-11 09:00|2027-03-11 10:00||");
        row("今晚8点 聚餐", "event|聚餐|2027-03-10 20:00|2027-03-10 21:00||");
        row("中午12点 午饭", "event|午饭|2027-03-10 12:00|2027-03-10 13:00||");
        // The noon word must leave 12 as it is, as in the row above, but turn 1 into 13:00.
        row("中午1点 午饭", "event|午饭|2027-03-10 13:00|2027-03-10 14:00||");
        row("凌晨2点 值班", "event|值班|2027-03-10 02:00|2027-03-10 03:00||");
        row("十点一刻 电话", "event|电话|2027-03-10 10:15|2027-03-10 11:15||");
        // Quarters are counted from the hour: three of them make 15:45, and the single one in the
        // row above makes 10:15.
        row("下午三点三刻 茶歇", "event|茶歇|2027-03-10 15:45|2027-03-10 16:45||");
        row("9点15分 晨读", "event|晨读|2027-03-10 09:15|2027-03-10 10:15||");
        // Minutes may follow the hour without their unit, so the bare 20 is read as 15:20 and does
        // not slip into the title.
        row("下午3点20 开会", "event|开会|2027-03-10 15:20|2027-03-10 16:20||");
        row("明天全天 培训", "event|培训|2027-03-11|2027-03-11||");
        row("2027年5月1日 劳动节", "event|劳动节|2027-05-01|2027-05-01||");
        row("三天后 复查", "event|复查|2027-03-13|2027-03-13||");
        row("10天后 交作业", "event|交作业|2027-03-20|2027-03-20||");
        row("下个月5号 缴费", "event|缴费|2027-04-05|2027-04-05||");
        row("本周五 团建", "event|团建|2027-03-12|2027-03-12||");
        row("这周一 周会", "event|周会|2027-03-08|2027-03-08||");
        row("星期天 爬山", "event|爬山|2027-03-14|2027-03-14||");
        // The doubled "next" moves two weeks on from the current week's Monday: the 8th, the 15th,
        // then the 22nd.
        row("下下周一 答辩", "event|答辩|2027-03-22|2027-03-22||");
        // The weekday named is today's own, and as in English it means a week later, the 17th.
        row("礼拜三 开会", "event|开会|2027-03-17|2027-03-17||");
        row("2月29日 生日", "event|生日|2028-02-29|2028-02-29||");
        // Lengths.
        row("下午两点 面试 两小时", "event|面试|2027-03-10 14:00|2027-03-10 16:00||");
        row("晚上8点 看电影 一个半小时", "event|看电影|2027-03-10 20:00|2027-03-10 21:30||");
        row("下午4点 散步 半小时", "event|散步|2027-03-10 16:00|2027-03-10 16:30||");
        row("10点 会议 45分钟", "event|会议|2027-03-10 10:00|2027-03-10 10:45||");
        row("明天下午2点 持续3小时 研讨会", "event|研讨会|2027-03-11 14:00|2027-03-11 17:00||");
        // A length in days makes an all-day item and counts its first day, so two days from the
        // 15th end on the 16th.
        row("下周一出差两天", "event|出差|2027-03-15|2027-03-16||");
        // Places.
        row("在图书馆 下午2点 自习", "event|自习|2027-03-10 14:00|2027-03-10 15:00|图书馆|");
        row("周六 在家 大扫除", "event|大扫除|2027-03-13|2027-03-13|家|");
        row("明天上午10点在公司开会", "event|开会|2027-03-11 10:00|2027-03-11 11:00|公司|");
        row("下周三 在星巴克 见客户", "event|见客户|2027-03-17|2027-03-17|星巴克|");
        // The character that introduces a place in the rows above is part of the sentence here, so
        // the whole line stays as the title.
        row("我在想方案", "event|我在想方案|2027-03-10|2027-03-10||");
        // Repeats.
        row("每周一上午9点 例会", "event|例会|2027-03-15 09:00|2027-03-15 10:00||FREQ=WEEKLY;BYDAY=MO");
        row("每月15号 交房租", "event|交房租|2027-03-15|2027-03-15||FREQ=MONTHLY;BYMONTHDAY=15");
        row("每天早上7点 跑步", "event|跑步|2027-03-10 07:00|2027-03-10 08:00||FREQ=DAILY");
        row("每周二和周四晚上8点 羽毛球", "event|羽毛球|2027-03-11 20:00|2027-03-11 21:00||FREQ=WEEKLY;BYDAY=TU,TH");
        row("每年3月20日 结婚纪念日", "event|结婚纪念日|2027-03-20|2027-03-20||FREQ=YEARLY");
        // The interval is 2, so this wording means every second week, not every third.
        row("每隔两周 周五 复盘", "event|复盘|2027-03-12|2027-03-12||FREQ=WEEKLY;INTERVAL=2");
        row("每个工作日早上9点 站会", "event|站会|2027-03-10 09:00|2027-03-10 10:00||FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
        row("每月1号早上9点 月度会议", "event|月度会议|2027-04-01 09:00|2027-04-01 10:00||FREQ=MONTHLY;BYMONTHDAY=1");
        row("每周日 做礼拜", "event|做礼拜|2027-03-14|2027-03-14||FREQ=WEEKLY;BYDAY=SU");
        row("每两天 浇花", "event|浇花|2027-03-10|2027-03-10||FREQ=DAILY;INTERVAL=2");
        row("每年 体检", "event|体检|2027-03-10|2027-03-10||FREQ=YEARLY");
        // A weekly repeat with no weekday starts today and has no BYDAY.
        row("每周 周报", "event|周报|2027-03-10|2027-03-10||FREQ=WEEKLY");
        // Tasks.
        row("待办 买牛奶", "task|买牛奶|");
        row("待办：明天交报告", "task|交报告|2027-03-11");
        // The full-width colon after the task word is dropped with it, and the day is still read.
        row("提醒我周五给妈妈打电话", "task|给妈妈打电话|2027-03-12");
        row("任务：下周一提交申请", "task|提交申请|2027-03-15");
        row("待办 下周五 交材料", "task|交材料|2027-03-19");
        row("买菜 待办", "task|买菜|");
        row("提醒我 3月15日 还书", "task|还书|2027-03-15");
        // Unreadable phrases stay in the title.
        row("2027年2月30日 开会", "event|2027年2月30日 开会|2027-03-10|2027-03-10|||?2027年2月30日");
        row("4月31日 聚会", "event|4月31日 聚会|2027-03-10|2027-03-10|||?4月31日");
        // Only the bad time is refused: tomorrow is still taken as the day and leaves the title,
        // while the hour 25 stays there and is reported.
        row("明天25点 开会", "event|25点 开会|2027-03-11|2027-03-11|||?25点");
        // Month and year ends, clock changes.
        row("明天 开会", "event|开会|2027-02-01|2027-02-01||", QDate(2027, 1, 31));
        row("后天上午10点 检查", "event|检查|2028-03-01 10:00|2028-03-01 11:00||", QDate(2028, 2, 28));
        row("每月31号 对账", "event|对账|2027-05-31|2027-05-31||FREQ=MONTHLY;BYMONTHDAY=31", QDate(2027, 4, 10));
        row("明天 新年", "event|新年|2028-01-01|2028-01-01||", QDate(2027, 12, 31));
        row("明天凌晨2点半 航班", "event|航班|2027-03-28 02:30|2027-03-28 03:30||", QDate(2027, 3, 27));
        row("明天0点30分 直播", "event|直播|2027-03-14 00:30|2027-03-14 01:30||", QDate(2027, 3, 13));
        row("明天凌晨1点半 夜车 两小时", "event|夜车|2027-10-31 01:30|2027-10-31 03:30||", QDate(2027, 10, 30));
    }
    void chinese() { check(); }

    // A line that is too long is not read, and an empty one has no title: neither can be saved.
    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // One character over the limit is the shortest line refused for length. The expected text
        // has 501 and 500 written out, so it must change whenever MaxLength does.
        QTest::newRow("too long") << QString(QuickAddParser::MaxLength + 1, u'x')
                                  << QStringLiteral("Not understood: 501 characters (at most 500 are read)");
        QTest::newRow("empty") << QString() << QStringLiteral("There is no title");
        // The day and time are both taken out, which leaves nothing for a title.
        QTest::newRow("only a day") << QStringLiteral("tomorrow 9am") << QStringLiteral("There is no title");
        // The phrase appears without the "?" seen in the parser rows, since that mark is added by
        // record.
        QTest::newRow("unread") << QStringLiteral("Dentist on 31 April")
                                << QStringLiteral("Not understood: on 31 April");
    }
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(QuickAddStore::problem(QuickAddParser::parse(text, kToday)), problem);
    }

    // What is shown before saving names every part, and says when the day was not given.
    void describe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // The rule's day code is spelled out as a weekday name, and an end on the same day shows
        // only its time.
        QTest::newRow("timed") << QStringLiteral("Yoga every Monday at 7am at Gym")
                               << QStringList{"What: Calendar item", "Title: Yoga",
                                              "When: Mon 2027-03-15 07:00 - 08:00", "Where: Gym",
                                              "Repeats: every week on Monday"};
        QTest::newRow("no day") << QStringLiteral("Call Bob at 7pm")
                                << QStringList{"What: Calendar item", "Title: Call Bob",
                                               "When: Wed 2027-03-10 19:00 - 20:00 (today: no day given)"};
        // When the end falls on another day, it is shown with its own weekday and date.
        QTest::newRow("overnight") << QStringLiteral("Shift 10pm-6am")
                                   << QStringList{
                                          "What: Calendar item", "Title: Shift",
                                          "When: Wed 2027-03-10 22:00 - Thu 2027-03-11 06:00 (today: no day given)"};
        // The day was given, so no note about today follows; the last day shown is the 22nd, the
        // third day counted from the 20th.
        QTest::newRow("days") << QStringLiteral("Trip on 20 March for 3 days every 2 years")
                              << QStringList{"What: Calendar item", "Title: Trip",
                                             "When: Sat 2027-03-20 - Mon 2027-03-22, all day",
                                             "Repeats: every 2 years"};
        // A task without a day says so and does not fall back to today, as a calendar item does.
        QTest::newRow("task") << QStringLiteral("todo call Bob")
                              << QStringList{"What: Task", "Title: call Bob", "Date: none"};
        QTest::newRow("unread") << QStringLiteral("Party 13pm")
                                << QStringList{"What: Calendar item", "Title: Party 13pm",
                                               "When: Wed 2027-03-10, all day (today: no day given)",
                                               "Not understood: 13pm"};
    }
    void describe()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // Whole lists are compared, so a missing, extra or reordered line fails as well as a
        // changed one.
        QCOMPARE(QuickAddStore::describe(QuickAddParser::parse(text, kToday)), lines);
    }
};

// The tests need no GUI, so the main function creates a QCoreApplication. The moc include after it
// is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestQuickAddParser)
#include "tst_quickaddparser.moc"
