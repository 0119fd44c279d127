/*
 * Drives the template manager window through real clicks and key presses, then checks what the
 * tree, the editor and the TModule table each hold afterwards. Before each run a fresh context
 * gets an account and four seeded templates; the test then opens the window, which reads that
 * table, so changes to the seed must come before openWindow(). Questions and error messages go to
 * a scripted prompter, whose next answer has to be set before the action that asks. The expected
 * numbers throughout depend on the seed order, in which "Review B" has ModuleID 1, "Notes A" has
 * 2, and the next template added gets 5.
 */
#include "TemplateTestSupport.h"

#include "../richedit/UnreadableBodies.h"

#include "templates/ModualForm.h"
#include "templates/ModualFormUse.h"
#include "templates/TemplatePlaces.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>

using namespace TemplateTest;
using Answer = Prompter::Answer;

// Qt Test calls init() and cleanup() around every data row, not just around every test, so a row
// never sees the table or window left by the one before it.
class TestTemplateManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void treeShowsKindsInDatabaseOrder();
    void emptyTableShowsGroupsOnly();
    void newTemplateTakesKindOfSelection_data();
    void newTemplateTakesKindOfSelection();
    void opensOnFirstGroupAndNewAlwaysAdds();
    void newWithEditsAsksFirst_data();
    void newWithEditsAsksFirst();
    void renameStoresTypedName_data();
    void renameStoresTypedName();
    void groupLabelsAreNotEditable();
    void moveAwayWithEdits_data();
    void moveAwayWithEdits();
    void closeWithEdits_data();
    void closeWithEdits();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void failuresShowCodes_data();
    void failuresShowCodes();
    void failedWritesKeepWhatWasTyped_data();
    void failedWritesKeepWhatWasTyped();
    void garbageBodyShowsEmptyEditor();
    void unreadableBodyKeptUntilWritten_data();
    void unreadableBodyKeptUntilWritten();
    void formattingBarActsOnBody();
    void assignUpdatesUsePlaceLine();

private:
    // Kept apart from init() so that a test can first empty the table, spoil a body or add a
    // trigger, and have the window meet that state when it opens.
    void openWindow();
    QTreeWidget* tree() const { return m_window->findChild<QTreeWidget*>(QStringLiteral("RzTreeView1")); }
    RichBodyEdit* editor() const { return m_window->findChild<RichBodyEdit*>(QStringLiteral("RichViewEdit1")); }
    QToolButton* button(const char* name) const { return m_window->findChild<QToolButton*>(QLatin1String(name)); }
    // Kinds count from 1 and top-level items from 0, so kind 2 is item 1. This holds only while
    // the tree shows its groups in kind order with none left out.
    QTreeWidgetItem* group(int kind) const { return tree()->topLevelItem(kind - 1); }
    QTreeWidgetItem* templateNode(const QString& name) const;
    /// Selects a node by a click, as the user does.
    void click(QTreeWidgetItem* item);
    // Gives the plain text of a saved body, so formatting is lost; a test of formatting has to
    // read the bytes itself.
    QString storedText(int id);
    // QWidget::isVisible() is true only if the parents are visible too, so this is also false once
    // the window has been closed.
    bool editorShown() const { return m_window->findChild<QWidget*>(QStringLiteral("RzPanel1"))->isVisible(); }

    // Declared before the window that uses it, so that even implicit destruction, which runs in
    // reverse order, takes the window first.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TModualFor> m_window;
};

void TestTemplateManager::init()
{
    // A failed QVERIFY in init() makes Qt Test skip the test function, so no test runs against an
    // account that did not open.
    m_t = std::make_unique<TestContext>();
    QVERIFY(openAccount(*m_t));
    // The rows cover the cases the tree must sort out: kind 2 stored ahead of kind 1, a kind with
    // no group ("3"), and a kind 1 template in another language. Changing their order or number
    // shifts the ids and counts expected in nearly all tests.
    setTemplates(*m_t, {{"2", "eng", "Review B", bodyWithText("beta"), {}},
                        {"1", "eng", "Notes A", bodyWithText("alpha"), QStringLiteral(",Cal_Content,Task_ZJ")},
                        {"3", "eng", "Odd kind", {}, {}},
                        {"1", "chs", "会议记录", bodyWithText("gamma"), {}}});
}

