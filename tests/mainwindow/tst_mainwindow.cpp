/*
 * Checks the main window as a whole: which page, toolbars, captions and menu actions it shows for
 * given settings, and what closing or minimising it does. Each test gets a new context from init.
 * It writes any language or product settings first, then calls writeSettings, which loads the user
 * settings and builds the form. Results are read from widgets found by object name, from signal
 * spies, and from the messages and URLs recorded in the context.
 */
#include "TestContext.h"

#include "mainwindow/Main.h"
#include "widgets/mnemonics/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void opensOnDefaultModule_data();
    void opensOnDefaultModule();
    void pageChangeSwitchesToolbar();
    void pageChangeBeforeShowDoesNothing();
    void exitAndCloseBox();
    void minimiseWithPasswordHides();
    void captionsFromLanguage();
    void addressesGoToTheSystem();
    void addressesNotSetAreNotOffered();
    void toolbarMenuOffersOnlyWhatToggles();

private:
    void writeSettings(const QByteArray& text);
    QStringList visibleToolbars() const;
    // Declared before m_form, so that the context outlives the form built on it even if cleanup
    // has not run.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
};

// QtTest calls this before each test function and again before each data row, so every row starts
// with a new context. There is no form afterwards: a test must call writeSettings before it
// touches m_form.
void TestMainWindow::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
}

void TestMainWindow::cleanup()
{
    // The form goes first, because it was built on the context that the next line destroys.
    m_form.reset();
    m_t.reset();
}

// Builds the form under test from the given INI text. The file has to be written before
// LoadUserSettings reads it, and both come before the form is constructed on the context. A second
// call in the same test builds the new form first and then deletes the old one, so widgets and
// spies taken from the old form are finished with.
void TestMainWindow::writeSettings(const QByteArray& text)
{
    TestFolders::writeFile(m_t->settings.filePath(), text);
    m_t->settings.LoadUserSettings();
    m_form = std::make_unique<TMainForm>(m_t->context);
}

// Lists the object names of the toolbars on screen. isVisible is false for a child of a hidden
// window, so the list is empty until the form has been shown.
QStringList TestMainWindow::visibleToolbars() const
{
    QStringList names;
    for (QToolBar* bar : m_form->findChildren<QToolBar*>()) {
        if (bar->isVisible())
            names.append(bar->objectName());
    }
    return names;
}

// QtTest runs opensOnDefaultModule once for each row here. The value column is the text put under
// [MAIN], so "missing" leaves the section without the key, while "empty" has the key with nothing
// after it; both must open the calendar page.
void TestMainWindow::opensOnDefaultModule_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("toolbar");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("missing") << QByteArray() << "NavPageCal"
                             << "ToolbarCal" << QStringList();
    QTest::newRow("empty") << QByteArray("MainDefaultModual=\n") << "NavPageCal"
                           << "ToolbarCal" << QStringList();
    QTest::newRow("tasks") << QByteArray("MainDefaultModual=NavPageTask\n") << "NavPageTask"
                           << "ToolbarTask" << QStringList();
    QTest::newRow("plan") << QByteArray("MainDefaultModual=NavPagePlan\n") << "NavPagePlan"
                          << "ToolBarPlan" << QStringList();
    // A page name the window does not have falls back to the calendar page, and one message must
    // be recorded. The other rows expect an empty list, so an unwanted message fails them too.
    QTest::newRow("unknown") << QByteArray("MainDefaultModual=NavPageMail\n") << "NavPageCal"
                             << "ToolbarCal" << QStringList{"Error:No this Function Code:main373"};
}

void TestMainWindow::opensOnDefaultModule()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, page);
    QFETCH(QString, toolbar);
    QFETCH(QStringList, messages);
    writeSettings("[MAIN]\n" + value);
    m_form->show();
    QCOMPARE(m_form->activePageName(), page);
    if (messages.isEmpty())
        QCOMPARE(visibleToolbars(), QStringList{toolbar});
    QCOMPARE(m_t->prompter.messages, messages);
    // The selected day must come from the test clock and not from the day on which the test runs.
    QCOMPARE(m_form->findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->selectedDate(), QDate(2024, 3, 6));
}

