// Renders Daycairn's windows with sample data to PNG files, for the README and for reviewing the look.
// Usage: screenshots [--dark] [--scale FACTOR] OUTPUT_FOLDER [PROGRAM_FOLDER]
// --dark renders with a dark palette in the Fusion style and adds "-dark" to the names; --scale renders at that
// device pixel ratio and adds "@<factor>x".
#include "mainwindow/Main.h"
#include "DemoCalendar.h"
#include "app/AppWindowKit.h"
#include "calendar/EventEditorForm.h"
#include "calendar/FormReminders.h"
#include "core/account/Account.h"
#include "core/calendar/CalendarStore.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "mainwindow/AboutForm.h"
#include "mainwindow/FormQuickAdd.h"
#include "mainwindow/HelpForm.h"
#include "options/ConfigForm.h"
#include "options/ProgramLanguage.h"
#include "plans/PlanFormMod.h"
#include "plans/PlanPage.h"
#include "session/LoginForm.h"
#include "session/NewuserForm.h"
#include "session/PasswordForm.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "tasks/TaskFormMod.h"
#include "templates/ModualForm.h"
#include "templates/ModualFormUse.h"
#include "widgets/palette/PaletteColors.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/richedit/RichFormatBar.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextTable>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <cstdio>

namespace {
// Message boxes would stop the run: their texts go to the terminal instead.
class PrintingPrompter final : public Prompter
{
public:
    // Printing and returning at once keeps the run going with nobody there to press a button.
    void information(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    void warning(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    Answer askYesNo(const QString& text) override { return askYesNoCancel(text); }
    // Every question is answered No, including those of askYesNo and confirmDelete, which end up
    // here. Code that asks before it deletes or saves therefore takes its refusing branch.
    Answer askYesNoCancel(const QString& text) override
    {
        std::printf("question: %s\n", qPrintable(text));
        return Answer::No;
    }
    Answer confirmDelete(const QString& text) override { return askYesNoCancel(text); }
};

class NoFolderChooser final : public FolderChooser
{
public:
    // Gives an empty path without opening a dialog, which would wait for a user.
    QString chooseFolder(const QString&) override { return {}; }
};

class NoUrlOpener final : public UrlOpener
{
public:
    // Starts no browser and reports that nothing was opened.
    bool openUrl(const QUrl&) override { return false; }
};

// Keeps the folder structure: with "bin/Data" copied to "program/Data", the file
// "bin/Data/a/b.txt" lands in "program/Data/a/b.txt". Empty folders are not carried over, since
// the iterator lists files. A missing source folder yields no files and no error here; main
// notices it when the templates cannot be copied.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        // QFile::copy does not make folders, so the target's folder must exist first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}

// A body with one of most things a body holds: styles, a list, a table, a picture, a line and a link.
void fillRichSample(RichBodyEdit& body)
{
    // Starts from an empty body, then sets a style number before each run of text; 0 is set again
    // after the heading and after the stressed words so that their look does not run on.
    body.clearBody();
    body.applyTextStyle(1);
    body.insertPlainText(QStringLiteral("Spring garden plan\n"));
    body.applyTextStyle(0);
    body.insertPlainText(QStringLiteral("Order seeds before "));
    body.applyTextStyle(3);
    body.insertPlainText(QStringLiteral("the first of March"));
    body.applyTextStyle(0);
    body.insertPlainText(QStringLiteral(", then sow indoors.\n"));
    QTextCursor cursor = body.textCursor();
    // createList turns the paragraph the cursor is in into the first list item. The line break at
    // the end of the sentence above gave it a new, empty paragraph; without it the sentence itself
    // would get the bullet.
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText(QStringLiteral("Tomatoes and peppers"));
    // A plain insertBlock takes over the current block format, so the new paragraph is the next
    // list item.
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Herbs on the window sill"));
    // An empty block format takes the new paragraph out of the list, so the table does not land in
    // a bullet.
    cursor.insertBlock(QTextBlockFormat());
    // textCursor() returned a copy. Setting it back moves the body's own cursor past the list,
    // where the table is to go.
    body.setTextCursor(cursor);
    QTextTable* table = body.insertBodyTable(3, 3);
    const QStringList cells{QStringLiteral("Bed"),   QStringLiteral("Crop"),     QStringLiteral("Sown"),
                            QStringLiteral("North"), QStringLiteral("Beans"),    QStringLiteral("April"),
                            QStringLiteral("South"), QStringLiteral("Tomatoes"), QStringLiteral("May")};
    // Cells are filled row by row: i = 5 is row 1, column 2, which gets "April". The list must
    // hold nine texts to match the 3 by 3 table.
    for (int i = 0; i < int(cells.size()); ++i)
        table->cellAt(i / 3, i % 3).firstCursorPosition().insertText(cells[i]);
    // Leaves the table, so that the picture, the line and the link follow it.
    body.moveCursor(QTextCursor::End);
    QImage picture(160, 60, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 160, 60);
    sky.setColorAt(0, QColor(0x6A, 0xB0, 0xE0));
    sky.setColorAt(1, QColor(0x9C, 0xD0, 0x7A));
    // A new QImage has undefined pixels; this fill covers the whole of it.
    painter.fillRect(picture.rect(), sky);
    // Painting must be finished before the image is handed on.
    painter.end();
    body.insertPicture(picture);
    body.insertHorizontalLine();
    body.insertHyperlink(QStringLiteral("Seed catalogue"), QStringLiteral("https://example.org/seeds"));
    body.setBackgroundColor(QColor(0xFF, 0xFD, 0xF4));
}

// A few plans of every kind around today, so that the plan list has groups to show.
void addSamplePlans(TDM& dm, const QDate& today)
{
    // Indexed by kind - 1, so there must be one title for each kind from Life to Day.
    const std::array<const char*, 6> titles{"Live by the sea",  "Learn Portuguese", "Finish the garden",
                                            "Read four novels", "Run three times",  "Call the plumber"};
    QList<QVariantList> rows;
    for (int kind = PlanKind::Life; kind <= PlanKind::Day; ++kind) {
        const PlanPeriod period = ComputePlanPeriod(kind, today, QString());
        const QVariant none(QMetaType(QMetaType::QString));
        // A period without a valid first or last day is stored as null, as is the date of a life
        // plan. The status comes from kind % 3: kind 4 gets 1, kind 5 gets 2.
        rows.append({TDM::NewGuid(), kind, kind == PlanKind::Life ? none : QVariant(DateText::storedDate(today)),
                     QString::number(kind % 3),
                     period.first.isValid() ? QVariant(DateText::storedDate(period.first)) : none,
                     period.last.isValid() ? QVariant(DateText::storedDate(period.last)) : none,
                     QString::fromLatin1(titles[static_cast<std::size_t>(kind - 1)]), DateText::storedDate(today),
                     DateText::storedDate(today)});
    }
    dm.insertRows(QStringLiteral("TPlan"),
                  {QStringLiteral("PlanAutoID"), QStringLiteral("ModuleID"), QStringLiteral("PlanTime"),
                   QStringLiteral("PlanStatus"), QStringLiteral("PlanStartDate"), QStringLiteral("PlanEndDate"),
                   QStringLiteral("PlanTitle"), QStringLiteral("CreateTime"), QStringLiteral("OperateTime")},
                  rows);
}

// Tasks of every state and priority around today, so that the grouped task list has groups to show.
void addSampleTasks(TDM& dm, const QDate& today)
{
    const std::array<const char*, 10> titles{
        "Renew passport",      "Book car service",   "Draft conference talk", "Pay insurance", "Plan summer trip",
        "Fix the kitchen tap", "Read project brief", "Send invoices",         "Call the bank", "Update website copy"};
    QList<QVariantList> rows;
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
        const QDate start = today.addDays(i * 2 - 8);
        // The remainders spread the values: states run 0 to 3 and priorities 0 to 2, and as 4 and
        // 3 share no factor, the ten tasks get ten different pairs. "Plan summer trip" has i = 4:
        // it starts today, ends tomorrow, and has priority 1 and state 0.
        rows.append({TDM::NewGuid(), QString::fromLatin1(titles[static_cast<std::size_t>(i)]), QStringLiteral("Y"),
                     DateText::storedDate(start), DateText::storedDate(start.addDays(i % 4 + 1)),
                     QString::number(i % 3), QString::number(i % 4), QString::number(i % 6), QString::number(i % 3),
                     DateText::storedDate(today)});
    }
    dm.insertRows(QStringLiteral("TTask"),
                  {QStringLiteral("TaskAutoID"), QStringLiteral("TaskTitle"), QStringLiteral("TaskDisplay"),
                   QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"), QStringLiteral("TaskPRI"),
                   QStringLiteral("TaskStatus"), QStringLiteral("TaskType"), QStringLiteral("AimRelate"),
                   QStringLiteral("OperateTime")},
                  rows);
}

// Added to every file name: "-dark", "@2x".
QString nameSuffix;

// Takes a window as it stands, without showing or hiding it, so it suits windows that must stay up
// between pictures. A failed write is printed and returned, and the run goes on.
bool shoot(QWidget& window, const QString& folder, const QString& name)
{
    // Lets pending layout and paint work happen first, so that the picture shows the finished
    // window.
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + nameSuffix + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Shows the window, takes it and hides it again. The default QSize is invalid, which leaves the
// window at its own size.
bool save(QWidget& window, const QString& folder, const QString& name, QSize size = {})
{
    if (size.isValid())
        window.resize(size);
    window.show();
    const bool ok = shoot(window, folder, name);
    window.hide();
    return ok;
}
} // namespace

// Each window lives in its own block, so it is destroyed before the next one is built. Records are
// added between the blocks, so each picture sees what was inserted up to that point; moving a
// block changes its content. The results are gathered in ok, and one failed picture does not stop
// the others.
int main(int argc, char* argv[])
{
    bool dark = false;
    QByteArray scale;
    QString languageCode = QStringLiteral("eng");
    // A first pass over the raw arguments, as there is no application object yet. Option values
    // are not skipped here; the second pass below sorts out the folder names.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--dark")
            dark = true;
        else if (arg == "--scale" && i + 1 < argc)
            scale = argv[i + 1];
        else if (arg == "--language" && i + 1 < argc)
            languageCode = QString::fromLocal8Bit(argv[i + 1]);
    }
    // The scale factor must be known before the application starts.
    if (!scale.isEmpty() && scale.toDouble() > 0) {
        // The text is used as typed, so "1.5" gives "@1.5x". A value that is not a number converts
        // to 0 and is ignored.
        qputenv("QT_SCALE_FACTOR", scale);
        nameSuffix = QStringLiteral("@%1x").arg(QString::fromLatin1(scale));
    }
    QApplication app(argc, argv);
    if (dark) {
        // Native styles may draw with system colours and disregard a palette; Fusion draws from
        // it.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(PaletteColors::darkPalette());
        nameSuffix.prepend(QStringLiteral("-dark"));
    }
    // Parts are put in front in turn, so the language comes first: code "fra" with --dark and
    // --scale 2 gives "-fra-dark@2x".
    if (languageCode != QLatin1String("eng"))
        nameSuffix.prepend(u'-' + languageCode);
    QStringList args;
    // Keeps the positional arguments by stepping over the options and their values. "screenshots
    // --scale 2 out" leaves the program name and "out", so the output folder is args[1].
    for (qsizetype i = 0; i < app.arguments().size(); ++i) {
        if (app.arguments().at(i) == QStringLiteral("--scale") || app.arguments().at(i) == QStringLiteral("--language"))
            ++i;
        else if (app.arguments().at(i) != QStringLiteral("--dark"))
            args.append(app.arguments().at(i));
    }
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: screenshots [--dark] [--scale FACTOR] [--language CODE] OUTPUT_FOLDER [PROGRAM_FOLDER]\n");
        // Wrong usage returns 2, to tell it apart from the 1 of a failed run.
        return 2;
    }
    const QString output = args[1];
    QDir().mkpath(output);
    const QString builtProgram =
        args.size() > 2 ? args[2] : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));

    // A program folder and a data folder of their own, so that nothing of the user's is touched.
    QTemporaryDir root;
    // Both folders lie under the temporary folder, which is deleted with everything in it when
    // root goes out of scope. root is declared before the database object and so outlives it.
    const QString programFolder = root.filePath(QStringLiteral("program"));
    const QString dataFolder = root.filePath(QStringLiteral("Daycairn data"));
    for (const char* sub : {"Data", "Language"})
        copyTree(QDir(builtProgram).filePath(QLatin1String(sub)),
                 programFolder + QLatin1Char('/') + QLatin1String(sub));
    ProgramSettings program(programFolder);
    QDir().mkpath(dataFolder);
    // Also catches a wrong program folder, from which copyTree found nothing to copy.
    if (Account::copyTemplates(program, dataFolder).failedCopy != 0) {
        std::fprintf(stderr, "screenshots: no Data/ in %s\n", qPrintable(builtProgram));
        return 1;
    }
    // Goes through the settings of the copied program folder, so the real list of data folders is
    // not changed.
    program.registerDataFolder(dataFolder);

    program.setLanguageCode(languageCode);
    LanguageStrings language;
    // Applied before any window is built, so that they all start in the chosen language.
    ProgramLanguage::apply(language, program);
    PrintingPrompter prompter;
    SystemClock clock;
    NoFolderChooser folderChooser;
    NoUrlOpener urlOpener;
    UserSettings settings(prompter);
    TDM dm;
    AppWindowKit kit(program, language, prompter);
    TPF pf(prompter, kit);
    // Gathers what the windows work with. The prompter, folder chooser and URL opener are the
    // silent ones from above, so no window can stop the run with a question or leave the program.
    AppContext context{program, language, dm, pf, settings, prompter, clock, folderChooser, urlOpener};

    dm.OpenDatabase(ProgramSettings::databasePath(dataFolder));
    Account::addAccount(dm, QStringLiteral("Demo"), QStringLiteral("demo"));
    // Closed again because the login and new-account windows are taken before a session starts; it
    // is reopened below once the user settings are loaded.
    dm.CloseDatabase();

    bool ok = true;
    {
        TFormLogin login(context);
        ok &= save(login, output, QStringLiteral("login"));
    }
    {
        // The callback does nothing, as no account is made through this window.
        TFormNewUser newUser(context, dataFolder, [](const QString&, const QString&) {});
        ok &= save(newUser, output, QStringLiteral("new-account"));
    }
    settings.setDataFolder(dataFolder);
    settings.LoadUserSettings();
    dm.OpenDatabase(ProgramSettings::databasePath(dataFolder));
    {
        TMainForm main(context);
        // Taken before any sample plan or task is added.
        ok &= save(main, output, QStringLiteral("main-window"), QSize(1100, 700));
    }
    addSamplePlans(dm, clock.today());
    {
        TMainForm main(context);
        main.resize(1100, 700);
        // Shown before the page is chosen. save() then calls show() on a window that is already
        // visible, which changes nothing, so the page stays.
        main.show();
        main.ShowModuleToolbar(QStringLiteral("NavPagePlan"));
        main.SelectModulePage(QStringLiteral("NavPagePlan"));
        ok &= save(main, output, QStringLiteral("plan-list"));
    }
    addSampleTasks(dm, clock.today());
    {
        // The task list with the month's tasks, grouped by status and then priority.
        const QString task = QString::fromLatin1(UserKeys::Task);
        // Entries 1, 2, 4 and 5 are written as "1", the other twelve as "2".
        for (int n = 0; n < 16; ++n)
            settings.WriteUserSetting(task, QStringLiteral("TaskCheckTree_%1").arg(n),
                                      QLatin1String(n >= 1 && n <= 5 && n != 3 ? "1" : "2"));
        // Entry 5 gets "0" and entry 0 gets "1", the first and second grouping level; the rest get
        // "-1".
        for (std::size_t i = 0; i < UserKeys::TaskListGroups.size(); ++i)
            settings.WriteUserSetting(task, QString::fromLatin1(UserKeys::TaskListGroups[i]),
                                      QLatin1String(i == 5   ? "0"
                                                    : i == 0 ? "1"
                                                             : "-1"));
        // Read again after the writes and before the window is built, so that it starts with the
        // new values.
        settings.LoadUserSettings();
        TMainForm main(context);
        main.resize(1100, 700);
        main.show();
        main.ShowModuleToolbar(QStringLiteral("NavPageTask"));
        main.SelectModulePage(QStringLiteral("NavPageTask"));
        if (auto* tree = main.findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree")))
            tree->expandAll();
        ok &= save(main, output, QStringLiteral("task-list"));
    }
    // Calendar items share the table with tasks. They go in after the task list has been taken, so
    // that picture is made without them.
    dm.insertRows(QStringLiteral("TTask"), DemoCalendar::fields(), DemoCalendar::weekRows(clock.today()));
    {
        // The calendar in each of its views, on the demonstration week; the reminders that are due pop up.
        TMainForm main(context);
        main.resize(1100, 700);
        main.show();
        main.ShowModuleToolbar(QStringLiteral("NavPageCal"));
        main.SelectModulePage(QStringLiteral("NavPageCal"));
        const std::array<std::pair<int, const char*>, 6> views{{{1, "calendar-day"},
                                                                {5, "calendar-work-week"},
                                                                {7, "calendar-week"},
                                                                {4, "calendar-time-grid"},
                                                                {31, "calendar-month"},
                                                                {32, "calendar-year"}}};
        for (const auto& [code, name] : views) {
            // Showing the window again would bring back the start view: the views are taken while it stays up.
            main.ApplyCalendarView(code);
            ok &= shoot(main, output, QLatin1String(name));
        }
        // The task pane beside the work week: the open tasks of the days shown, to be dragged onto the grid.
        main.resize(1300, 760);
        // The loop ended on the year view, so the work week is set again.
        main.ApplyCalendarView(5);
        ok &= shoot(main, output, QStringLiteral("calendar-task-pane"));
        // The reminders are a top-level window that this code does not create itself, so it is
        // searched for among all open ones. If none is visible, no picture is made and the result
        // stays as it was.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* reminders = qobject_cast<TFormReminders*>(window); reminders && reminders->isVisible())
                ok &= shoot(*reminders, output, QStringLiteral("reminders"));
    }
    {
        // The calendar item editor on a single item and on a series.
        CalendarStore store(dm);
        store.reload();
        for (const auto& [subject, name] :
             {std::pair{"Project review", "calendar-editor"}, std::pair{"Team stand-up", "calendar-editor-series"}}) {
            // The title is not enough, as tasks are in the same table; EventType narrows the
            // search to these calendar items. The titles must match those of the demonstration
            // week.
            dm.OpenQuery(QStringLiteral("SELECT TaskAutoID FROM TTask WHERE TaskTitle = ? AND EventType IN (0, 1)"),
                         {QString::fromLatin1(subject)});
            const std::optional<CalendarItem> item =
                store.storedItem(dm.DMQuery.fieldText(QStringLiteral("TaskAutoID")));
            // A title that is not found leaves out its picture.
            if (!item)
                continue;
            TcxSchedulerEventEditorForm editor(context, store, *item);
            // Follows the item itself, so a recurring one is opened as its series and a single one
            // as it is.
            editor.setSeriesMode(item->isRecurring());
            editor.show();
            editor.UpdateLayout();
            ok &= save(editor, output, QLatin1String(name));
        }
    }
    {
        TTaskFormModify editor(context);
        TableRow row(dm, QStringLiteral("TTask"));
        // The row is loaded if the search found one, using a title that addSampleTasks inserted.
        if (row.open(QStringLiteral("TaskTitle"), QStringLiteral("Plan summer trip")) && !row.isEmpty())
            editor.LoadTask(row);
        ok &= save(editor, output, QStringLiteral("task-editor"));
    }
    {
        TPlanAllForm editor(context);
        editor.loadPlan(QStringLiteral("4")); // the month plan
        ok &= save(editor, output, QStringLiteral("plan-editor"));
    }
    {
        // The month plan's period page: its tasks, the week plan inside it with its progress.
        PlanLinks links(dm);
        // Finds a task by its title and links it to the plan by TaskID, the numeric key, not by
        // the GUID in TaskAutoID. A title without a task adds no link.
        const auto linkTask = [&](qint64 planId, const char* title) {
            TableRow row(dm, QStringLiteral("TTask"));
            if (row.open(QStringLiteral("TaskTitle"), QLatin1String(title)) && !row.isEmpty())
                links.link(planId, row.field(QStringLiteral("TaskID")).toLongLong());
        };
        // Four tasks go to the month plan, 4, and two to the week plan, 5. The links must be in
        // place before the page below is built, and the Tasks page taken later shows them too.
        for (const char* title : {"Draft conference talk", "Plan summer trip", "Read project brief", "Send invoices"})
            linkTask(4, title);
        for (const char* title : {"Fix the kitchen tap", "Call the bank"})
            linkTask(5, title);
        TPlanPageForm page(context, 4);
        ok &= save(page, output, QStringLiteral("plan-page"), QSize(760, 640));
    }
    {
        // The month plan's Tasks page: its tasks with their states and the progress bar.
        TPlanAllForm editor(context);
        editor.loadPlan(QStringLiteral("4"));
        // The Tasks page is the last tab, so it is reached by count rather than by a fixed index.
        if (auto* pages = editor.findChild<QTabWidget*>(QStringLiteral("AdvOfficePager1")))
            pages->setCurrentIndex(pages->count() - 1);
        ok &= save(editor, output, QStringLiteral("plan-editor-tasks"), QSize(760, 520));
    }
    {
        TFormPassword password(context);
        ok &= save(password, output, QStringLiteral("password"));
    }
    {
        TFormAbout about(context);
        ok &= save(about, output, QStringLiteral("about"));
    }
    {
        TModualFor templates(context);
        templates.resize(900, 600);
        templates.show();
        auto* tree = templates.findChild<QTreeWidget*>(QStringLiteral("RzTreeView1"));
        // Picks the first entry under the first group, if there is one, so that the window is
        // taken with a template selected.
        if (tree && tree->topLevelItem(0) && tree->topLevelItem(0)->childCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        ok &= save(templates, output, QStringLiteral("templates"));
    }
    {
        TModualFormUseT use(context, QStringLiteral("5"), QStringLiteral("Notes and Analysis"), {});
        ok &= save(use, output, QStringLiteral("template-places"));
    }
    {
        TConfigFor options(context);
        ok &= save(options, output, QStringLiteral("options"));
        options.selectPage(TConfigFor::Page::Plan);
        auto* kinds = options.findChild<QTreeWidget*>(QStringLiteral("PlanModualTree"));
        // topLevelItem returns null when there is no second entry; the page is then taken without
        // a selection.
        if (kinds && kinds->topLevelItem(1))
            kinds->setCurrentItem(kinds->topLevelItem(1));
        ok &= save(options, output, QStringLiteral("options-plan"));
    }
    {
        TFormQuickAdd quickAdd(context);
        auto* line = quickAdd.findChild<QLineEdit*>(QStringLiteral("edQuickText"));
        line->setText(QStringLiteral("Lunch with Ann next Friday 12:30 at Bistro every week"));
        ok &= save(quickAdd, output, QStringLiteral("quick-add"), QSize(560, 240));
        // The same window with a Chinese phrase: a meeting in the meeting room tomorrow afternoon
        // from three to half past four.
        line->setText(QStringLiteral("明天下午三点到四点半在会议室开会"));
        ok &= save(quickAdd, output, QStringLiteral("quick-add-zh"), QSize(560, 240));
    }
    {
        QWidget editor;
        auto* layout = new QVBoxLayout(&editor);
        auto* bar = new RichFormatBar(RichFormatBar::Kind::RecordEditor, pf.actionListRichEdit());
        auto* body = new RichBodyEdit;
        // Adding the bar and the body to the layout makes them children of editor, which deletes
        // them at the end of the block.
        layout->addWidget(bar);
        layout->addWidget(body);
        bar->bindBody(body, 1);
        fillRichSample(*body);
        // The formatting actions are shared through pf, so they have to be pointed at this body.
        pf.actionListRichEdit().setEditor(body);
        // Sent by hand, since no user enters the body here.
        Q_EMIT body->entered();
        // Filling left the cursor at the end; moving it back brings the top of the text into view.
        body->moveCursor(QTextCursor::Start);
        ok &= save(editor, output, QStringLiteral("rich-body"), QSize(760, 520));
    }
    pf.ShowHelpTopic(HelpTopic::Task);
    // The help window belongs to pf and is reached by pointer, so it is tested before use.
    if (pf.helpForm())
        ok &= save(*pf.helpForm(), output, QStringLiteral("help"), QSize(900, 600));
    // Returns 0 if every picture that was attempted was written.
    return ok ? 0 : 1;
}