void TestTemplateManager::cleanup()
{
    // The order matters: watchers stop first, then the window goes while the context it was built
    // on still exists, and the context goes last.
    SessionTest::stopWatchers();
    m_window.reset();
    m_t.reset();
}

void TestTemplateManager::openWindow()
{
    m_window = std::make_unique<TModualFor>(m_t->context);
    m_window->show();
    // Clicks are aimed at item rectangles, which are reliable only once the window is laid out and
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Searches all levels, so it finds group labels as well as templates. It returns null both when
// nothing matches and when a name occurs twice, which lets tests use it to prove absence and keeps
// them from acting on an arbitrary duplicate.
QTreeWidgetItem* TestTemplateManager::templateNode(const QString& name) const
{
    const QList<QTreeWidgetItem*> found = tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

void TestTemplateManager::click(QTreeWidgetItem* item)
{
    // A failure here returns from this helper only; the calling test is marked failed but goes on
    // to its next line.
    QVERIFY(item);
    // An item outside the visible part has a rectangle outside the viewport, and a click there
    // would miss it.
    tree()->scrollToItem(item);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item).center());
}

QString TestTemplateManager::storedText(int id)
{
    // The value() calls yield a default for an index out of range, so a missing row becomes empty
    // bytes instead of an invalid access.
    const QByteArray bytes = sql(*m_t, QStringLiteral("SELECT ModuleContent FROM TModule WHERE ModuleID = ?"), {id})
                                 .value(0)
                                 .value(0)
                                 .toByteArray();
    BodyDocument document;
    BodyFormat::fromBytes(document, bytes);
    return document.toPlainText();
}

void TestTemplateManager::treeShowsKindsInDatabaseOrder()
{
    openWindow();
    // Two groups, although the seed has three kinds: kind "3" gets no group of its own, and its
    // template must not turn up under another.
    QCOMPARE(tree()->topLevelItemCount(), 2);
    QCOMPARE(group(1)->text(0), QStringLiteral("New Templates"));
    QCOMPARE(group(2)->text(0), QStringLiteral("Review Templates"));
    // The Chinese templates are left out in English.
    QCOMPARE(group(1)->childCount(), 1);
    QCOMPARE(group(1)->child(0)->text(0), QStringLiteral("Notes A"));
    QVERIFY(!templateNode(QStringLiteral("会议记录")));
    QCOMPARE(group(2)->childCount(), 1);
    QCOMPARE(group(2)->child(0)->text(0), QStringLiteral("Review B"));
    QVERIFY(!templateNode(QStringLiteral("Odd kind")));
    // The node carries its own record. Key is the ModuleID as text, "2" here because "Notes A" was
    // seeded second, even though it is the first template in the tree.
    const MValue data = group(1)->child(0)->data(0, Qt::UserRole).value<MValue>();
    QCOMPARE(data.Kind, 1);
    QCOMPARE(data.Key, QStringLiteral("2"));

    click(group(1)->child(0));
    QVERIFY(editorShown());
    QCOMPARE(editor()->toPlainText(), QStringLiteral("alpha"));
    // The seeded list ",Cal_Content,Task_ZJ" begins with a comma; that empty first entry must not
    // show up in the readable line.
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("ModualUsed"))->text(),
             QStringLiteral("Used for: Calendar item content, Task summary"));
    QVERIFY(button("RzToolButtonDel")->isEnabled());
    QVERIFY(button("RzToolButtonAssign")->isVisible());
    // Loading a body into the editor must not count as an edit, or every move to another template
    // would raise the save question.
    QVERIFY(!m_window->isModified());
}

