/*
 * Drives the calendar item editor, task editor, plan editor and template manager through real key
 * presses and checks where focus goes, what is saved and what is asked. A test calls open(), which
 * builds the window, remembers its kind and waits until it is active; typingPlace() and
 * typeSomething() then rely on that kind, so open() has to come first. Results are read from the
 * window, from the prompter's recorded messages and from row counts in the database. The window,
 * the calendar store and the context are made anew for each run and taken down in the reverse
 * order.
 */
#include "TestContext.h"

#include "calendar/EventEditorForm.h"
#include "core/calendar/CalendarStore.h"
#include "mainwindow/HelpForm.h"
#include "plans/PlanFormMod.h"
#include "tasks/TaskFormMod.h"
#include "templates/ModualForm.h"
#include "widgets/keyboard/EditorKeys.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/richedit/RichMenuBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using Answer = Prompter::Answer;

// The keys every editor shares, walked through the four editors.
class TestEditorKeys final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void caretStartsInTitle_data();
    void caretStartsInTitle();
    void ctrlSSaves_data();
    void ctrlSSaves();
    void closingKeysAsk_data();
    void closingKeysAsk();
    void helpAndEnterOnButton_data();
    void helpAndEnterOnButton();
    void focusRingFollowsFocus();
    void fewTabsFromTitleToBody_data();
    void fewTabsFromTitleToBody();

private:
    static void windowRows();
    // The window stays owned by m_window, so the pointer is good until the next open() or
    // cleanup(). It is null when the window never became active.
    QDialog* open(const QString& window);
    // The control new text goes into: the title, or a template's body in the template manager.
    QWidget* typingPlace() const;
    void typeSomething();
    qint64 rows(const char* table);

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<CalendarStore> m_store;
    // Declared after the context and the store that the windows are built with, so that it is
    // destroyed before them.
    std::unique_ptr<QDialog> m_window;
    // Set by open() and read by typingPlace() and typeSomething(), which know the template manager
    // by it.
    QString m_kind;
};

void TestEditorKeys::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(ProgramSettings::databasePath(m_t->folders.dataFolder())), TDM::OpenResult::Opened);
    m_t->settings.LoadUserSettings();
    // The store works on the database, so it is made once that is open.
    m_store = std::make_unique<CalendarStore>(m_t->dm);
    QVERIFY(m_store->reload());
}

void TestEditorKeys::cleanup()
{
    // The window goes first, as it was built with the context and, for the item editor, with the
    // store.
    m_window.reset();
    m_store.reset();
    m_t.reset();
}

