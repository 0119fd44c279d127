#include "TestSupport.h"

#include "app/AppWindowKit.h"

#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "mainwindow/AboutForm.h"
#include "mainwindow/ProductInfo.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Keeps requested URLs in call order, so a test can check both what was asked for and that nothing
// was. Setting answer to false plays a system that refuses to open the address.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return answer;
    }
    QList<QUrl> urls;
    bool answer = true;
};

class NoFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(const QString&) override { return {}; }
};

/// The objects of a run, over a temporary program folder in the language given.
struct AboutFixture
{
    // The members are already constructed when this body runs, so the settings path exists. The
    // language code has to be in the file before loadLanguage() is called.
    explicit AboutFixture(const QString& languageCode)
    {
        IniFile(program.settingsFilePath())
            .writeString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), languageCode);
    }
    // Kept apart from the constructor so that a test can alter the language file on disk first, as
    // captions() does.
    void loadLanguage() { language.LoadLanguage(program); }
    // Writes to the settings file itself rather than through program, so the tests also cover the
    // way a value travels from the file to the label or opener.
    void setProductKey(const char* key, const QString& value)
    {
        IniFile(program.settingsFilePath()).writeString(QStringLiteral("PRODUCT"), QLatin1String(key), value);
    }

    // Declaration order matters: members are initialised from top to bottom and several take
    // earlier ones as arguments. The folder must precede program, and context comes last because
    // it is built from nearly all the others. Destruction runs in reverse, so the folder outlives
    // its users.
    TestFolders folders;
    ProgramSettings program{folders.programFolder()};
    LanguageStrings language;
    RecordingPrompter prompter;
    TDM dm;
    AppWindowKit kit{program, language, prompter};
    TPF pf{prompter, kit};
    UserSettings settings{prompter};
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 0))};
    NoFolderChooser folderChooser;
    RecordingUrlOpener urlOpener;
    AppContext context{program, language, dm, pf, settings, prompter, clock, folderChooser, urlOpener};
};

// A missing label yields text such as "<no email>" instead of a null dereference, so the failed
// comparison names the absent widget.
QString labelText(const QWidget& form, const char* name)
{
    const auto* label = form.findChild<QLabel*>(QLatin1String(name));
    return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}
} // namespace

// QtTest runs each private slot as a test, feeding it rows from the slot of the same name ending
// in _data where there is one. Every test builds its own fixture, so no settings carry over
// between rows.
class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captions_data();
    void captions();
    void addressesComeFromTheProgramSettings();
    void labelsIgnoreClicks();
    void productLinksReachTheOpener_data();
    void productLinksReachTheOpener();
    void closing_data();
    void closing();
    void executeRunsModallyOverItsParent();
};

void TestAbout::captions_data()
{
    QTest::addColumn<QString>("languageCode");
    QTest::addColumn<bool>("stripAboutKeys");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("homepage");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("close");
    QTest::newRow("english") << "eng" << false << "About Daycairn"
                             << "Home Page:"
                             << "E-mail:"
                             << "Close";
    QTest::newRow("chinese") << "chs" << false << "关于 Daycairn"
                             << "主页 :"
                             << "电子邮件 :"
                             << "关闭";
    // With the section gone the three About texts fall back to English, yet the button stays
    // Chinese because its caption is not taken from [ABOUT].
    QTest::newRow("file without the ABOUT keys") << "chs" << true << "About Daycairn"
                                                 << "Home Page:"
                                                 << "E-mail:"
                                                 << "关闭";
}

void TestAbout::captions()
{
    QFETCH(QString, languageCode);
    QFETCH(bool, stripAboutKeys);
    QFETCH(QString, caption);
    QFETCH(QString, homepage);
    QFETCH(QString, email);
    QFETCH(QString, close);
    AboutFixture f(languageCode);
    if (stripAboutKeys) {
        const QString path = f.program.languageFilePath(languageCode);
        QByteArray text = TestFolders::readFile(path);
        const qsizetype start = text.indexOf("[ABOUT]");
        QVERIFY(start >= 0);
        // Finds the line break before the next section header, so another section must follow
        // [ABOUT]. With start 40 and end 99, the removal below takes 60 bytes, 40 to 99, and the
        // next "[" moves to position 40.
        const qsizetype end = text.indexOf("\n[", start);
        text.remove(start, end - start + 1);
        // Proves the keys are really gone; otherwise the fallback row could be testing an
        // unchanged file.
        QVERIFY(!text.contains("Lang_About"));
        TestFolders::writeFile(path, text);
    }
    // Must come after the edit above, since the language file is read here.
    f.loadLanguage();
    f.setProductKey("HomePage", QStringLiteral("https://example.invalid"));
    f.setProductKey("SupportMail", QStringLiteral("support@example.invalid"));

    TFormAbout form(f.context);
    form.show();

    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(labelText(form, "Labelhint1"), QStringLiteral("Daycairn"));
    QCOMPARE(labelText(form, "version"), QStringLiteral("Daycairn 1.20.002"));
    QCOMPARE(labelText(form, "Homepage"), homepage + QStringLiteral(" https://example.invalid"));
    QCOMPARE(labelText(form, "email"), email + QStringLiteral(" support@example.invalid"));
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("RzButtonCancel"))->text(), close);
    const auto* banner = form.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(!banner->pixmap().isNull());
    QVERIFY(banner->hasScaledContents());
}

