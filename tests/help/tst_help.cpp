/*
 * Opens the help window through TPF and checks the page, title, messages and window state that
 * result. HelpFixture writes a language code into the settings of its own program folder, loads
 * that language and passes both to the objects under test, while its prompter collects messages so
 * that a failure can be read back. From there the tests follow topic codes to pages, mouse and key
 * input to navigation and search, and the help pages to the palette and the language strings. One
 * test uses TestContext with a modal task editor instead. Titles, topic codes and
 * HelpTopic::allPages() are paired by position, so their orders must agree.
 */
#include "TestContext.h"
#include "TestSupport.h"

#include "app/AppWindowKit.h"

#include "core/language/Language.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "mainwindow/HelpForm.h"
#include "shared/PublicFunc.h"
#include "tasks/TaskFormMod.h"
#include "widgets/palette/PaletteColors.h"

#include <QDir>
#include <QFile>
#include <QHelpEngineCore>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextTable>
#include <QToolButton>
#include <QtTest>

namespace {
// Compared word for word with the recorded messages, also in the rows that switch to "fra", so the
// text is expected in English there too.
const QString kOpenError = QStringLiteral("Open help file error!");

/// A program folder set to one language, with its strings and the shared functions holder.
struct HelpFixture
{
    // The body runs after the members below are initialised, which is why setLanguage can already
    // use program and language here.
    explicit HelpFixture(const QString& languageCode) { setLanguage(languageCode); }

    // The code goes into the settings file first, because LoadLanguage is handed only program and
    // no language code. Can be called again on a live fixture to switch the language under an open
    // help window.
    void setLanguage(const QString& languageCode)
    {
        IniFile(program.settingsFilePath())
            .writeString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), languageCode);
        language.LoadLanguage(program);
    }

    QString helpFile(const QString& languageCode) const { return program.helpFilePath(languageCode); }

    // The three lookups go by object name, so renaming a widget in the form makes them return
    // null. They also need a help form to exist: helpForm() can be null until a page has been
    // opened.
    QTextBrowser* browser() const { return pf.helpForm()->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser")); }
    QToolButton* button(const char* name) const { return pf.helpForm()->findChild<QToolButton*>(QLatin1String(name)); }
    QListWidget* index() const { return pf.helpForm()->findChild<QListWidget*>(QStringLiteral("IndexList")); }

    // Declaration order matters: each later member is built from earlier ones, and destruction
    // runs backwards, so pf and kit go before the settings and strings they were given, and
    // folders goes last.
    TestFolders folders;
    ProgramSettings program{folders.programFolder()};
    LanguageStrings language;
    RecordingPrompter prompter;
    AppWindowKit kit{program, language, prompter};
    TPF pf{prompter, kit};
};

// In the order of the topic codes, of HelpTopic::allPages() and of the window's index list.
// Position 5, for example, is "The Plan List", which belongs to HelpTopic::Plan and to Plan.htm.
const QStringList kEnglishTitles{
    QStringLiteral("Welcome to Daycairn"),
    QStringLiteral("The Calendar"),
    QStringLiteral("The Calendar Item Editor"),
    QStringLiteral("The Task List"),
    QStringLiteral("The Task Editor"),
    QStringLiteral("The Plan List"),
    QStringLiteral("The Plan Editor"),
    QStringLiteral("Templates"),
    QStringLiteral("Options"),
};
// Position by position the same topics as kEnglishTitles; an entry added to one list needs its
// counterpart here.
const QStringList kChineseTitles{
    QStringLiteral("欢迎使用 Daycairn"), QStringLiteral("日历"),         QStringLiteral("日程编辑窗口"),
    QStringLiteral("任务列表"),          QStringLiteral("任务编辑窗口"), QStringLiteral("计划列表"),
    QStringLiteral("计划编辑窗口"),      QStringLiteral("模板"),         QStringLiteral("选项"),
};
/// A caption as the help quotes it: without its access key, a closing ellipsis or colon.
QString bareCaption(QString text)
{
    // Matches a key given in brackets, as in "选项(&O)", which becomes "选项". It has to be removed
    // before the plain ampersands, or "(O)" would be left behind.
    static const QRegularExpression accessKey(QStringLiteral(R"(\(&[A-Za-z0-9]\))"));
    static const QRegularExpression ending(QStringLiteral(R"((\.\.\.|…|:|：)\s*$)"));
    text.remove(accessKey);
    text.remove(u'&');
    // The first trim drops outer spaces, the second the space that stood before a removed ending:
    // "Name :" loses its colon, then its space, and gives "Name".
    return text.trimmed().remove(ending).trimmed();
}
} // namespace