// Adds the "window" column itself, so a data function that calls it must not add one too. Tests
// that need a second column write their rows out instead.
void TestEditorKeys::windowRows()
{
    QTest::addColumn<QString>("window");
    for (const char* window : {"calendar item editor", "task editor", "plan editor", "template manager"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

QDialog* TestEditorKeys::open(const QString& window)
{
    m_kind = window;
    if (window == QLatin1String("task editor")) {
        m_window = std::make_unique<TTaskFormModify>(m_t->context);
    } else if (window == QLatin1String("plan editor")) {
        auto plan = std::make_unique<TPlanAllForm>(m_t->context);
        // Kind and date are set through the concrete type, since m_window is a plain QDialog
        // pointer and offers neither setter.
        plan->setPlanKind(5);
        plan->setPlanDate(QDate(2024, 3, 6));
        m_window = std::move(plan);
    } else if (window == QLatin1String("template manager")) {
        m_window = std::make_unique<TModualFor>(m_t->context);
    } else {
        CalendarItem item;
        item.start = QDateTime(QDate(2024, 3, 6), QTime(10, 0));
        item.finish = item.start.addSecs(3600);
        auto editor = std::make_unique<TcxSchedulerEventEditorForm>(m_t->context, *m_store, item);
        editor->showWindow();
        m_window = std::move(editor);
    }
    m_window->show();
    m_window->activateWindow();
    // Focus checks need an active window: until then QApplication::focusWidget() need not be a
    // control of this form. Callers verify the pointer, so a timeout fails the test at its start.
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return nullptr;
    return m_window.get();
}

QWidget* TestEditorKeys::typingPlace() const
{
    if (m_kind == QLatin1String("template manager"))
        return m_window->findChild<RichBodyEdit*>(QStringLiteral("RichViewEdit1"));
    // The title has a different name in each of the three editors; the one that exists in the open
    // window is returned.
    for (const char* name : {"teSubject", "TaskTitle", "PlanTitle"}) {
        if (auto* title = m_window->findChild<QLineEdit*>(QLatin1String(name)))
            return title;
    }
    return nullptr;
}

void TestEditorKeys::typeSomething()
{
    if (m_kind == QLatin1String("template manager")) {
        // A template of the first group, chosen from the keyboard.
        auto* tree = m_window->findChild<QTreeWidget*>(QStringLiteral("RzTreeView1"));
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down);
        // The item reached must have a parent, which makes it a template inside a group and not
        // the group heading.
        QVERIFY(tree->currentItem() && tree->currentItem()->parent());
    }
    QWidget* place = typingPlace();
    place->setFocus();
    // Typed as key clicks, so the editor learns of the change the way it does from a user; the
    // closing tests need it to count as modified.
    QTest::keyClicks(place, QStringLiteral("Weekly review"));
}

qint64 TestEditorKeys::rows(const char* table)
{
    DataSet result;
    // The table name is joined into the text because SQL cannot bind one as a parameter; callers
    // pass fixed names.
    if (!m_t->dm.OpenQueryInto(result, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)))
        return -1;
    // A count is one row with one column. The -1 above cannot be a real count, and two failed
    // calls do not pass for a save either, since -1 + 1 is 0.
    return result.value(0, 0).toLongLong();
}

void TestEditorKeys::caretStartsInTitle_data()
{
    windowRows();
}

void TestEditorKeys::caretStartsInTitle()
{
    QFETCH(QString, window);
    QDialog* form = open(window);
    QVERIFY(form);
    const QString expected = window == QLatin1String("template manager") ? QStringLiteral("RzTreeView1")
                             : window == QLatin1String("task editor")    ? QStringLiteral("TaskTitle")
                             : window == QLatin1String("plan editor")    ? QStringLiteral("PlanTitle")
                                                                         : QStringLiteral("teSubject");
    // Retries for a while, because focus may settle after the window has become active.
    QTRY_COMPARE(form->focusWidget()->objectName(), expected);
}

void TestEditorKeys::ctrlSSaves_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("inDropDown");
    for (const char* window : {"calendar item editor", "task editor", "plan editor", "template manager"})
        QTest::newRow(window) << QString::fromLatin1(window) << false;
    // Three more rows, seven in all. The template manager has no drop-down row.
    for (const char* window : {"calendar item editor", "task editor", "plan editor"})
        QTest::newRow(qPrintable(QString::fromLatin1(window) + QStringLiteral(", in a drop-down")))
            << QString::fromLatin1(window) << true;
}

