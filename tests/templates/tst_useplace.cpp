/*
 * Checks how a template's stored use-place list is turned into text by UsePlaceText(), shown as
 * check boxes in a window and written back on Confirm, and also how LoadTemplateBody() fills an
 * editor. Each test first writes its own rows with setTemplates(), then compares the returned
 * value with what the window, the table, the collected messages or m_text hold. The window's
 * callback fills m_text. init() has to run before a test, since it opens the account and loads the
 * Chinese texts that the expected values are written in; cleanup() takes everything down again.
 */
#include "TemplateTestSupport.h"

#include "templates/ModualFormUse.h"
#include "templates/TemplatePlaces.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace TemplateTest;

namespace {
const QString kLead = QStringLiteral("本模块应用于:");
}

class TestUsePlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every data row, so no row sees what another one
    // stored. The _data functions run outside that pair, while m_t is null, so the tables can't
    // use the context.
    void init();
    void cleanup();

    void usePlaceText_data();
    void usePlaceText();
    void unreadableTemplateGivesEmptyText();
    void usePlaceTextFollowsLanguage();
    void treeChecksWholeItems_data();
    void treeChecksWholeItems();
    void confirmStoresTableOrder_data();
    void confirmStoresTableOrder();
    void cancelWritesNothing();
    void missingIdReportsAndFails();
    void databaseErrorIs1102();
    void loadTemplateBody_data();
    void loadTemplateBody();

private:
    /// A window for template 1 holding the stored list, shown; text gets the use-place text after Confirm.
    void openWindow(const QVariant& stored, const QString& id = QStringLiteral("1"));
    // Null until openWindow() has run, so a test has to open the window before it touches the
    // tree.
    QTreeWidget* tree() const { return m_window->findChild<QTreeWidget*>(QStringLiteral("RzCheckTree1")); }
    QStringList checkedCodes() const;
    // Reads the column straight from the table, so a test sees what was really stored and not what
    // the window believes. It needs the database to be open.
    QVariant storedUsePlace()
    {
        return sql(*m_t, QStringLiteral("SELECT UsePlace FROM TModule WHERE ModuleID = 1")).value(0).value(0);
    }

    std::unique_ptr<TestContext> m_t;
    // Declared after m_t, so it is also destroyed before it; the window is built on the context
    // that m_t owns.
    std::unique_ptr<TModualFormUseT> m_window;
    // The marker tells a callback that never ran from one that ran with an empty text:
    // cancelWritesNothing() expects the marker, missingIdReportsAndFails() an empty text.
    QString m_text = QStringLiteral("<not set>");
};

void TestUsePlace::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(openAccount(*m_t));
    // The texts below are the Chinese ones; usePlaceTextFollowsLanguage checks the English.
    QVERIFY(m_t->program.setLanguageCode(QStringLiteral("chs")));
    // The texts are loaded for the code set just before, so a change of language needs both calls
    // in this order.
    m_t->language.LoadLanguage(m_t->program);
    m_text = QStringLiteral("<not set>");
}

void TestUsePlace::cleanup()
{
    // The window goes first because it was given m_t->context.
    m_window.reset();
    m_t.reset();
}

// The table always gets the single row 1, whatever id says; id only tells the window which row to
// work on. Passing another id therefore gives a window without a matching template.
void TestUsePlace::openWindow(const QVariant& stored, const QString& id)
{
    setTemplates(*m_t, {{QStringLiteral("1"), QStringLiteral("self"), QStringLiteral("Notes"), {}, stored}});
    m_window = std::make_unique<TModualFormUseT>(m_t->context, id, QStringLiteral("Notes"),
                                                 [this](const QString& text) { m_text = text; });
    m_window->show();
}

// Collects the codes from top to bottom, so the result is in tree order and not in the order of
// the stored list or of the clicks.
QStringList TestUsePlace::checkedCodes() const
{
    QStringList codes;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
        if (tree()->topLevelItem(i)->checkState(0) == Qt::Checked)
            codes.append(tree()->topLevelItem(i)->data(0, Qt::UserRole).value<MyData>().Code);
    }
    return codes;
}

