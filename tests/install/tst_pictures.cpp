/*
 * Checks the program's pictures: that its own drawings take the palette's text colour, come out at
 * the full pixel size on scaled screens, and stand behind the buttons of the main window, the
 * formatting bars, the editors and the template manager. The data functions supply names, colours
 * and window kinds as rows, and the matching test runs once per row. Around each run init() opens
 * a new database in a TestContext, and cleanup() drops that context and puts back the palette that
 * init() saved. Button pictures are judged by icon name, so the tests lean on icons reporting the
 * name they were asked for.
 */
#include "TestContext.h"

#include "calendar/EventEditorForm.h"
#include "core/calendar/CalendarStore.h"
#include "mainwindow/Main.h"
#include "plans/PlanFormMod.h"
#include "tasks/TaskFormMod.h"
#include "templates/ModualForm.h"
#include "widgets/pictures/Pictures.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichFormatBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>

namespace {
// The most opaque pixel of a picture: the colour its strokes are drawn in.
QColor strokeOf(const QImage& image)
{
    // Starts at alpha 0 and is replaced on a strictly higher alpha, so the first of several
    // equally opaque pixels wins and a blank or empty image gives back transparent black.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha())
                best = pixel;
        }
    }
    return best;
}

// Sums the differences of the three channels, from 0 to 765, and ignores alpha. For the light row,
// 0x20 against 0xf4 differs by 212 in each channel, which makes 636.
int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void ownPicturesFollowThePalette_data();
    void ownPicturesFollowThePalette();
    void ownPicturesAreSharpWhenScaled();
    void everyButtonHasAPicture_data();
    void everyButtonHasAPicture();
    void applicationIcon();

private:
    std::unique_ptr<TestContext> m_t;
    QPalette m_palette;
};

void TestPictures::init()
{
    // The palette belongs to the whole application, so it is saved before a test can replace it.
    m_palette = QApplication::palette();
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(ProgramSettings::databasePath(m_t->folders.dataFolder())), TDM::OpenResult::Opened);
    m_t->settings.LoadUserSettings();
}

void TestPictures::cleanup()
{
    m_t.reset();
    // Runs after a failed row too, so a dark palette does not leak into the next test.
    QApplication::setPalette(m_palette);
}

void TestPictures::ownPicturesFollowThePalette_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    const QStringList names = Pictures::ownNames();
    // The rows are made from this same list, so a drawing that dropped out of it would just mean
    // fewer rows; the floor makes a short or empty list fail.
    QVERIFY(names.size() >= 30);
    for (const QString& name : names) {
        QTest::newRow(qPrintable(name + QStringLiteral(" light")))
            << name << QColor(0xf4, 0xf4, 0xf4) << QColor(0x20, 0x20, 0x20);
        QTest::newRow(qPrintable(name + QStringLiteral(" dark")))
            << name << QColor(0x2a, 0x2a, 0x2e) << QColor(0xee, 0xee, 0xee);
    }
}

// Our drawings take the palette's text colour, so that they read on a light and on a dark desktop alike.
void TestPictures::ownPicturesFollowThePalette()
{
    QFETCH(QString, name);
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    // This constructor derives the remaining colours from the window colour, so the two text roles
    // are set afterwards to give the stroke an exact expected value.
    QPalette palette(window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::WindowText, text);
    // The palette has to be in place before the icon is fetched and rendered; an icon obtained
    // earlier is not covered here.
    QApplication::setPalette(palette);

    const QIcon icon = Pictures::ownIcon(name);
    QVERIFY(!icon.isNull());
    // everyButtonHasAPicture() recognises drawings by this name, so an icon that lost it would
    // fail there as well.
    QCOMPARE(icon.name(), name);
    const QImage image = icon.pixmap(QSize(24, 24)).toImage();
    QCOMPARE(image.size(), QSize(24, 24));
    const QColor stroke = strokeOf(image);
    // Comes before the colour checks because a blank picture yields transparent black, which would
    // otherwise be reported as a wrong colour.
    QVERIFY2(stroke.alpha() > 200, "the picture draws nothing");
    // The tolerance is for all three channels together, so an even shift of 9 in each (27) passes
    // and one of 10 (30) does not.
    QVERIFY2(colourDistance(stroke, text) < 30, qPrintable(stroke.name()));
    // Text and window lie 636 apart in the light row and 584 in the dark one (196 + 196 + 192), so
    // a stroke near the text colour clears 300 easily.
    QVERIFY(colourDistance(stroke, window) > 300);
}