// Holds no members, so each test builds its own objects and none depends on the order of the
// slots. Qt Test runs a slot once for each row added by the slot of the same name ending in _data.
class TestHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void topicOpensItsPage_data();
    void topicOpensItsPage();
    void helpFileProblemsAreReported_data();
    void helpFileProblemsAreReported();
    void windowIsReusedAndFollowsTheLanguage();
    void navigation();
    void searchAndClose();
    void usableOverModalEditor();
    void pagesReadInEitherPalette_data();
    void pagesReadInEitherPalette();
    void captionsAreThoseOfTheLanguageFile_data();
    void captionsAreThoseOfTheLanguageFile();
};

// Makes nine topic rows and one unknown code row for each of the two languages, 20 in all.
void TestHelp::topicOpensItsPage_data()
{
    QTest::addColumn<QString>("languageCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    // Must stay in the order of the page and title lists, since the loop below reads all three
    // with the same index.
    const QList<int> codes{HelpTopic::Introduction, HelpTopic::Calendar,  HelpTopic::CalendarEvent,
                           HelpTopic::Task,         HelpTopic::TaskEdit,  HelpTopic::Plan,
                           HelpTopic::PlanEdit,     HelpTopic::Templates, HelpTopic::Option};
    const QStringList pages = HelpTopic::allPages();
    for (const auto& [languageCode, titles] :
         {std::pair{QStringLiteral("eng"), kEnglishTitles}, std::pair{QStringLiteral("chs"), kChineseTitles}}) {
        for (qsizetype i = 0; i < codes.size(); ++i) {
            QTest::addRow("%s %d", qPrintable(languageCode), codes[i])
                << languageCode << codes[i] << pages[i] << titles[i];
        }
        // A code that is not a topic is expected to open the first page, Introduction, and not to
        // raise a message.
        QTest::addRow("%s unknown code", qPrintable(languageCode)) << languageCode << 999 << pages[0] << titles[0];
    }
}

void TestHelp::topicOpensItsPage()
{
    QFETCH(QString, languageCode);
    QFETCH(int, code);
    QFETCH(QString, page);
    QFETCH(QString, title);
    HelpFixture f(languageCode);

    f.pf.ShowHelpTopic(code);

    // Checked first, so that a help file that fails to open shows up as its message and not as a
    // null form further down.
    QCOMPARE(f.prompter.messages, QStringList());
    QVERIFY(f.pf.helpForm() != nullptr);
    QVERIFY(f.pf.helpForm()->isVisible());
    // Compared as QFileInfo, so two spellings of the path to the same file count as equal.
    QCOMPARE(QFileInfo(f.pf.helpForm()->helpFile()), QFileInfo(f.helpFile(languageCode)));
    QCOMPARE(f.pf.helpForm()->currentPage(), page);
    QCOMPARE(f.pf.helpForm()->currentTitle(), title);
    QVERIFY(f.pf.helpForm()->windowTitle().startsWith(title));
    // The page itself is shown, not only its title: its heading repeats the title and text follows.
    const QString shown = f.browser()->toPlainText();
    QVERIFY2(shown.startsWith(title), qPrintable(shown.left(80)));
    // At least 201 characters must follow the title, so a page that holds little more than its
    // heading fails.
    QVERIFY(shown.size() > title.size() + 200);
    QCOMPARE(f.index()->currentItem()->text(), title);
}

// The first column names the damage done before opening; the second is the page asked for. An
// empty problem leaves the help file whole, so that only the page name is at fault.
void TestHelp::helpFileProblemsAreReported_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("page");
    QTest::newRow("help file missing") << "remove file"
                                       << "Introduction.htm";
    QTest::newRow("language folder missing") << "no folder"
                                             << "Introduction.htm";
    QTest::newRow("language folder without help file") << "folder only"
                                                       << "Introduction.htm";
    QTest::newRow("not a help file") << "garbage"
                                     << "Introduction.htm";
    QTest::newRow("page missing") << ""
                                  << "Nothing.htm";
    // Page names are matched with their letter case, so this spelling must fail although
    // Introduction.htm exists.
    QTest::newRow("page name in other letter case") << ""
                                                    << "introduction.htm";
    QTest::newRow("no page name") << ""
                                  << "";
}

