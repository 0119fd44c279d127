/*
 * Exercises the print preview and print actions of the main window on rich-text bodies that live
 * in windows of their own. A test opens bodies with openBody(), moves the focus with focus(), then
 * triggers an action found by its object name. Because the actions open modal dialogs, the answer
 * is registered with answerNextDialog() before the trigger. Page counts differ between the bodies,
 * so the count tells which one was printed.
 */
#include "ModalAnswer.h"
#include "TestContext.h"

#include "mainwindow/Main.h"
#include "widgets/richedit/ActionListRichEdit.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// File › Print Preview and Print of the main window act on the body editor that last had the focus.
class TestRichPrint final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void commandsFollowFocusedBody();
    void previewShowsFocusedBody();
    void printWritesFocusedBody();

private:
    // A window of its own holding one body of pages pages (page breaks between them).
    RichBodyEdit* openBody(int pages);
    void focus(RichBodyEdit* body);
    QAction* command(const char* name) const { return m_form->findChild<QAction*>(QLatin1String(name)); }

    // The form is built from this context, so cleanup() destroys windows, form and context in that
    // order.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

void TestRichPrint::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    m_form = std::make_unique<TMainForm>(m_t->context);
}

void TestRichPrint::cleanup()
{
    m_windows.clear();
    m_form.reset();
    m_t.reset();
}

RichBodyEdit* TestRichPrint::openBody(int pages)
{
    auto window = std::make_unique<QWidget>();
    auto* body = new RichBodyEdit;
    (new QVBoxLayout(window.get()))->addWidget(body);
    for (int page = 1; page <= pages; ++page) {
        // The first page needs no break: pages = 3 inserts two breaks, pages = 1 none.
        if (page > 1) {
            body->textCursor().insertBlock();
            body->setPageBreak(true);
        }
        body->insertPlainText(QStringLiteral("Page %1").arg(page));
    }
    window->show();
    // The window owns the body through its layout, so the returned pointer is valid until the
    // window leaves m_windows.
    m_windows.push_back(std::move(window));
    return body;
}

void TestRichPrint::focus(RichBodyEdit* body)
{
    body->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(body->window()));
    body->setFocus();
    // The action list may learn of the focus change late, so this polls until it names the body.
    QTRY_COMPARE(m_t->pf.actionListRichEdit().editor(), body);
}

void TestRichPrint::commandsFollowFocusedBody()
{
    QCOMPARE(command("N13")->text(), QStringLiteral("P&rint Preview..."));
    QCOMPARE(command("N14")->text(), QStringLiteral("&Print..."));
    QVERIFY(!command("N13")->isEnabled() && !command("N14")->isEnabled());
    RichBodyEdit* first = openBody(1);
    focus(first);
    QVERIFY(command("N13")->isEnabled() && command("N14")->isEnabled());
    RichBodyEdit* second = openBody(1);
    focus(second);
    QCOMPARE(m_t->pf.actionListRichEdit().editor(), second);
    // Closing the window of the body that had the focus leaves nothing to print.
    m_windows.pop_back();
    // No events are processed after the window is destroyed, so the editor must already be cleared
    // here.
    QVERIFY(!m_t->pf.actionListRichEdit().editor());
    QVERIFY(!command("N13")->isEnabled() && !command("N14")->isEnabled());
    focus(first);
    QVERIFY(command("N13")->isEnabled());
}

void TestRichPrint::previewShowsFocusedBody()
{
    RichBodyEdit* three = openBody(3);
    RichBodyEdit* one = openBody(1);
    for (auto [body, pages] : {std::pair{three, 3}, std::pair{one, 1}}) {
        focus(body);
        // -1 is no page count, so the comparison fails if the dialog never came up.
        int shown = -1;
        answerNextDialog<QPrintPreviewDialog>([&shown](QPrintPreviewDialog& dialog) {
            shown = dialog.findChild<QPrintPreviewWidget*>()->pageCount();
            dialog.reject();
        });
        command("N13")->trigger();
        QCOMPARE(shown, pages);
    }
}

void TestRichPrint::printWritesFocusedBody()
{
    openBody(1);
    focus(openBody(2));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("body.pdf"));
    answerNextDialog<QPrintDialog>([&path](QPrintDialog& dialog) {
        // Printing to a PDF file needs no real printer and leaves pages that can be counted.
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(path);
        dialog.done(QDialog::Accepted);
    });
    command("N14")->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // The \b keeps the page tree's "/Type /Pages" out of the count. Latin-1 maps each byte to one
    // character, so binary data in the PDF does no harm.
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    QCOMPARE(QString::fromLatin1(pdf).count(page), 2);

    // Cancelling the dialog prints nothing.
    QVERIFY(file.remove());
    answerNextDialog<QPrintDialog>([](QPrintDialog& dialog) { dialog.reject(); });
    command("N14")->trigger();
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestRichPrint)
#include "tst_richprint.moc"