void TestMainWindow::pageChangeSwitchesToolbar()
{
    writeSettings("");
    m_form->show();
    QAbstractButton* taskButton = m_form->findChild<QAbstractButton*>(QStringLiteral("NavPageTaskButton"));
    QVERIFY(taskButton);
    QTest::mouseClick(taskButton, Qt::LeftButton);
    QCOMPARE(m_form->activePageName(), QStringLiteral("NavPageTask"));
    QCOMPARE(visibleToolbars(), QStringList{QStringLiteral("ToolbarTask")});
    QWidget* content = m_form->findChild<QWidget*>(QStringLiteral("JzNavPanelTask"));
    QVERIFY(content->isVisible());
    // The content panels have to change along with the page: showing the task panel is not enough
    // if the calendar panel stays visible.
    QVERIFY(!m_form->findChild<QWidget*>(QStringLiteral("JzNavPanelCal"))->isVisible());
}

// A page selected before the first show must neither switch the toolbars nor be remembered.
void TestMainWindow::pageChangeBeforeShowDoesNothing()
{
    writeSettings("");
    m_form->SelectModulePage(QStringLiteral("NavPagePlan"));
    // isVisibleTo tells whether a toolbar would appear if the form were shown; isVisible would be
    // false for both here. Neither toolbar being hidden shows that no switch has taken place.
    QVERIFY(m_form->findChild<QToolBar*>(QStringLiteral("ToolBarPlan"))->isVisibleTo(m_form.get()));
    QVERIFY(m_form->findChild<QToolBar*>(QStringLiteral("ToolbarCal"))->isVisibleTo(m_form.get()));
    m_form->show(); // the default module wins on show
    QCOMPARE(m_form->activePageName(), QStringLiteral("NavPageCal"));
}

void TestMainWindow::exitAndCloseBox()
{
    writeSettings("[MAIN]\nMainCloseMinApp=1\n");
    m_form->show();
    // With MainCloseMinApp=1, close() must return false and send no CloseFlag, while the CloseApp
    // action sends it once in spite of the setting.
    QSignalSpy closeFlag(m_form.get(), &TMainForm::CloseFlag);
    QVERIFY(!m_form->close()); // close-to-minimise keeps the window
    QCOMPARE(closeFlag.size(), 0);
    m_form->findChild<QAction*>(QStringLiteral("CloseApp"))->trigger(); // Exit always ends
    QCOMPARE(closeFlag.size(), 1);

    writeSettings("[MAIN]\nMainCloseMinApp=0\n");
    m_form->show();
    // The form was replaced by writeSettings, so a new spy is needed; the first one was connected
    // to the form that is now deleted.
    QSignalSpy closeFlag2(m_form.get(), &TMainForm::CloseFlag);
    QVERIFY(m_form->close());
    QCOMPARE(closeFlag2.size(), 1);
}

// With the password setting on, minimising asks for the password once and hides the window
// altogether. With it off, the same step must send no request.
void TestMainWindow::minimiseWithPasswordHides()
{
    writeSettings("[MAIN]\nMainReMaxPasswordNeed=1\n");
    m_form->show();
    QSignalSpy reEnter(m_form.get(), &TMainForm::NeedReEnterPassword);
    m_form->setWindowState(Qt::WindowMinimized);
    QCOMPARE(reEnter.size(), 1);
    QVERIFY(!m_form->isVisible());

    writeSettings("[MAIN]\nMainReMaxPasswordNeed=0\n");
    m_form->show();
    QSignalSpy reEnter2(m_form.get(), &TMainForm::NeedReEnterPassword);
    m_form->setWindowState(Qt::WindowMinimized);
    QCOMPARE(reEnter2.size(), 0);
}