void TestTemplateManager::emptyTableShowsGroupsOnly()
{
    // Replaces the seed from init() before the window reads the table.
    setTemplates(*m_t, {});
    openWindow();
    QCOMPARE(tree()->topLevelItemCount(), 2);
    QVERIFY(group(1)->isExpanded() && group(2)->isExpanded());
    QCOMPARE(group(1)->childCount() + group(2)->childCount(), 0);
    // With a group selected there is no template to act on, so the description takes the editor's
    // place, and deleting and assigning are disabled.
    click(group(2));
    QVERIFY(!editorShown());
    QVERIFY(m_window->findChild<QWidget*>(QStringLiteral("RzPanelDescibe"))->isVisible());
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("RzPanelTop"))->text(),
             QStringLiteral("You can make your own templates!"));
    QVERIFY(!button("RzToolButtonDel")->isEnabled());
    QVERIFY(!button("RzToolButtonAssign")->isEnabled());
}

void TestTemplateManager::newTemplateTakesKindOfSelection_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("kind");

    QTest::newRow("new templates group") << "New Templates" << 1;
    QTest::newRow("review templates group") << "Review Templates" << 2;
    QTest::newRow("template of kind 1") << "Notes A" << 1;
    QTest::newRow("template of kind 2") << "Review B" << 2;
}

void TestTemplateManager::newTemplateTakesKindOfSelection()
{
    QFETCH(QString, select);
    QFETCH(int, kind);
    openWindow();
    // The selection may be a group or a template; in the latter case the new template takes the
    // kind of its neighbour, so "Review B" leads to kind 2.
    click(templateNode(select));
    QTest::mouseClick(button("RzToolButtonNew"), Qt::LeftButton);
    const QList<QVariantList> rows =
        sql(*m_t, QStringLiteral("SELECT TypeID, TLanguage, ModuleName, ModuleContent, UsePlace FROM TModule "
                                 "WHERE ModuleID = 5"));
    // The four seeded rows take ids 1 to 4, so id 5 can only be the row just added.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), QString::number(kind));
    // A new template is stored under "self", not under the interface language "eng", and still has
    // to appear in the tree.
    QCOMPARE(rows[0][1].toString(), QStringLiteral("self"));
    QCOMPARE(rows[0][2].toString(), QStringLiteral("New Template"));
    // The body and the use places start as NULL, which is a different stored state from an empty
    // value.
    QVERIFY(rows[0][3].isNull());
    QVERIFY(rows[0][4].isNull());
    // The tree was rebuilt: the new template is last in its group, selected, with its name open for typing.
    QTreeWidgetItem* made = group(kind)->child(group(kind)->childCount() - 1);
    QCOMPARE(made->text(0), QStringLiteral("New Template"));
    QCOMPARE(tree()->currentItem(), made);
    QVERIFY(editorShown());
    // An item view makes its in-place editor a child of the viewport, so finding a line edit there
    // shows that the name is open for typing.
    QVERIFY(tree()->viewport()->findChild<QLineEdit*>());
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestTemplateManager::opensOnFirstGroupAndNewAlwaysAdds()
{
    openWindow();
    QCOMPARE(tree()->currentItem(), group(1));
    QVERIFY(tree()->currentItem()->isSelected());
    // New at once, with nothing chosen by the user: the first group takes it.
    QTest::mouseClick(button("RzToolButtonNew"), Qt::LeftButton);
    QCOMPARE(sql(*m_t, QStringLiteral("SELECT TypeID FROM TModule WHERE ModuleID = 5")).value(0).value(0).toString(),
             QStringLiteral("1"));
    QCOMPARE(tree()->currentItem()->text(0), QStringLiteral("New Template"));
    // Its name is open for typing.
    auto* name = tree()->viewport()->findChild<QLineEdit*>();
    QVERIFY(name);
    // Typing then replaces the proposed name whole, so the result is "Ideas" and not a mix of
    // both.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Ideas"));
    QTest::keyClick(name, Qt::Key_Return);
    // The item view commits a name typed in place once the key has been handled.
    QTRY_COMPARE(
        sql(*m_t, QStringLiteral("SELECT ModuleName FROM TModule WHERE ModuleID = 5")).value(0).value(0).toString(),
        QStringLiteral("Ideas"));
    // No selection at all: New still adds to the first group rather than doing nothing.
    tree()->setCurrentItem(nullptr);
    QTest::mouseClick(button("RzToolButtonNew"), Qt::LeftButton);
    // Four rows of kind 1: "Notes A", the Chinese template that the tree hides, "Ideas", and the
    // one just added.
    QCOMPARE(sql(*m_t, QStringLiteral("SELECT COUNT(*) FROM TModule WHERE TypeID = '1'")).value(0).value(0).toInt(), 4);
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestTemplateManager::newWithEditsAsksFirst_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("stored");

    // The seed has 4 rows, so 5 means that the new template was added. The stored column is the
    // body of "Notes A", which only Yes may change.
    QTest::newRow("cancel adds nothing") << Answer::Cancel << 4 << "alpha";
    QTest::newRow("yes saves, then adds") << Answer::Yes << 5 << "alpha+";
    QTest::newRow("no drops, then adds") << Answer::No << 5 << "alpha";
}

void TestTemplateManager::newWithEditsAsksFirst()
{
    QFETCH(Answer, answer);
    QFETCH(int, rows);
    QFETCH(QString, stored);
    openWindow();
    click(templateNode(QStringLiteral("Notes A")));
    // Typed keys go in at the cursor, so it is moved to the end first; the expected text is
    // "alpha+", with the sign last.
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("+"));
    // The question is asked and answered while the click is being handled, so an answer set
    // afterwards would come too late.
    m_t->prompter.setNextAnswer(answer);
    QTest::mouseClick(button("RzToolButtonNew"), Qt::LeftButton);
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Save Changes?")});
    QCOMPARE(sql(*m_t, QStringLiteral("SELECT COUNT(*) FROM TModule")).value(0).value(0).toInt(), rows);
    QCOMPARE(storedText(2), stored);
    // Cancel keeps the template being edited; otherwise the new one is shown.
    QVERIFY(editorShown());
    QCOMPARE(tree()->currentItem()->text(0),
             answer == Answer::Cancel ? QStringLiteral("Notes A") : QStringLiteral("New Template"));
}

