/*
 * Checks that the program speaks one language at a time, both when windows are built in it and
 * when it is changed through the options dialog while the main form is open. Windows are walked
 * for the texts they show, allowed words and access keys are stripped, and a leftover character of
 * the other language fails the test. A fresh context and data folder are made before each test
 * row. The language must be applied before a form is built, and English is put back afterwards
 * because the setting reaches beyond one context. A separate test covers which stored codes count.
 */
#include "../session/SessionHelpers.h"
#include "TestContext.h"

#include "calendar/CalFrameAll.h"
#include "calendar/EventEditorForm.h"
#include "calendar/RecurringChoiceDialog.h"
#include "core/calendar/CalendarStore.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "mainwindow/Main.h"
#include "options/ConfigForm.h"
#include "options/ProgramLanguage.h"
#include "templates/ModualForm.h"
#include "templates/ModualFormUse.h"
#include "widgets/datenavigator/DateNavigator.h"
#include "widgets/scheduler/SchedulerGoToDateDialog.h"
#include "widgets/scheduler/SchedulerRecurrenceDialog.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Texts that stay as they are in every language: the product, formats and names of file kinds.
const QStringList kAllowed{QStringLiteral("Daycairn"),  QStringLiteral("HTML"),   QStringLiteral("PDF"),
                           QStringLiteral("iCalendar"), QStringLiteral("CalDAV"), QStringLiteral("ODF")};

bool isCjk(QChar c)
{
    // Works on single UTF-16 units, so 会 (U+4F1A) counts, while full-width punctuation such as
    // U+FF08 lies outside the range and is accepted in English text.
    return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF;
}

// The part of a text a reader of the other language would not understand, or empty.
QString foreignPart(QString text, bool chinese)
{
    // Removal is case-sensitive and happens before the scan. In a Chinese window "PDF" would
    // otherwise be reported for its Latin letters.
    for (const QString& allowed : kAllowed)
        text.remove(allowed);
    // An access key in brackets after a Chinese caption is a Latin letter in either language: "文件(&F)".
    static const QRegularExpression accessKey(QStringLiteral(R"(\(&?[A-Za-z0-9]\))"));
    text.remove(accessKey);
    text.remove(u'&');
    for (QChar c : text) {
        // Digits, spaces and punctuation pass in both languages. For Chinese, "文件(&F)" has become
        // "文件" and passes, while "Save as PDF" has become "Save as " and is returned whole, so the
        // failure message shows the phrase and not just one letter.
        if (chinese ? (c.isLetter() && c.unicode() < 0x80) : isCjk(c))
            return text;
    }
    return {};
}

/// Every text a window shows or tells a screen reader: captions, tool tips, names, list entries, headers.
QStringList visibleTexts(const QWidget& window)
{
    QStringList texts{window.windowTitle()};
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // findChildren() leaves out the window itself, whose own tool tip and actions matter too, as
    // with a menu. The cast only makes it fit the list; nothing here changes the widget.
    widgets.prepend(const_cast<QWidget*>(&window));
    for (QWidget* w : widgets) {
        // isVisibleTo() asks whether a child would show if the window did, so pages that are not
        // in front and closed menus are skipped. A test that wants those must bring them up or
        // pass them in as the window.
        if (!w->isVisibleTo(&window) && w != &window)
            continue;
        texts << w->toolTip() << w->accessibleName();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            texts << box->title();
        else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->isTabVisible(i))
                    texts << tabs->tabText(i);
            }
        } else if (auto* list = qobject_cast<QComboBox*>(w);
                   list && list->objectName() != QLatin1String("LanguageList") && !qobject_cast<QFontComboBox*>(w)) {
            // The language list names each language in its own words, so that its readers find it; fonts are
            // named by their makers.
            for (int i = 0; i < list->count(); ++i)
                texts << list->itemText(i);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // Header captions live in the model, not in the widget, so a header without a model
            // has nothing to read.
            if (header->model() && header->isVisible()) {
                for (int i = 0; i < header->count(); ++i) {
                    if (!header->isSectionHidden(i))
                        texts << header->model()->headerData(i, header->orientation()).toString();
                }
            }
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            // The iterator reaches items at every depth, collapsed branches included, but only the
            // first column is read.
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                texts << (*it)->text(0);
        }
        // Outside the chain above, since any widget can carry actions; this is how the entries of
        // menus and tool bars are collected.
        for (QAction* action : w->actions()) {
            if (action->isVisible() && !action->isSeparator())
                texts << action->text() << action->toolTip();
        }
    }
    texts.removeAll(QString());
    return texts;
}
} // namespace

class TestLanguageSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void settingsFileNamesPlainCodes_data();
    void settingsFileNamesPlainCodes();
    void oneLanguageEverywhere_data();
    void oneLanguageEverywhere();
    void optionsTakeEffectWithoutRestart();

private:
    void useLanguage(const QString& code);
    void showForm();
    // Its check, like those in the other helpers, returns only from the helper when it fails. The
    // calling test goes on, so one run can report several windows.
    void expectNoForeignText(const QWidget& window, bool chinese);

    // Declared before the form so that it is destroyed after it: the form is built on this
    // object's context.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
};