void TestAbout::addressesComeFromTheProgramSettings()
{
    AboutFixture f(QStringLiteral("eng"));
    f.loadLanguage();
    f.setProductKey("HomePage", QStringLiteral("https://example.invalid/daycairn"));
    f.setProductKey("SupportMail", QStringLiteral("help@example.invalid"));

    TFormAbout form(f.context);
    form.show();
    QCOMPARE(labelText(form, "Homepage"), QStringLiteral("Home Page: https://example.invalid/daycairn"));
    QCOMPARE(labelText(form, "email"), QStringLiteral("E-mail: help@example.invalid"));

    // The texts are set at every showing, so a changed setting shows at the next one.
    form.hide();
    f.setProductKey("SupportMail", QStringLiteral("desk@example.invalid"));
    form.show();
    QCOMPARE(labelText(form, "email"), QStringLiteral("E-mail: desk@example.invalid"));

    // An address the settings do not name is not shown at all, caption included.
    form.hide();
    // Here the key stays in the file with an empty value, which counts as no address.
    f.setProductKey("HomePage", QString());
    form.show();
    // isHidden() reports the label's own hidden state, whereas isVisible() would also depend on
    // the parent window being shown.
    QVERIFY(form.findChild<QLabel*>(QStringLiteral("Homepage"))->isHidden());
    QVERIFY(!form.findChild<QLabel*>(QStringLiteral("email"))->isHidden());
}

void TestAbout::labelsIgnoreClicks()
{
    AboutFixture f(QStringLiteral("eng"));
    f.loadLanguage();
    TFormAbout form(f.context);
    form.show();
    for (const char* name : {"Homepage", "email"}) {
        auto* label = form.findChild<QLabel*>(QLatin1String(name));
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 10, label->height() / 2));
        // Plain text format keeps an address from being interpreted as markup, so a setting cannot
        // turn into a clickable link inside the label.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(f.urlOpener.urls, QList<QUrl>());
    QVERIFY(form.isVisible());
}

void TestAbout::productLinksReachTheOpener_data()
{
    // An absent key and an empty value are separate rows because they are different states of the
    // file, though both must open nothing and return false.
    QTest::addColumn<QString>("homePageSetting"); // "-" leaves the key out
    QTest::addColumn<QString>("mailSetting");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::addColumn<bool>("homePageOpened");
    QTest::addColumn<bool>("mailOpened");
    QTest::newRow("none built in") << "-"
                                   << "-" << QList<QUrl>() << false << false;
    QTest::newRow("settings") << "www.example.invalid/help"
                              << "mailto:team@example.invalid"
                              << QList<QUrl>{QUrl(QStringLiteral("http://www.example.invalid/help")),
                                             QUrl(QStringLiteral("mailto:team@example.invalid"))}
                              << true << true;
    QTest::newRow("empty settings") << ""
                                    << "" << QList<QUrl>() << false << false;
}

void TestAbout::productLinksReachTheOpener()
{
    QFETCH(QString, homePageSetting);
    QFETCH(QString, mailSetting);
    QFETCH(QList<QUrl>, opened);
    QFETCH(bool, homePageOpened);
    QFETCH(bool, mailOpened);
    AboutFixture f(QStringLiteral("eng"));
    if (homePageSetting != QLatin1String("-"))
        f.setProductKey("HomePage", homePageSetting);
    if (mailSetting != QLatin1String("-"))
        f.setProductKey("SupportMail", mailSetting);

    // The home page goes first because the recorded list is compared in order. No language is
    // loaded, as the helpers take only the opener and the program settings.
    QCOMPARE(ProductInfo::openHomePage(f.urlOpener, f.program), homePageOpened);
    QCOMPARE(ProductInfo::openSupportMail(f.urlOpener, f.program), mailOpened);
    QCOMPARE(f.urlOpener.urls, opened);

    // A system that refuses the address is answered with false; nothing else is done about it.
    f.urlOpener.answer = false;
    QCOMPARE(ProductInfo::openHomePage(f.urlOpener, f.program), false);
    QCOMPARE(f.prompter.messages, QStringList());
}

void TestAbout::closing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Close button") << false;
}

void TestAbout::closing()
{
    QFETCH(bool, byEscape);
    AboutFixture f(QStringLiteral("eng"));
    f.loadLanguage();
    TFormAbout form(f.context);
    form.show();
    // Waits until the window is on screen, so that the key press or click reaches a window that is
    // ready for input.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (byEscape)
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("RzButtonCancel")), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // Rejected is 0, which is also the result of a dialog nobody has closed, so this check means
    // something only together with the visibility check above.
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

void TestAbout::executeRunsModallyOverItsParent()
{
    AboutFixture f(QStringLiteral("eng"));
    f.loadLanguage();
    QWidget mainWindow;
    mainWindow.resize(800, 600);
    mainWindow.show();

    QString seenTitle;
    QWidget* seenParent = nullptr;
    bool seenModal = false;
    // Queued before execute() because that call blocks until the dialog closes. The zero timer
    // fires inside the dialog's own event loop, where the lambda inspects the window and then
    // clicks the button to let execute() return. The captured locals are still alive then, as this
    // function is waiting in that call.
    QTimer::singleShot(0, &mainWindow, [&] {
        auto* about = qobject_cast<TFormAbout*>(QApplication::activeModalWidget());
        QVERIFY(about != nullptr);
        // The values are copied out now because the window no longer exists once execute() has
        // returned.
        seenTitle = about->windowTitle();
        seenParent = about->parentWidget();
        seenModal = about->isModal();
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("RzButtonCancel")), Qt::LeftButton);
    });
    TFormAbout::execute(f.context, &mainWindow);

    QCOMPARE(seenTitle, QStringLiteral("About Daycairn"));
    // The parent is compared by address, which stays valid since mainWindow is a local of this
    // test.
    QCOMPARE(seenParent, &mainWindow);
    QVERIFY(seenModal);
    // Each opening builds its own window and discards it afterwards.
    QVERIFY(mainWindow.findChildren<TFormAbout*>().isEmpty());
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