// The language is loaded before writeSettings because the form must find the Chinese texts when it
// is built and shown. LoadLanguage in turn needs the settings file that names the language.
void TestMainWindow::captionsFromLanguage()
{
    TestFolders::writeFile(m_t->program.settingsFilePath(), "[LANGUAGE]\nLanguage=chs\n");
    m_t->language.LoadLanguage(m_t->program);
    writeSettings("");
    m_form->show();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Daycairn"));
    QCOMPARE(Mnemonics::strip(m_form->findChild<QMenu*>(QStringLiteral("N1File"))->title()),
             Mnemonics::strip(m_t->language.text("Lang_Mnu_File")));
    // The comparison above would also hold if both sides had stayed with the built-in English
    // text, so this makes sure that a translation was really loaded.
    QVERIFY(m_form->findChild<QMenu*>(QStringLiteral("N1File"))->title() != QStringLiteral("File"));
    QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("PlanPanelKH"))->text(),
             m_t->language.text("Lang_Plan_PlanPanelKH"));
    QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("TasksHeader"))->text(),
             m_t->language.text("Lang_Task_NavPageTaskCaption"));
}

void TestMainWindow::addressesGoToTheSystem()
{
    TestFolders::writeFile(m_t->program.settingsFilePath(),
                           "[PRODUCT]\nHomePage=https://example.invalid\nSupportMail=help@example.invalid\n");
    writeSettings("");
    m_form->show();
    QVERIFY(m_form->findChild<QAction*>(QStringLiteral("Homepage"))->isVisible());
    QVERIFY(m_form->findChild<QAction*>(QStringLiteral("Contactus"))->isVisible());
    m_form->findChild<QAction*>(QStringLiteral("Homepage"))->trigger();
    m_form->findChild<QAction*>(QStringLiteral("Contactus"))->trigger();
    // The support address is set without a scheme and must arrive as a mailto: URL. The order of
    // the list is the order in which the two actions were triggered.
    QCOMPARE(m_t->urlOpener.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.invalid")),
                                               QUrl(QStringLiteral("mailto:help@example.invalid"))}));
}

void TestMainWindow::addressesNotSetAreNotOffered()
{
    // HomePage is left out while SupportMail is set, which shows that each action depends on its
    // own key.
    TestFolders::writeFile(m_t->program.settingsFilePath(), "[PRODUCT]\nSupportMail=help@example.invalid\n");
    writeSettings("");
    m_form->show();
    QVERIFY(!m_form->findChild<QAction*>(QStringLiteral("Homepage"))->isVisible());
    QVERIFY(m_form->findChild<QAction*>(QStringLiteral("Contactus"))->isVisible());
}

void TestMainWindow::toolbarMenuOffersOnlyWhatToggles()
{
    TestFolders::writeFile(m_t->program.settingsFilePath(), "[LANGUAGE]\nLanguage=chs\n");
    m_t->language.LoadLanguage(m_t->program);
    writeSettings("");
    m_form->show();
    // The toolbars carry captions of the language, never their object names.
    for (const char* name : {"ToolbarCal", "ToolbarTask", "ToolBarPlan"}) {
        const QString title = m_form->findChild<QToolBar*>(QLatin1String(name))->windowTitle();
        // All three object names contain "Tool" in some case, so a title that had merely been
        // copied from the object name fails the second check.
        QVERIFY(!title.isEmpty());
        QVERIFY(!title.contains(QLatin1String("Tool"), Qt::CaseInsensitive));
    }
    // They follow the page, so the menu of the toolbar strip does not offer them.
    const std::unique_ptr<QMenu> menu(m_form->createPopupMenu());
    // QMainWindow may return no menu when it has nothing to offer, and that passes as well. The
    // caller owns a returned menu, hence the unique_ptr.
    if (menu) {
        for (const QAction* action : menu->actions())
            QVERIFY2(!action->text().contains(QLatin1String("Toolbar"), Qt::CaseInsensitive),
                     qPrintable(action->text()));
    }
}

// Widgets need the QApplication that QTEST_MAIN creates. The moc include follows because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