void TestLanguageSwitch::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + QStringLiteral("/dcrndb.sp")), TDM::OpenResult::Opened);
}

void TestLanguageSwitch::cleanup()
{
    // The order matters: watchers stop first, then the form goes while its context still exists.
    // The language is reset through m_t, and pending events are handled before m_t itself is
    // released.
    SessionTest::stopWatchers();
    m_form.reset();
    // The language is the whole program's: the next test starts in English again.
    ProgramLanguage::apply(m_t->language, m_t->program, QStringLiteral("eng"));
    QCoreApplication::processEvents();
    m_t.reset();
}

void TestLanguageSwitch::useLanguage(const QString& code)
{
    // Stores the code first, because the two-argument apply() is given no code and has to take it
    // from the program settings. The comparison then proves that the stored code is the one in
    // effect.
    QVERIFY(m_t->program.setLanguageCode(code));
    ProgramLanguage::apply(m_t->language, m_t->program);
    QCOMPARE(m_t->language.code(), code);
}

void TestLanguageSwitch::showForm()
{
    // User settings are loaded before the form is constructed, so that it starts from the values
    // in the new data folder.
    m_t->settings.LoadUserSettings();
    m_form = std::make_unique<TMainForm>(m_t->context);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestLanguageSwitch::expectNoForeignText(const QWidget& window, bool chinese)
{
    // Gathers each distinct leftover before failing, so one message lists all the untranslated
    // texts of a window, separated by bars.
    QStringList foreign;
    for (const QString& text : visibleTexts(window)) {
        const QString part = foreignPart(text, chinese);
        if (!part.isEmpty() && !foreign.contains(part))
            foreign.append(part);
    }
    QVERIFY2(foreign.isEmpty(), qPrintable(window.objectName() + QStringLiteral(": ") + foreign.join(u'|')));
}

void TestLanguageSwitch::settingsFileNamesPlainCodes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("code");
    QTest::newRow("chs") << "chs"
                         << "chs";
    QTest::newRow("spaces around") << "  chs "
                                   << "chs";
    QTest::newRow("a path") << "../../etc"
                            << "eng";
    QTest::newRow("empty") << ""
                           << "eng";
}

void TestLanguageSwitch::settingsFileNamesPlainCodes()
{
    QFETCH(QString, stored);
    QFETCH(QString, code);
    // The code names a folder to read: only a plain name counts, anything else is English.
    IniFile(m_t->program.settingsFilePath())
        .writeString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), stored);
    QCOMPARE(m_t->program.languageCode(), code);
    QVERIFY(!m_t->program.setLanguageCode(QStringLiteral("../x")));
    // Pins the order as well as the content, so adding a language folder means changing this list.
    QCOMPARE(m_t->program.languageCodes(), (QStringList{QStringLiteral("chs"), QStringLiteral("eng")}));
}

void TestLanguageSwitch::oneLanguageEverywhere_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("Chinese") << "chs";
    QTest::newRow("English") << "eng";
}

void TestLanguageSwitch::oneLanguageEverywhere()
{
    QFETCH(QString, code);
    const bool chinese = code == QLatin1String("chs");
    // Applied before any window exists, so this test covers windows built in a language; switching
    // with windows already open is left to optionsTakeEffectWithoutRestart().
    useLanguage(code);
    showForm();
    QCoreApplication::processEvents();
    expectNoForeignText(*m_form, chinese);

    // The calendar control's menu, built for an empty time.
    SchedulerView* view = m_form->calendarFrame()->scheduler();
    const QPoint middle(view->width() / 2, view->height() / 2);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, middle, view->mapToGlobal(middle));
    // Queued before the event is sent, so that it can run while the menu is open even if the view
    // does not return until the menu closes. Closing the menu lets the test continue.
    QTimer::singleShot(0, [this, chinese] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            expectNoForeignText(*menu, chinese);
            menu->close();
        }
    });
    QCoreApplication::sendEvent(view, &menuEvent);

    // The item editor, the occurrence-or-series question and the Go to Date dialog.
    CalendarItem item;
    item.start = QDateTime(QDate(2024, 3, 6), QTime(10, 0));
    item.finish = item.start.addSecs(3600);
    TcxSchedulerEventEditorForm editor(m_t->context, m_form->calendarStore(), item);
    editor.show();
    expectNoForeignText(editor, chinese);
    // The subject is given in the tested language, because a dialog that shows it would otherwise
    // fail on the test's own data.
    RecurringChoiceDialog question(RecurringChoiceDialog::Purpose::Delete,
                                   chinese ? QStringLiteral("会议") : QStringLiteral("Meeting"), m_t->language);
    question.show();
    expectNoForeignText(question, chinese);
    SchedulerGoToDateDialog goTo;
    goTo.show();
    expectNoForeignText(goTo, chinese);
    // The recurrence dialog, yearly (month and week lists shown), then daily.
    SchedulerRecurrenceDialog recurrence;
    // The rule means the third Friday of December.
    recurrence.setRecurrence(QStringLiteral("FREQ=YEARLY;BYMONTH=12;BYDAY=FR;BYSETPOS=3"), item.start, item.finish,
                             false);
    recurrence.show();
    expectNoForeignText(recurrence, chinese);
    // Changing the pattern brings up other controls, which the first pass skipped as hidden, so
    // the same dialog is checked again.
    recurrence.findChild<QRadioButton*>(QStringLiteral("rbDaily"))->setChecked(true);
    expectNoForeignText(recurrence, chinese);
    // The template manager's groups and the window that assigns a template its places.
    TModualFor templates(m_t->context);
    templates.show();
    expectNoForeignText(templates, chinese);
    TModualFormUseT places(m_t->context, QStringLiteral("1"),
                           chinese ? QStringLiteral("会议记录") : QStringLiteral("Notes"), [](const QString&) {});
    places.show();
    expectNoForeignText(places, chinese);
    TConfigFor options(m_t->context);
    options.show();
    expectNoForeignText(options, chinese);

    // Qt's own buttons follow the language as well.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // No caption is set here, so the text comes from Qt's own translations and shows that those
    // were switched along with the program's.
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(),
             chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"));
    QCOMPARE(QLocale().language(), chinese ? QLocale::Chinese : QLocale::English);
}