void TestEditorKeys::ctrlSSaves()
{
    QFETCH(QString, window);
    QFETCH(bool, inDropDown);
    QDialog* form = open(window);
    QVERIFY(form);
    const bool calendar = window == QLatin1String("calendar item editor");
    // Calendar items and tasks share TTask. The template manager lands here too, but its count is
    // not compared.
    const char* table = window == QLatin1String("plan editor") ? "TPlan" : "TTask";
    const qint64 before = rows(table);
    // The body's own Save (to a file) shares the key in the menus: the window's save wins.
    QAction* saveAsFile = form->findChild<RichMenuBar*>()->list().action(QStringLiteral("rvActionSave1"));
    // Has to be attached before the key press to count the action; the expected number is zero.
    QSignalSpy fileSave(saveAsFile, &QAction::triggered);
    typeSomething();
    QWidget* target = typingPlace();
    QComboBox* dropDown = nullptr;
    int chosen = -1;
    if (inDropDown) {
        // A drop-down that finds its items by the letter typed, which Ctrl+S also carries.
        for (QComboBox* box : form->findChildren<QComboBox*>()) {
            // Takes the first box that Tab can reach and that could change its choice on a letter:
            // with one item the index could not move, and an editable box would take the letter as
            // text.
            if (!dropDown && box->isVisible() && box->isEnabled() && !box->isEditable() && box->count() > 1 &&
                (box->focusPolicy() & Qt::TabFocus))
                dropDown = box;
        }
        QVERIFY(dropDown);
        dropDown->setFocus();
        QVERIFY(dropDown->hasFocus());
        chosen = dropDown->currentIndex();
        target = dropDown;
    }
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    // The letter S must not have moved the selection while Ctrl was held.
    if (dropDown)
        QCOMPARE(dropDown->currentIndex(), chosen);
    QCOMPARE(fileSave.size(), 0);
    // Saving must go through without a question or an error message.
    QCOMPARE(m_t->prompter.messages, QStringList());
    // Here saving fills in a template's content and need not add a row, so the test looks for
    // stored content and a cleared modified state.
    if (window == QLatin1String("template manager")) {
        QVERIFY(!static_cast<TModualFor*>(form)->isModified());
        DataSet stored;
        QVERIFY(m_t->dm.OpenQueryInto(stored, QStringLiteral("SELECT count(*) FROM TModule WHERE ModuleContent IS NOT "
                                                             "NULL")));
        QVERIFY(stored.value(0, 0).toLongLong() > 0);
    } else {
        // Exactly one more row: a key handled twice could show up as two, an ignored one as none.
        QCOMPARE(rows(table), before + 1);
    }
    // The item editor saves by closing; the others stay open for more work.
    QCOMPARE(form->isVisible(), !calendar);
}

void TestEditorKeys::closingKeysAsk_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    // Two keys for each of four windows, eight rows in all.
    for (const char* window : {"calendar item editor", "task editor", "plan editor", "template manager"}) {
        QTest::addRow("%s Ctrl+W", window) << QString::fromLatin1(window) << int(Qt::Key_W);
        QTest::addRow("%s Escape", window) << QString::fromLatin1(window) << int(Qt::Key_Escape);
    }
}

void TestEditorKeys::closingKeysAsk()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QDialog* form = open(window);
    QVERIFY(form);
    // The unsaved text is what gives the window a reason to ask.
    typeSomething();
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_W ? Qt::ControlModifier : Qt::NoModifier;
    // The answer is set beforehand because the question is put and answered while keyClick() is
    // still running.
    m_t->prompter.setNextAnswer(Answer::Cancel);
    QTest::keyClick(typingPlace(), Qt::Key(key), modifiers);
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QVERIFY(form->isVisible());
    // Cancel left both the window and its changes in place, so the same key asks a second time; No
    // then lets the window close.
    m_t->prompter.setNextAnswer(Answer::No);
    QTest::keyClick(typingPlace(), Qt::Key(key), modifiers);
    QCOMPARE(m_t->prompter.messages.size(), 2);
    QVERIFY(!form->isVisible());
}

void TestEditorKeys::helpAndEnterOnButton_data()
{
    windowRows();
}

void TestEditorKeys::helpAndEnterOnButton()
{
    QFETCH(QString, window);
    QDialog* form = open(window);
    QVERIFY(form);
    QTest::keyClick(typingPlace(), Qt::Key_F1);
    THelpForm* help = m_t->pf.helpForm();
    QVERIFY(help && help->isVisible());
    const QString page = help->currentPage();
    // Each editor must open help at a page other than the introduction.
    QVERIFY(page != QLatin1String("Introduction.htm"));
    // Closed so that its being visible again below can be put down to the Enter key.
    help->close();

    // Enter on the focused Help button presses it, push button or tool button alike.
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        // Matches both "ButtonHelp" and "RzToolButtonHelp", the names used in the different
        // windows; exactly one must turn up.
        if (button->objectName().endsWith(QLatin1String("ButtonHelp")))
            buttons.append(button);
    }
    QCOMPARE(buttons.size(), 1);
    buttons.first()->setFocus();
    QTest::keyClick(buttons.first(), Qt::Key_Return);
    QVERIFY(help->isVisible());
    QCOMPARE(help->currentPage(), page);
    // In a dialog Enter may also press a default button, so the editor still being open shows that
    // the key went to Help alone.
    QVERIFY(form->isVisible());
    help->close();
}