void TestTemplateManager::renameStoresTypedName_data()
{
    QTest::addColumn<QString>("name");

    // These names would break a statement built by joining strings, or be cut or altered on the
    // way. The long one is 5 × 200 = 1,000 characters and ends in a space, which has to survive as
    // well.
    QTest::newRow("apostrophe") << QStringLiteral("Ann's notes");
    QTest::newRow("quotes") << QStringLiteral("\"quoted\" and `ticked`");
    QTest::newRow("SQL") << QStringLiteral("x' WHERE 1=1; DROP TABLE TModule; --");
    QTest::newRow("1,000 characters") << QStringLiteral("long ").repeated(200);
    QTest::newRow("right to left") << QStringLiteral("قالب الاجتماع שלום");
}

void TestTemplateManager::renameStoresTypedName()
{
    QFETCH(QString, name);
    openWindow();
    QTreeWidgetItem* node = templateNode(QStringLiteral("Notes A"));
    click(node);
    tree()->editItem(node);
    auto* edit = tree()->viewport()->findChild<QLineEdit*>();
    QVERIFY(edit);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
    // The view commits an edit ended by Return from its event queue.
    QTRY_COMPARE(node->text(0), name);
    const QList<QVariantList> rows =
        sql(*m_t, QStringLiteral("SELECT ModuleID, ModuleName FROM TModule ORDER BY ModuleID"));
    // All four rows must still be there: a name run as SQL could have dropped the table or,
    // through its WHERE clause, renamed other rows.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[1][1].toString(), name);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Review B"));
    QCOMPARE(node->text(0), name);
    // The record held by the node has to follow the new name too, or later actions that use
    // Caption would show the old one.
    QCOMPARE(node->data(0, Qt::UserRole).value<MValue>().Caption, name);
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestTemplateManager::groupLabelsAreNotEditable()
{
    openWindow();
    QVERIFY(!(group(1)->flags() & Qt::ItemIsEditable));
    QVERIFY(!(group(2)->flags() & Qt::ItemIsEditable));
    // The contrast with a template shows that the flag is set per item and that editing is not
    // simply off for the whole tree.
    QVERIFY(templateNode(QStringLiteral("Review B"))->flags() & Qt::ItemIsEditable);
}

// Each row gives the state of three places after the click: the node shown, the editor and the
// stored body of "Notes A". With Yes the editor reads "beta" while the table holds "alpha edited",
// so the save must come before the new body is loaded.
void TestTemplateManager::moveAwayWithEdits_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("editorAfter");
    QTest::addColumn<QString>("storedAfter");

    QTest::newRow("yes saves first") << Answer::Yes << "Review B"
                                     << "beta"
                                     << "alpha edited";
    QTest::newRow("no drops edits") << Answer::No << "Review B"
                                    << "beta"
                                    << "alpha";
    QTest::newRow("cancel stays") << Answer::Cancel << "Notes A"
                                  << "alpha edited"
                                  << "alpha";
}