void TestPictures::ownPicturesAreSharpWhenScaled()
{
    // A 24 pixel picture must come out as 30 pixels at 1.25 and 48 at 2.0, and carry the ratio so
    // that it still takes up 24 logical pixels.
    for (const qreal scale : {1.25, 2.0}) {
        const QPixmap pixmap = Pictures::ownIcon(QStringLiteral("edit-delete")).pixmap(QSize(24, 24), scale);
        QCOMPARE(pixmap.size(), QSize(qRound(24 * scale), qRound(24 * scale)));
        QCOMPARE(pixmap.devicePixelRatio(), scale);
    }
}

void TestPictures::everyButtonHasAPicture_data()
{
    QTest::addColumn<QString>("window");
    // The test picks its branch from these texts: it looks for the ending "formatting bar" and the
    // beginning "record", and takes "calendar item editor" as the case left over. Renaming a row
    // can send it to another branch.
    for (const char* window : {"main window", "record formatting bar", "template formatting bar", "task editor",
                               "calendar item editor", "plan editor", "template manager"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

// Each button shows a picture of a name we have our own drawing of, so none is ever blank when the theme lacks it.
void TestPictures::everyButtonHasAPicture()
{
    QFETCH(QString, window);
    std::unique_ptr<QWidget> widget;
    QList<QPair<QString, QIcon>> pictures;
    auto collectButtons = [&](const QList<QAbstractButton*>& buttons) {
        for (QAbstractButton* button : buttons) {
            // Qt names its inner buttons with this prefix, such as the one that opens a tool bar's
            // overflow, and their icons are not ours.
            if (!button->objectName().startsWith(QLatin1String("qt_")))
                pictures.append({button->objectName(), button->icon()});
        }
    };
    CalendarStore store(m_t->dm);
    if (window == QLatin1String("main window")) {
        widget = std::make_unique<TMainForm>(m_t->context);
        const QList<QToolBar*> bars = widget->findChildren<QToolBar*>();
        QVERIFY(bars.size() >= 3);
        for (QToolBar* bar : bars) {
            for (QAction* action : bar->actions()) {
                // Separators have no picture, and a widget action puts a control of its own in the
                // bar.
                if (!action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                    pictures.append({action->objectName(), action->icon()});
            }
        }
    } else if (window.endsWith(QLatin1String("formatting bar"))) {
        widget = std::make_unique<RichFormatBar>(window.startsWith(QLatin1String("record"))
                                                     ? RichFormatBar::Kind::RecordEditor
                                                     : RichFormatBar::Kind::TemplateManager,
                                                 m_t->pf.actionListRichEdit());
        collectButtons(static_cast<RichFormatBar*>(widget.get())->findChildren<QAbstractButton*>());
    } else {
        if (window == QLatin1String("task editor"))
            widget = std::make_unique<TTaskFormModify>(m_t->context);
        else if (window == QLatin1String("plan editor"))
            widget = std::make_unique<TPlanAllForm>(m_t->context);
        else if (window == QLatin1String("template manager"))
            widget = std::make_unique<TModualFor>(m_t->context);
        else {
            // This editor is built around an item, so it gets one lasting an hour, from 10:00 to
            // 11:00.
            CalendarItem item;
            item.subject = QStringLiteral("Review");
            item.start = QDateTime(QDate(2024, 3, 6), QTime(10, 0));
            item.finish = item.start.addSecs(3600);
            widget = std::make_unique<TcxSchedulerEventEditorForm>(m_t->context, store, item);
        }
        // The names of four windows in one list; a name that a window lacks is passed over, so a
        // renamed button is noticed just through the minimum count below.
        const QStringList buttons = {"ButtonSaveClose", "ButtonSave",         "ButtonDel",       "ButtonClose",
                                     "ButtonHelp",      "RzToolButton1",      "RzToolButtonNew", "RzToolButtonSave",
                                     "RzToolButtonDel", "RzToolButtonAssign", "RzToolButtonHelp"};
        for (const QString& name : buttons) {
            if (auto* button = widget->findChild<QAbstractButton*>(name))
                pictures.append({name, button->icon()});
        }
    }

    // Without this floor a window in which no button was found would pass, as the loop below would
    // have nothing to check.
    QVERIFY(pictures.size() >= 5);
    const QStringList own = Pictures::ownNames();
    for (const auto& [control, icon] : pictures) {
        // A picture that renders may still come from the desktop theme, hence the second check
        // that its name is among our drawings.
        QVERIFY2(!icon.pixmap(QSize(24, 24)).isNull(), qPrintable(control));
        QVERIFY2(own.contains(icon.name()), qPrintable(control + QStringLiteral(": ") + icon.name()));
    }
}

void TestPictures::applicationIcon()
{
    const QImage image = Pictures::applicationIcon().pixmap(QSize(64, 64)).toImage();
    QVERIFY(!image.isNull());
    // strokeOf() returns the highest alpha found, so this asks for at least one fully opaque
    // pixel.
    QVERIFY(strokeOf(image).alpha() == 255);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