void TestUsePlace::usePlaceText_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");

    // A null variant stands for a list that was never confirmed and gives no text at all, not even
    // the lead. A list that was confirmed without marks gives the lead alone.
    QTest::newRow("never confirmed") << QVariant(QMetaType(QMetaType::QString)) << QString();
    QTest::newRow("nothing marked") << QVariant(QStringLiteral("")) << kLead;
    QTest::newRow("one place") << QVariant(QStringLiteral(",Plan_ZJ")) << kLead + QStringLiteral("计划总结");
    QTest::newRow("two places") << QVariant(QStringLiteral(",Cal_Content,Task_ZJ"))
                                << kLead + QStringLiteral("日程内容,任务总结");
    // An unknown code adds no name, but its separator depends on its position. In front, the text
    // is still empty and no comma appears; in the next row, the comma after the first name is
    // already there and stays at the end.
    QTest::newRow("unknown first") << QVariant(QStringLiteral(",Nowhere,Task_ZJ"))
                                   << kLead + QStringLiteral("任务总结");
    QTest::newRow("unknown last") << QVariant(QStringLiteral(",Task_ZJ,Nowhere"))
                                  << kLead + QStringLiteral("任务总结,");
    QTest::newRow("unknown only") << QVariant(QStringLiteral(",x,y")) << kLead;
    // Blanks around a code are cut off and blank entries drop out without a separator, so five
    // pieces leave two names.
    QTest::newRow("blanks around and between") << QVariant(QStringLiteral(" , Cal_ZJ ,  ,,Plan_Content2 "))
                                               << kLead + QStringLiteral("日程总结,计划 能力计划");
    QTest::newRow("no leading comma") << QVariant(QStringLiteral("Task_Content")) << kLead + QStringLiteral("任务内容");
    QString longList;
    QString longText;
    // Each pass adds 14 characters, 168 in all, which is well past the 111 checked below. The same
    // code comes twelve times and is expected twelve times in the text, so repeats are not merged.
    for (int i = 0; i < 12; ++i) {
        longList += QStringLiteral(",Plan_Content2");
        longText += (i ? QStringLiteral(",") : QString()) + QStringLiteral("计划 能力计划");
    }
    QVERIFY(longList.size() > 111);
    QTest::newRow("longer than 111 characters") << QVariant(longList) << kLead + longText;
    // The piece with the quote and semicolons counts as one unknown code in first place, so just
    // the name of Cal_ZJ follows the lead.
    QTest::newRow("code with SQL") << QVariant(QStringLiteral(",'; DROP TABLE TModule; --,Cal_ZJ"))
                                   << kLead + QStringLiteral("日程总结");
}

void TestUsePlace::usePlaceText()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    setTemplates(*m_t, {{QStringLiteral("1"), QStringLiteral("self"), QStringLiteral("Notes"), {}, stored}});
    QCOMPARE(UsePlaceText(m_t->dm, QStringLiteral("1"), m_t->language), expected);
    // The table must still exist and hold its one row, which matters for the row with SQL in its
    // list.
    QCOMPARE(sql(*m_t, QStringLiteral("SELECT COUNT(*) FROM TModule")).value(0).value(0).toInt(), 1);
}

void TestUsePlace::usePlaceTextFollowsLanguage()
{
    setTemplates(*m_t, {{QStringLiteral("1"),
                         QStringLiteral("self"),
                         QStringLiteral("Notes"),
                         {},
                         QStringLiteral(",Cal_Content,Nowhere,Plan_Content2")}});
    // The unknown code in the middle leaves two commas in a row. The English text below shows the
    // same gap with its own separator, a comma and a blank.
    QCOMPARE(UsePlaceText(m_t->dm, QStringLiteral("1"), m_t->language),
             kLead + QStringLiteral("日程内容,,计划 能力计划"));
    QVERIFY(m_t->program.setLanguageCode(QStringLiteral("eng")));
    m_t->language.LoadLanguage(m_t->program);
    QCOMPARE(UsePlaceText(m_t->dm, QStringLiteral("1"), m_t->language),
             QStringLiteral("Used for: Calendar item content, , Plan capability"));
    // Opened after the reload, so the tree has to be built from the English texts.
    openWindow(QStringLiteral(",Plan_ZJ"));
    QCOMPARE(tree()->topLevelItem(8)->text(0), QStringLiteral("Plan summary"));
}

void TestUsePlace::unreadableTemplateGivesEmptyText()
{
    setTemplates(
        *m_t, {{QStringLiteral("1"), QStringLiteral("self"), QStringLiteral("Notes"), {}, QStringLiteral(",Cal_ZJ")}});
    // An id without a row, an id that is not a number and a closed database all end in the same
    // empty text, without an error for the caller.
    QCOMPARE(UsePlaceText(m_t->dm, QStringLiteral("2"), m_t->language), QString());
    QCOMPARE(UsePlaceText(m_t->dm, QStringLiteral("1 OR 1=1"), m_t->language), QString());
    m_t->dm.CloseDatabase();
    QCOMPARE(UsePlaceText(m_t->dm, QStringLiteral("1"), m_t->language), QString());
}

void TestUsePlace::treeChecksWholeItems_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("never confirmed") << QVariant(QMetaType(QMetaType::QString)) << QStringList();
    QTest::newRow("capability plan only")
        << QVariant(QStringLiteral(",Plan_Content2")) << QStringList{QStringLiteral("Plan_Content2")};
    // "Cal" is the beginning of real codes such as Cal_ZJ but must check nothing, since items are
    // compared as a whole. Task_ZJ is found in spite of the blanks around it.
    QTest::newRow("unknown and blanks") << QVariant(QStringLiteral(",Nowhere, Task_ZJ ,,Cal"))
                                        << QStringList{QStringLiteral("Task_ZJ")};
    // Twenty repeats still check one item once, and the code at the very end, after 140
    // characters, is found too.
    QTest::newRow("repeated, long") << QVariant(QStringLiteral(",Cal_ZJ").repeated(20) + QStringLiteral(",Plan_ZJ"))
                                    << QStringList{QStringLiteral("Cal_ZJ"), QStringLiteral("Plan_ZJ")};
}