void TestLanguageSwitch::optionsTakeEffectWithoutRestart()
{
    useLanguage(QStringLiteral("eng"));
    showForm();
    m_form->CreateTaskList();
    SchedulerView* view = m_form->calendarFrame()->scheduler();
    // The starting values are checked first, so that the later 7:00 and Chinese locale can only be
    // the result of the dialog.
    QCOMPARE(view->workStart(), QTime(8, 0));
    auto* navigator = m_form->findChild<DateNavigator*>(QStringLiteral("CalCal"));
    QCOMPARE(navigator->locale().language(), QLocale::English);
    QAction* options = m_form->findChild<QAction*>(QStringLiteral("N10"));
    const QString englishOptions = options->text();

    // Must be set up before the action is triggered, since the dialog is worked from inside this
    // callback. The returned handle tells afterwards whether the dialog was met at all.
    const auto shown = SessionTest::whenModal<TConfigFor>([](TConfigFor* window) {
        window->findChild<QComboBox*>(QStringLiteral("CalStartTime"))->setCurrentText(QStringLiteral("7:00"));
        window->findChild<QComboBox*>(QStringLiteral("CalEndTime"))->setCurrentText(QStringLiteral("16:30"));
        window->findChild<QCheckBox*>(QStringLiteral("CalCheckBoxSat"))->setChecked(true);
        auto* language = window->findChild<QComboBox*>(QStringLiteral("LanguageList"));
        QCOMPARE(language->currentText(), QStringLiteral("English"));
        language->setCurrentIndex(language->findText(QStringLiteral("简体中文")));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("RzButtonConfirm")), Qt::LeftButton);
    });
    options->trigger();
    QVERIFY(*shown);
    QCoreApplication::processEvents();

    // Work time and days, at once.
    QCOMPARE(view->workStart(), QTime(7, 0));
    QCOMPARE(view->workEnd(), QTime(16, 30));
    QVERIFY(view->workDays().contains(Qt::Saturday));
    // The language: kept for the next start and in effect now, captions, names and dates alike.
    QCOMPARE(ProgramSettings(m_t->program.programFolder()).languageCode(), QStringLiteral("chs"));
    QCOMPARE(m_t->language.code(), QStringLiteral("chs"));
    QVERIFY(options->text() != englishOptions);
    // The caption as translated, with the access key chosen for it.
    QVERIFY2(options->text().startsWith(m_t->language.text(QStringLiteral("Lang_Mnu_Option"))),
             qPrintable(options->text()));
    QCOMPARE(navigator->locale().language(), QLocale::Chinese);
    expectNoForeignText(*m_form, true);
    // The closed menu is skipped when the form is walked, so it is passed in as a window of its
    // own.
    expectNoForeignText(*m_form->findChild<QMenu*>(QStringLiteral("N1File")), true);
    // The task list made in English, and the navigators of the other pages: Monday first, the day they hold
    // marked.
    m_form->SelectModulePage(QStringLiteral("NavPageTask"));
    expectNoForeignText(*m_form, true);
    for (const char* name : {"CalTask", "CalPlan"}) {
        auto* calendar = m_form->findChild<QCalendarWidget*>(QLatin1String(name));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // This is the object name Qt gives the table inside QCalendarWidget. It is not part of the
        // public interface, so a Qt upgrade could change it and leave a null pointer here.
        auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        QCOMPARE(days->currentIndex().data().toInt(), calendar->selectedDate().day());
    }
    QVERIFY(m_t->prompter.messages.isEmpty());
}

QTEST_MAIN(TestLanguageSwitch)
#include "tst_languageswitch.moc"