void TestTemplateManager::moveAwayWithEdits()
{
    QFETCH(Answer, answer);
    QFETCH(QString, shownAfter);
    QFETCH(QString, editorAfter);
    QFETCH(QString, storedAfter);
    openWindow();
    click(templateNode(QStringLiteral("Notes A")));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral(" edited"));
    QVERIFY(m_window->isModified());

    m_t->prompter.setNextAnswer(answer);
    click(templateNode(QStringLiteral("Review B")));
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Save Changes?")});
    QCOMPARE(tree()->currentItem()->text(0), shownAfter);
    // Current item and selection are separate in Qt. On Cancel both must return to "Notes A", or
    // the tree would highlight one template while the editor holds another.
    QCOMPARE(tree()->selectedItems().size(), 1);
    QCOMPARE(tree()->selectedItems().first()->text(0), shownAfter);
    QCOMPARE(editor()->toPlainText(), editorAfter);
    QCOMPARE(storedText(2), storedAfter);
    // Only Cancel leaves unsaved edits; Yes has stored them and No has dropped them.
    QCOMPARE(m_window->isModified(), answer == Answer::Cancel);

    // Without edits selection moves freely, without a question.
    if (answer != Answer::Cancel) {
        click(templateNode(QStringLiteral("Notes A")));
        // Going back loads the body from the table: "alpha edited" after Yes, "alpha" after No.
        // The message count stays at 1 because nothing was edited in between.
        QCOMPARE(editor()->toPlainText(), storedAfter);
        QCOMPARE(m_t->prompter.messages.size(), 1);
    }
}

void TestTemplateManager::closeWithEdits_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("stored");

    QTest::newRow("cancel keeps the window") << Answer::Cancel << true << "alpha";
    QTest::newRow("no closes") << Answer::No << false << "alpha";
    QTest::newRow("yes saves and closes") << Answer::Yes << false << "alpha!";
}

void TestTemplateManager::closeWithEdits()
{
    QFETCH(Answer, answer);
    QFETCH(bool, open);
    QFETCH(QString, stored);
    openWindow();
    click(templateNode(QStringLiteral("Notes A")));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("!"));
    m_t->prompter.setNextAnswer(answer);
    m_window->close();
    // Checked before the stored text because a refused close must leave the window up, with the
    // typed text still in it.
    QCOMPARE(m_window->isVisible(), open);
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Save Changes?")});
    QCOMPARE(storedText(2), stored);
    if (open) {
        QCOMPARE(editor()->toPlainText(), QStringLiteral("alpha!"));
        // The edits are still unsaved, so leaving by Escape needs an answer of its own; it must
        // then hide the window just as a normal close does.
        m_t->prompter.setNextAnswer(Answer::No);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
    }
}

void TestTemplateManager::deleteAsksFirst_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("remaining");

    QTest::newRow("yes deletes") << Answer::Yes << 3;
    QTest::newRow("no keeps") << Answer::No << 4;
}