void TestUsePlace::treeChecksWholeItems()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, checked);
    openWindow(stored);
    QCOMPARE(tree()->topLevelItemCount(), 9);
    QCOMPARE(tree()->topLevelItem(7)->text(0), QStringLiteral("计划 能力计划"));
    QCOMPARE(checkedCodes(), checked);
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("RzPanel2"))->text(), QStringLiteral("Notes"));
    QCOMPARE(m_window->windowTitle(), m_t->language.text(QStringLiteral("Lang_MODUAL_Assign")));
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestUsePlace::confirmStoresTableOrder_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");

    // Rows 5 and 0 are checked in that order, but the list is stored from the top of the tree
    // down: row 0, Cal_Content, then row 5, Task_ZJ.
    QTest::newRow("clicked out of order")
        << QList<int>{5, 0} << QStringLiteral(",Cal_Content,Task_ZJ") << kLead + QStringLiteral("日程内容,任务总结");
    QTest::newRow("nothing checked") << QList<int>{} << QString() << kLead;
    // Row 8 is toggled twice and ends unchecked, so row 3 alone is stored.
    QTest::newRow("checked then unchecked")
        << QList<int>{8, 3, 8} << QStringLiteral(",Task_Content") << kLead + QStringLiteral("任务内容");
}

void TestUsePlace::confirmStoresTableOrder()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, stored);
    QFETCH(QString, text);
    openWindow(QVariant(QMetaType(QMetaType::QString)));
    for (int row : clicks) {
        QTreeWidgetItem* item = tree()->topLevelItem(row);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonConfirm")), Qt::LeftButton);
    const QVariant value = storedUsePlace();
    // Confirming with nothing checked must not leave a null, because null means never confirmed
    // and would give no lead text.
    QVERIFY(!value.isNull());
    QCOMPARE(value.toString(), stored);
    QCOMPARE(m_text, text);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
}

void TestUsePlace::cancelWritesNothing()
{
    openWindow(QStringLiteral(",Cal_ZJ"));
    tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Escape closes the dialog as a cancel; the box checked before it must reach neither the table
    // nor the callback.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(storedUsePlace().toString(), QStringLiteral(",Cal_ZJ"));
    QCOMPARE(m_text, QStringLiteral("<not set>"));
}

void TestUsePlace::missingIdReportsAndFails()
{
    openWindow(QStringLiteral(",Cal_ZJ"), QString());
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("No ModualID")});
    // Row 1 has a stored list, but without an id the window can't read it and checks nothing.
    QCOMPARE(checkedCodes(), QStringList());
    tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonConfirm")), Qt::LeftButton);
    QCOMPARE(m_t->prompter.messages.last(), QStringLiteral("Error:Can not save(ModualFormUse 1101)"));
    // The callback runs even though saving failed, and hands over an empty text in place of the
    // marker.
    QCOMPARE(m_text, QString());
    QVERIFY(!m_window->isVisible());
    QCOMPARE(storedUsePlace().toString(), QStringLiteral(",Cal_ZJ"));
}

void TestUsePlace::databaseErrorIs1102()
{
    openWindow(QStringLiteral(",Cal_ZJ"));
    // Closed only after the window has loaded its list, so the one message expected comes from
    // saving.
    m_t->dm.CloseDatabase();
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonConfirm")), Qt::LeftButton);
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Error:Can not save(ModualFormUse 1102)")});
    QVERIFY(!m_window->isVisible());
}

void TestUsePlace::loadTemplateBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("text");

    QTest::newRow("stored body") << bodyWithText(QStringLiteral("Agenda")) << "1" << true << "Agenda";
    QTest::newRow("empty body") << QByteArray() << "1" << true << "";
    // The length is given because the bytes contain a zero, at which the array would otherwise end
    // after two bytes.
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x00garbage\x80", 12) << "1" << false << "";
    QTest::newRow("no such id") << bodyWithText(QStringLiteral("Agenda")) << "99" << false << "";
    QTest::newRow("id not a number") << bodyWithText(QStringLiteral("Agenda")) << "abc" << false << "";
}

void TestUsePlace::loadTemplateBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, id);
    QFETCH(bool, loaded);
    QFETCH(QString, text);
    setTemplates(*m_t, {{QStringLiteral("1"), QStringLiteral("self"), QStringLiteral("Notes"), body, {}}});
    RichBodyEdit editor;
    // Old text in the editor shows that a failed load clears it, and that an empty body loads as
    // an empty text.
    editor.setPlainText(QStringLiteral("left over"));
    QCOMPARE(LoadTemplateBody(m_t->dm, id, editor), loaded);
    QCOMPARE(editor.toPlainText(), text);
}

// The class with Q_OBJECT stands in a .cpp file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestUsePlace)
#include "tst_useplace.moc"