void TestEditorKeys::focusRingFollowsFocus()
{
    QDialog* form = open(QStringLiteral("task editor"));
    QVERIFY(form);
    auto* keys = form->findChild<EditorKeys*>();
    QVERIFY(keys);
    QWidget* title = form->findChild<QLineEdit*>(QStringLiteral("TaskTitle"));
    // ringed() gives the control that currently wears the ring, at first the title where the caret
    // starts.
    QTRY_COMPARE(keys->ringed(), title);
    // Every focusable control gets it, buttons and bodies too.
    for (const char* name : {"ButtonSave", "TaskStartDateToday", "TaskContent", "TaskPRI"}) {
        QWidget* control = form->findChild<QWidget*>(QLatin1String(name));
        control->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys->ringed(), control);
        // The ring is painted over the control's edge in the highlight colour.
        const QImage shot = control->grab().toImage();
        // Samples the leftmost column at half height, so a control 24 pixels high is read at (0,
        // 12). The active colour group is named outright, so the expected colour does not depend
        // on the control's present state.
        QCOMPARE(shot.pixelColor(0, shot.height() / 2),
                 control->palette().color(QPalette::Active, QPalette::Highlight));
    }
    QTest::keyClick(form->findChild<QWidget*>(QStringLiteral("TaskPRI")), Qt::Key_Tab);
    // Checked without a retry: the ring must have moved on by the time the key press returns.
    QVERIFY(keys->ringed() != form->findChild<QWidget*>(QStringLiteral("TaskPRI")));
}

void TestEditorKeys::fewTabsFromTitleToBody_data()
{
    QTest::addColumn<bool>("dated");
    QTest::newRow("no dates yet") << false;
    QTest::newRow("dated") << true;
}

void TestEditorKeys::fewTabsFromTitleToBody()
{
    QFETCH(bool, dated);
    QDialog* form = open(QStringLiteral("task editor"));
    QVERIFY(form);
    if (dated) {
        // Both dates are filled in before the walk, so the limits below hold for a dated task as
        // well as for an empty one.
        for (const char* name : {"TaskStartDate", "TaskEndDate"})
            form->findChild<QDateEdit*>(QLatin1String(name))->setDate(QDate(2024, 3, 6));
    }
    QWidget* body = form->findChild<QWidget*>(QStringLiteral("TaskContent"));
    // The walk must start from the title, so it waits for focus to arrive there.
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("TaskTitle"));
    QStringList passed;
    // The cap of 20 presses ends the walk if focus goes round without meeting the body. Names are
    // noted after each press, so the list leaves out the title and ends with the body.
    for (int i = 0; i < 20 && QApplication::focusWidget() != body; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        passed.append(QApplication::focusWidget()->objectName());
    }
    // Each box and button once, the body right after them.
    QVERIFY2(QApplication::focusWidget() == body, qPrintable(passed.join(u',')));
    // A set drops repeats, so equal sizes mean no stop was visited twice: A, B, A, body would give
    // 4 against 3.
    QCOMPARE(passed.size(), QSet<QString>(passed.cbegin(), passed.cend()).size());
    // The body is one of the nine, which leaves at most eight stops between it and the title.
    QVERIFY2(passed.size() <= 9, qPrintable(passed.join(u',')));
    // Shift+Tab leaves a date box backwards alike.
    auto* start = form->findChild<QDateEdit*>(QStringLiteral("TaskStartDate"));
    start->setFocus();
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. One press must leave the date
    // box for the title, not move between its day, month and year.
    QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("TaskTitle"));
}

QTEST_MAIN(TestEditorKeys)
#include "tst_editorkeys.moc"