void TestTemplateManager::deleteAsksFirst()
{
    QFETCH(Answer, answer);
    QFETCH(int, remaining);
    openWindow();
    click(templateNode(QStringLiteral("Review B")));
    m_t->prompter.setNextAnswer(answer);
    QTest::mouseClick(button("RzToolButtonDel"), Qt::LeftButton);
    QCOMPARE(m_t->prompter.deleteQuestions,
             QStringList{QStringLiteral("Are you sure you want to delete this item? \"Review B\"")});
    // The full message list equals the list of delete questions, so the deletion raised no error
    // and no other question.
    QCOMPARE(m_t->prompter.messages, m_t->prompter.deleteQuestions);
    QCOMPARE(sql(*m_t, QStringLiteral("SELECT COUNT(*) FROM TModule")).value(0).value(0).toInt(), remaining);
    // "Review B" is the only template in its group and the other three rows lie outside it: 3 − 3
    // = 0 children after Yes, 4 − 3 = 1 after No.
    QCOMPARE(group(2)->childCount(), remaining - 3);
    // A kept template stays selected; a deleted one leaves its group selected.
    QCOMPARE(tree()->currentItem(), answer == Answer::Yes ? group(2) : templateNode(QStringLiteral("Review B")));
    QCOMPARE(editorShown(), answer == Answer::No);
}

// Two kinds of failure are told apart: a statement that runs but finds no row, and one that cannot
// run at all. Where the message goes on with text from the database, only the part before it is
// compared.
void TestTemplateManager::failuresShowCodes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("databaseClosed");
    QTest::addColumn<QString>("message"); // the start of the message

    const QString saveErr = QStringLiteral("Error(Pls Close the Application and retry)");
    const QString notSaved = QStringLiteral("Your changes could not be saved (");
    QTest::newRow("delete, row gone") << "delete" << false << saveErr + " Modual 010";
    QTest::newRow("delete, database error") << "delete" << true << saveErr + " Modual 020";
    QTest::newRow("rename, row gone") << "rename" << false << notSaved + "the template no longer exists)";
    QTest::newRow("rename, database error") << "rename" << true << notSaved;
    QTest::newRow("new, database error") << "new" << true << notSaved;
}

void TestTemplateManager::failuresShowCodes()
{
    QFETCH(QString, operation);
    QFETCH(bool, databaseClosed);
    QFETCH(QString, message);
    openWindow();
    QTreeWidgetItem* node = templateNode(QStringLiteral("Review B"));
    // The node is selected while its row still exists. The row or the connection is then taken
    // away without the window knowing, so its tree is out of date when the action starts.
    click(node);
    if (databaseClosed)
        m_t->dm.CloseDatabase();
    else
        sql(*m_t, QStringLiteral("DELETE FROM TModule WHERE ModuleID = 1"));
    if (operation == QLatin1String("delete")) {
        QTest::mouseClick(button("RzToolButtonDel"), Qt::LeftButton);
    } else if (operation == QLatin1String("rename")) {
        // Setting the text makes the tree report a changed item, which the window handles as a
        // rename, without going through an in-place editor.
        node->setText(0, QStringLiteral("Renamed"));
    } else {
        QTest::mouseClick(button("RzToolButtonNew"), Qt::LeftButton);
    }
    // Searches all messages because a delete puts its question in the list ahead of the error.
    const bool shown = std::any_of(m_t->prompter.messages.cbegin(), m_t->prompter.messages.cend(),
                                   [&message](const QString& text) { return text.startsWith(message); });
    QVERIFY2(shown, qPrintable(m_t->prompter.messages.join(QLatin1Char('|'))));
    // The window stays usable.
    QVERIFY(m_window->isVisible());
    QCOMPARE(tree()->topLevelItemCount(), 2);
}

void TestTemplateManager::failedWritesKeepWhatWasTyped_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("Save Changes? Yes, moving away") << "move";
    QTest::newRow("Save Changes? Yes, closing") << "close";
    QTest::newRow("Save button") << "save";
    QTest::newRow("rename") << "rename";
}