// Applies the damage before the first page is opened, then expects the same single message
// whatever the cause.
void TestHelp::helpFileProblemsAreReported()
{
    QFETCH(QString, problem);
    QFETCH(QString, page);
    HelpFixture f(QStringLiteral("eng"));
    if (problem == QLatin1String("remove file")) {
        QVERIFY(QFile::remove(f.helpFile(QStringLiteral("eng"))));
    } else if (problem == QLatin1String("no folder")) {
        // Switches to a language that has no folder in the program folder; the next branch creates
        // that folder with a language file but no help file.
        f.setLanguage(QStringLiteral("fra"));
    } else if (problem == QLatin1String("folder only")) {
        TestFolders::writeFile(f.program.languageFilePath(QStringLiteral("fra")), "[MENU]\n");
        f.setLanguage(QStringLiteral("fra"));
    } else if (problem == QLatin1String("garbage")) {
        TestFolders::writeFile(f.helpFile(QStringLiteral("eng")), "not a help file");
    }

    f.pf.OpenHelpPage(page);

    QCOMPARE(f.prompter.messages, QStringList{kOpenError});
    // Both outcomes are accepted: the form was never created, or it was created and left hidden.
    QVERIFY(f.pf.helpForm() == nullptr || !f.pf.helpForm()->isVisible());
}