void TestTemplateManager::failedWritesKeepWhatWasTyped()
{
    QFETCH(QString, operation);
    // Every write to the table is refused from now on, as a full disk or a foreign lock would.
    QCOMPARE(sql(*m_t, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TModule "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END")),
             QList<QVariantList>());
    openWindow();
    QTreeWidgetItem* node = templateNode(QStringLiteral("Notes A"));
    click(node);
    const QString notSaved = QStringLiteral("Your changes could not be saved (disk full");
    if (operation == QLatin1String("rename")) {
        node->setText(0, QStringLiteral("Renamed"));
        // Setting the text has already run the failed write and put the old name back by the time
        // this line is reached, so no waiting is needed.
        QCOMPARE(node->text(0), QStringLiteral("Notes A"));
        QCOMPARE(node->data(0, Qt::UserRole).value<MValue>().Caption, QStringLiteral("Notes A"));
        QCOMPARE(m_t->prompter.messages.size(), 1);
        QVERIFY2(m_t->prompter.messages.first().startsWith(notSaved), qPrintable(m_t->prompter.messages.first()));
        return;
    }
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral(" typed"));
    // Moving and closing ask before they save, and Yes sends them into the refused write.
    m_t->prompter.setNextAnswer(Answer::Yes);
    if (operation == QLatin1String("move"))
        click(templateNode(QStringLiteral("Review B")));
    else if (operation == QLatin1String("close"))
        m_window->close();
    else
        QTest::mouseClick(button("RzToolButtonSave"), Qt::LeftButton);

    QVERIFY(m_window->isVisible());
    // The failed save must stop what came after it: the selection stays on "Notes A" and the
    // window stays open, since going on would lose the typed text.
    QCOMPARE(tree()->currentItem(), templateNode(QStringLiteral("Notes A")));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("alpha typed"));
    QVERIFY(m_window->isModified());
    QCOMPARE(storedText(2), QStringLiteral("alpha"));
    // The last message is the one to check, because moving and closing have put "Save Changes?" in
    // front of it.
    QVERIFY2(m_t->prompter.messages.last().startsWith(notSaved), qPrintable(m_t->prompter.messages.last()));

    // Once the table takes writes again, the edits kept can be saved.
    sql(*m_t, QStringLiteral("DROP TRIGGER refuse"));
    // This works only if the failed attempt left the window marked as modified and still tied to
    // the same template.
    QTest::mouseClick(button("RzToolButtonSave"), Qt::LeftButton);
    QCOMPARE(storedText(2), QStringLiteral("alpha typed"));
    QVERIFY(!m_window->isModified());
}

void TestTemplateManager::garbageBodyShowsEmptyEditor()
{
    // Bound as a byte array so that the bytes reach the column unchanged, before the window opens
    // and reads them.
    sql(*m_t, QStringLiteral("UPDATE TModule SET ModuleContent = ? WHERE ModuleID = 2"),
        {QByteArray("\x89PNG\r\n\x1a\n\xff\xfe<html><table><table>", 28)});
    openWindow();
    click(templateNode(QStringLiteral("Notes A")));
    QVERIFY(editorShown());
    QCOMPARE(editor()->toPlainText(), QString());
    // An empty editor standing in for a body that could not be read must not look like an edit, or
    // moving away would offer to save the emptiness.
    QVERIFY(!m_window->isModified());
    // Typing and saving replaces the unreadable body.
    QTest::keyClicks(editor(), QStringLiteral("fresh"));
    QTest::mouseClick(button("RzToolButtonSave"), Qt::LeftButton);
    QCOMPARE(storedText(2), QStringLiteral("fresh"));
    QVERIFY(!m_window->isModified());
}

void TestTemplateManager::formattingBarActsOnBody()
{
    openWindow();
    auto* bar = m_window->findChild<QToolBar*>(QStringLiteral("RzToolbar1"));
    QVERIFY(bar);
    // No template has been chosen yet, so this shows that the bar is enabled from the start.
    // Buttons without an object name are passed over.
    for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (!b->objectName().isEmpty())
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    }
    QVERIFY(button("RzToolButton16")->menu());

    click(templateNode(QStringLiteral("Notes A")));
    editor()->selectAll();
    QTest::mouseClick(button("RzToolButton5"), Qt::LeftButton);
    QVERIFY(editor()->textCursor().charFormat().fontWeight() >= QFont::Bold);
    // Bold changes no characters, so the modified state has to react to formatting alone, or the
    // change would be lost without a question.
    QVERIFY(m_window->isModified());
    QTest::mouseClick(button("RzToolButtonSave"), Qt::LeftButton);
    QVERIFY(!m_window->isModified());
    const QByteArray bytes = sql(*m_t, QStringLiteral("SELECT ModuleContent FROM TModule WHERE ModuleID = 2"))
                                 .value(0)
                                 .value(0)
                                 .toByteArray();
    // Read from the raw bytes because plain text would not show the weight. Qt versions differ in
    // how their HTML writes bold, so both 600 and 700 are accepted.
    QVERIFY(bytes.contains("font-weight:700") || bytes.contains("font-weight:600"));
}

void TestTemplateManager::assignUpdatesUsePlaceLine()
{
    openWindow();
    click(templateNode(QStringLiteral("Review B")));
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("ModualUsed"))->text(), QString());
    // Set up before the click: the dialog is modal, so the click does not return until this
    // handler has ticked a place and confirmed.
    auto seen = SessionTest::whenModal<TModualFormUseT>([](TModualFormUseT* use) {
        auto* places = use->findChild<QTreeWidget*>(QStringLiteral("RzCheckTree1"));
        // The item is picked by position and has to be the one for Plan_ZJ; inserting a place
        // ahead of it would make the checks below fail.
        places->topLevelItem(8)->setCheckState(0, Qt::Checked);
        use->findChild<QPushButton*>(QStringLiteral("RzButtonConfirm"))->click();
    });
    QTest::mouseClick(button("RzToolButtonAssign"), Qt::LeftButton);
    QVERIFY(*seen);
    // The stored list starts with a comma even for a single place, the same form as the seeded
    // ",Cal_Content,Task_ZJ".
    QCOMPARE(sql(*m_t, QStringLiteral("SELECT UsePlace FROM TModule WHERE ModuleID = 1")).value(0).value(0).toString(),
             QStringLiteral(",Plan_ZJ"));
    // The line must change at once, with "Review B" still selected and no second click on it.
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("ModualUsed"))->text(),
             QStringLiteral("Used for: Plan summary"));
}

void TestTemplateManager::unreadableBodyKeptUntilWritten_data()
{
    // The shared rows fill the two columns fetched in the test: the stored bytes, and whether the
    // user types into the body.
    UnreadableBodies::addEditorRows();
}

void TestTemplateManager::unreadableBodyKeptUntilWritten()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, editBody);
    const QString db = m_t->dm.databasePath();
    // Writes the bytes before the window opens, so that the first load already meets them.
    QVERIFY(UnreadableBodies::storeBlob(db, QStringLiteral("TModule"), QStringLiteral("ModuleContent"),
                                        QStringLiteral("ModuleID"), 2, stored));
    openWindow();
    click(templateNode(QStringLiteral("Notes A")));
    QVERIFY(editorShown());
    QCOMPARE(editor()->toPlainText(), QString());
    // The user is told which template could not be read.
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QVERIFY2(m_t->prompter.messages[0].contains(QStringLiteral("\"Notes A\"")), qPrintable(m_t->prompter.messages[0]));
    // Putting the cursor into the body is not an edit, so on its own it must not let the save
    // below overwrite the bytes.
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton);
    if (editBody)
        QTest::keyClicks(editor(), QStringLiteral("fresh"));
    // Save is pressed in both cases. Without typing it has to leave the column as it was, since
    // writing the empty editor would destroy a body that could not be shown.
    QTest::mouseClick(button("RzToolButtonSave"), Qt::LeftButton);
    QVERIFY(!m_window->isModified());
    const auto after = UnreadableBodies::rawField(db, QStringLiteral("TModule"), QStringLiteral("ModuleContent"),
                                                  QStringLiteral("ModuleID"), 2);
    // The column type is compared as well as the content, because SQLite keeps a type with each
    // value and could hold the same bytes as text.
    QCOMPARE(after.type, QStringLiteral("blob"));
    if (editBody)
        QCOMPARE(storedText(2), QStringLiteral("fresh"));
    else
        QCOMPARE(after.bytes, stored);
}

// Makes the application object that the widgets need and runs the private slots in order. The moc
// output is included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestTemplateManager)
#include "tst_templatemanager.moc"