// Keeps the pointer to the first window and compares it after closing, after a failed page and
// after a change of language. A new window in place of the old one would fail the comparison.
void TestHelp::windowIsReusedAndFollowsTheLanguage()
{
    HelpFixture f(QStringLiteral("eng"));
    f.pf.ShowHelpTopic(HelpTopic::Task);
    THelpForm* window = f.pf.helpForm();
    QVERIFY(window != nullptr);
    window->close();

    f.pf.ShowHelpTopic(HelpTopic::Plan);
    QCOMPARE(f.pf.helpForm(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->currentTitle(), QStringLiteral("The Plan List"));

    // A page that is missing leaves the window on the page it showed.
    f.pf.OpenHelpPage(QStringLiteral("Nothing.htm"));
    // The prompter keeps its messages, so a list of exactly one also shows that the two topics
    // opened before raised none.
    QCOMPARE(f.prompter.messages, QStringList{kOpenError});
    QCOMPARE(window->currentPage(), QStringLiteral("Plan.htm"));

    // After a change of language the same window shows the other help file, without the old history.
    f.setLanguage(QStringLiteral("chs"));
    f.pf.ShowHelpTopic(HelpTopic::Templates);
    QCOMPARE(f.pf.helpForm(), window);
    QCOMPARE(window->currentTitle(), QStringLiteral("模板"));
    // Two topics were shown in English before the switch, so an enabled Back button would mean
    // that history had been carried over into the other help file.
    QVERIFY(!f.button("ButtonBack")->isEnabled());
    QCOMPARE(f.index()->count(), kChineseTitles.size());
    QCOMPARE(f.index()->item(0)->text(), kChineseTitles.first());
}

// Walks one history from start to end: task list, task editor by a link, plan list by the index,
// Back to the task editor, Forward to the plan list, then Home. Each step relies on the page the
// one before it left open.
void TestHelp::navigation()
{
    HelpFixture f(QStringLiteral("eng"));
    f.pf.ShowHelpTopic(HelpTopic::Task);
    THelpForm* window = f.pf.helpForm();
    QListWidget* index = f.index();

    QStringList listed;
    for (int row = 0; row < index->count(); ++row)
        listed.append(index->item(row)->text());
    QCOMPARE(listed, kEnglishTitles);
    QVERIFY(!f.button("ButtonBack")->isEnabled());

    // A click on a link inside a page leads to the other page of the help file.
    QTextBrowser* browser = f.browser();
    // The click below needs real positions, and the text has its final layout only once the window
    // is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The case-sensitive search passes over "Task Editor" in a title and stops at the lower-case
    // words in running text.
    QTextCursor link = browser->document()->find(QStringLiteral("task editor"), 0, QTextDocument::FindCaseSensitively);
    QVERIFY(!link.isNull());
    // Sets the cursor two characters into the words and clears the selection, so the point taken
    // from it lies within the link and not on its edge.
    link.setPosition(link.selectionStart() + 2);
    browser->setTextCursor(link);
    // Scrolls the link into view; otherwise the position computed next could lie outside the
    // viewport and the click would miss.
    browser->ensureCursorVisible();
    const QPoint onLink = browser->cursorRect(link).center() + QPoint(2, 0);
    // Makes sure the point is on the right link before clicking, so a miss is told apart from a
    // link that does not work.
    QCOMPARE(browser->anchorAt(onLink), QStringLiteral("Task-AddEdit-ui.htm"));
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, onLink);
    QCOMPARE(window->currentTitle(), QStringLiteral("The Task Editor"));

    // Row 5 counts from zero and is "The Plan List".
    QTest::mouseClick(index->viewport(), Qt::LeftButton, {}, index->visualItemRect(index->item(5)).center());
    QCOMPARE(window->currentPage(), QStringLiteral("Plan.htm"));

    QVERIFY(f.button("ButtonBack")->isEnabled());
    QTest::mouseClick(f.button("ButtonBack"), Qt::LeftButton);
    QCOMPARE(window->currentPage(), QStringLiteral("Task-AddEdit-ui.htm"));
    // The index must follow the history as well, not only clicks made in the index itself.
    QCOMPARE(index->currentItem()->text(), QStringLiteral("The Task Editor"));
    QVERIFY(f.button("ButtonForward")->isEnabled());
    QTest::mouseClick(f.button("ButtonForward"), Qt::LeftButton);
    QCOMPARE(window->currentPage(), QStringLiteral("Plan.htm"));

    QTest::mouseClick(f.button("ButtonHome"), Qt::LeftButton);
    QCOMPARE(window->currentPage(), QStringLiteral("Introduction.htm"));
    QCOMPARE(window->currentTitle(), kEnglishTitles.first());
}

// Types into the search field, steps through the matches until they wrap round, then closes the
// window once by its button and once by Escape.
void TestHelp::searchAndClose()
{
    HelpFixture f(QStringLiteral("eng"));
    f.pf.ShowHelpTopic(HelpTopic::TaskEdit);
    THelpForm* window = f.pf.helpForm();
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    QTextBrowser* browser = f.browser();

    QTest::keyClicks(search, QStringLiteral("Task"));
    // No Enter has been pressed yet, so the match must have been selected while typing.
    QCOMPARE(browser->textCursor().selectedText(), QStringLiteral("Task"));
    const int first = browser->textCursor().selectionStart();
    // Enter goes to the next place, and after the last one to the first again.
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(browser->textCursor().selectionStart() > first);
    int guard = 0;
    // Presses Enter until the selection is back at the first match. The guard ends the loop after
    // at most 500 rounds if it never gets there, and the comparison below then fails instead of
    // the test hanging.
    while (browser->textCursor().selectionStart() != first && ++guard < 500)
        QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(browser->textCursor().selectionStart(), first);
    QVERIFY(!window->FindText(QStringLiteral("no such words anywhere")));

    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonClose")), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    // Closing only hides the window, so window and search still point to live widgets here.
    f.pf.ShowHelpTopic(HelpTopic::Task);
    QVERIFY(window->isVisible());
    QTest::keyClick(search, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

namespace {
// Input as the window system delivers it, so that a window a modal one blocks does not get it.
void clickInWindow(QWidget* control)
{
    QWidget* window = control->window();
    // The event goes to the native window, so the control's centre is converted to window
    // coordinates first. windowHandle() is null until the native window exists, so callers wait
    // for the window to be exposed before its first click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, control->rect().center()));
}

// The keys go to the window and from there to whichever widget has the focus, so the caller must
// focus the right field first.
void typeInWindow(QWidget* window, const QByteArray& text)
{
    for (char c : text)
        QTest::keyClick(window->windowHandle(), c);
}
} // namespace

// Checks that the help window takes input while a modal editor is open. exec() does not return
// until the editor closes, so the checks run from a timer inside its event loop.
void TestHelp::usableOverModalEditor()
{
    TestContext t;
    QVERIFY(t.folders.makeDataFolder());
    t.settings.setDataFolder(t.folders.dataFolder());
    // The database is opened and the user settings are loaded before the editor is built from the
    // same context.
    QCOMPARE(t.dm.OpenDatabase(ProgramSettings::databasePath(t.folders.dataFolder())), TDM::OpenResult::Opened);
    t.settings.LoadUserSettings();
    TTaskFormModify editor(t.context);
    // Set only at the very end of the checks, so it stays false if one fails or if the timer never
    // runs.
    bool checked = false;
    QTimer::singleShot(0, &editor, [&] {
        // QVERIFY and QCOMPARE return from the function they stand in. The inner lambda confines
        // that return, so done() below is still reached after a failure; without it exec() would
        // wait for ever.
        [&] {
            QCOMPARE(QApplication::activeModalWidget(), &editor);
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            clickInWindow(editor.findChild<QPushButton*>(QStringLiteral("ButtonHelp")));
            THelpForm* help = t.pf.helpForm();
            QVERIFY(help && help->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(help));
            QCOMPARE(help->currentPage(), QStringLiteral("Task-AddEdit-ui.htm"));

            // Read and scrolled.
            help->resize(500, 220);
            auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
            // Retried, because the scroll range follows only once the resize has been handled.
            QTRY_VERIFY(browser->verticalScrollBar()->maximum() > 0);
            browser->setFocus();
            QTest::keyClick(help->windowHandle(), Qt::Key_End);
            QCOMPARE(browser->verticalScrollBar()->value(), browser->verticalScrollBar()->maximum());

            // Searched.
            auto* search = help->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
            // Gives the search field the focus, which until now was on the browser; the keys typed
            // next depend on it.
            clickInWindow(search);
            typeInWindow(help, "editor");
            QCOMPARE(search->text(), QStringLiteral("editor"));
            QCOMPARE(browser->textCursor().selectedText().toLower(), QStringLiteral("editor"));

            // Closed by Escape, the editor staying open; and again by its Close button.
            QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
            QVERIFY(!help->isVisible());
            QVERIFY(editor.isVisible());
            clickInWindow(editor.findChild<QPushButton*>(QStringLiteral("ButtonHelp")));
            QVERIFY(QTest::qWaitForWindowExposed(help));
            clickInWindow(help->findChild<QPushButton*>(QStringLiteral("ButtonClose")));
            QVERIFY(!help->isVisible());
            QVERIFY(editor.isVisible());
            checked = true;
        }();
        editor.done(QDialog::Rejected);
    });
    editor.exec();
    QVERIFY(checked);
}

void TestHelp::pagesReadInEitherPalette_data()
{
    QTest::addColumn<QString>("languageCode");
    QTest::addColumn<bool>("dark");
    for (const char* code : {"eng", "chs"}) {
        QTest::addRow("%s light", code) << QString::fromLatin1(code) << false;
        QTest::addRow("%s dark", code) << QString::fromLatin1(code) << true;
    }
}

// Works out for each run of text the colour it is drawn in and the colour beneath it, then
// requires enough contrast, page by page.
void TestHelp::pagesReadInEitherPalette()
{
    QFETCH(QString, languageCode);
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    // Set before the fixture is built, so that the help window is created under the palette being
    // tested.
    if (dark)
        QApplication::setPalette(PaletteColors::darkPalette());
    // Puts the palette back even when a check returns early. It is declared before the fixture and
    // so runs after the help window is gone.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    HelpFixture f(languageCode);
    for (const QString& page : HelpTopic::allPages()) {
        f.pf.OpenHelpPage(page);
        const QPalette palette = f.browser()->palette();
        // Every run of text against what lies under it: its own fill, its paragraph's, its table cell's, or the page.
        for (QTextBlock block = f.browser()->document()->begin(); block.isValid(); block = block.next()) {
            // Starts with the page colour and is replaced from the outside in: a filled table cell
            // overrides the page, a filled paragraph overrides the cell, and the run's own fill
            // overrides them all. A format without a brush leaves the colour as it is.
            QColor under = palette.color(QPalette::Base);
            const QTextCursor at(block);
            if (const QTextTable* table = at.currentTable()) {
                const QBrush cell = table->cellAt(at).format().background();
                if (cell.style() != Qt::NoBrush)
                    under = cell.color();
            }
            if (block.blockFormat().background().style() != Qt::NoBrush)
                under = block.blockFormat().background().color();
            // Goes by fragments, the stretches of a paragraph with one format, so an empty
            // paragraph has nothing to check.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                const QColor back = format.background().style() != Qt::NoBrush ? format.background().color() : under;
                const QColor text = format.foreground().style() != Qt::NoBrush ? format.foreground().color()
                                                                               : palette.color(QPalette::Text);
                QVERIFY2(PaletteColors::contrastRatio(text, back) >= 4.5,
                         qPrintable(page + QStringLiteral(": ") + it.fragment().text()));
            }
        }
    }
}

void TestHelp::captionsAreThoseOfTheLanguageFile_data()
{
    QTest::addColumn<QString>("languageCode");
    QTest::newRow("eng") << "eng";
    QTest::newRow("chs") << "chs";
}

// Strips the program's strings and the captions marked in the help pages with the same
// bareCaption, then looks each quoted caption up among the strings. Renaming a control without
// updating the help makes it fail.
void TestHelp::captionsAreThoseOfTheLanguageFile()
{
    QFETCH(QString, languageCode);
    HelpFixture f(languageCode);
    QSet<QString> captions;
    for (const LanguageKey& key : LanguageStrings::keys())
        captions.insert(bareCaption(f.language.text(QLatin1String(key.key))));
    // Each page marks the captions it quotes; every one must read as the program shows it now.
    QTemporaryDir folder;
    // Registration needs a collection file to write to, so one is made in a temporary folder. The
    // folder is declared first and therefore outlives the engine that has the file open.
    QHelpEngineCore engine(folder.filePath(QStringLiteral("check.qhc")));
    // Has to come before setupData, which opens the collection; registering the help file writes
    // to it.
    engine.setReadOnly(false);
    QVERIFY(engine.setupData());
    const QString file = f.helpFile(languageCode);
    QVERIFY(engine.registerDocumentation(file));
    const QString space = QHelpEngineCore::namespaceName(file);
    // The match is as short as possible, so two marked captions on one line give two matches and
    // not one that runs from the first to the last.
    static const QRegularExpression quoted(QStringLiteral(R"(<span class="ui">(.*?)</span>)"));
    // Maps the bare file name to its full address, because allPages() gives names only. A name
    // that is not found yields an empty address, no data, and a failure at the isEmpty check.
    QHash<QString, QUrl> urls;
    for (const QUrl& url : engine.files(space, QString(), QStringLiteral("htm")))
        urls.insert(url.fileName(), url);
    for (const QString& page : HelpTopic::allPages()) {
        const QString html = QString::fromUtf8(engine.fileData(urls.value(page)));
        QVERIFY2(!html.isEmpty(), qPrintable(page));
        int count = 0;
        for (auto match = quoted.globalMatch(html); match.hasNext(); ++count) {
            // The entity is decoded before the ampersands are removed. "Save &amp; Close" in a
            // page and "Save && Close" in the language file then both end as the two words with
            // two spaces between them.
            const QString caption =
                bareCaption(match.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
            QVERIFY2(captions.contains(caption), qPrintable(page + QStringLiteral(": ") + caption));
        }
        // A page of a window names its controls.
        QVERIFY2(count >= 10, qPrintable(page));
    }
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
