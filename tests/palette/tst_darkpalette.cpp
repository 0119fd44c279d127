/*
 * Measures whether text stays readable under a dark palette, partly by calculating contrast
 * between palette colours and partly by drawing widgets into images and counting pixels. The dark
 * palette is set for the whole application before the first test and the light one restored after
 * the last, so widgets created in between draw dark without further setup. Drawn widgets are
 * judged in two ways: the share of light pixels exposes areas left white, and the strongest
 * contrast inside a box tells whether its text can be read. Dates and the clock are fixed so that
 * pictures do not depend on the day of the run.
 */
#include "TestSupport.h"

#include "core/common/BodyFormat.h"
#include "core/storage/ProgramSettings.h"
#include "widgets/datenavigator/DateNavigator.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/palette/PaletteColors.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QtTest>

namespace {
// Lowest contrast ratio accepted for ordinary text; the current-time line and the large template
// headings only need 3.
constexpr qreal Readable = 4.5;

const QDate Monday(2026, 12, 14);

class ListSource final : public SchedulerSource
{
public:
    QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const override
    {
        QList<SchedulerItem> result;
        for (const SchedulerItem& item : items) {
            // Any overlap counts, with both ends exclusive: an item that ends at 10:00 is not
            // returned for a range starting at 10:00.
            if (item.start < to && item.end > from)
                result.append(item);
        }
        return result;
    }
    // The view is given a pointer to this source, so the source has to be declared before the view
    // and outlive it.
    QList<SchedulerItem> items;
};

/// One item per label, spread over the week, plus an all-day item and one in each show-time-as state.
QList<SchedulerItem> labelledItems()
{
    QList<SchedulerItem> items;
    const auto& labels = SchedulerLabels::all();
    for (int i = 0; i < labels.size(); ++i) {
        SchedulerItem item;
        item.id = QString::number(i);
        item.subject = QStringLiteral("Meeting %1 with a long subject").arg(i);
        item.location = QStringLiteral("Room %1").arg(i);
        // Five items fill Monday to Friday, then the next five start two hours later. Item 7 falls
        // on Wednesday (7 % 5 = 2) at 10:00 (8 + 2 * 1) and ends at 11:30, so the 90-minute items
        // never overlap or share a column's width.
        const QDate day = Monday.addDays(i % 5);
        item.start = QDateTime(day, QTime(8 + 2 * (i / 5), 0));
        item.end = item.start.addSecs(90 * 60);
        item.labelColor = labels.at(i).colorValue;
        item.showTimeAs = i % 4;
        items.append(item);
    }
    SchedulerItem allDay;
    allDay.id = QStringLiteral("allday");
    allDay.subject = QStringLiteral("Holiday");
    allDay.allDay = true;
    allDay.start = Monday.addDays(2).startOfDay();
    // The end is midnight of the following day, so the item covers exactly one day. Its colour is
    // taken from the fifth label, which must therefore exist.
    allDay.end = Monday.addDays(3).startOfDay();
    allDay.labelColor = labels.at(4).colorValue;
    items.append(allDay);
    return items;
}

/// The largest contrast between a box's fill (its most common colour) and any pixel in it: the text drawn there.
qreal textContrastIn(const QImage& image, const QRect& box)
{
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // The fill is found by counting, which holds as long as the background covers more pixels than
    // any single text colour; the box must therefore not reach into neighbouring areas.
    QRgb fill = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            fill = it.key();
        }
    }
    // 1 is the ratio of a colour with itself, so a box without any text gives 1 and fails.
    // Smoothed glyph edges lie between fill and text, which is why the maximum is taken.
    qreal best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, PaletteColors::contrastRatio(QColor(fill), QColor(it.key())));
    return best;
}

/// Share of the pixels that are light: what a white box in a dark window would make large.
qreal lightShare(const QImage& image)
{
    qint64 light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (PaletteColors::luminance(QColor(image.pixel(x, y))) > 0.5)
                ++light;
        }
    }
    // The product is formed in 64 bits, and a share instead of a count lets one limit serve every
    // image size. The image must not be empty.
    return qreal(light) / (qint64(image.width()) * image.height());
}
} // namespace

class TestDarkPalette : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pickedColoursRead_data();
    void pickedColoursRead();
    void labelsKeepTheirHue();
    void calendarViewsDrawDark_data();
    void calendarViewsDrawDark();
    void navigatorAndListDrawDark();
    void bodyTextReadsOnItsBackground_data();
    void bodyTextReadsOnItsBackground();
    void shippedTemplatesReadInEitherPalette();

private:
    QPalette m_light;
};

void TestDarkPalette::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Taken from the style and kept before the dark palette is installed; cleanupTestCase()
    // restores it and the template test uses it as the light background.
    m_light = QApplication::style()->standardPalette();
    QApplication::setPalette(PaletteColors::darkPalette());
}

void TestDarkPalette::cleanupTestCase()
{
    QApplication::setPalette(m_light);
}

void TestDarkPalette::pickedColoursRead_data()
{
    QTest::addColumn<QPalette>("palette");
    // Asks the style, because QApplication::palette() is already the dark one at this point.
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << PaletteColors::darkPalette();
    // A highlight as light as the text: the selection must still let the text read.
    QPalette bright = PaletteColors::darkPalette();
    bright.setColor(QPalette::Highlight, QColor(0xC8, 0xE0, 0xFF));
    QTest::newRow("dark, light highlight") << bright;
}

void TestDarkPalette::pickedColoursRead()
{
    QFETCH(QPalette, palette);
    const QColor text = palette.color(QPalette::Text);
    QVERIFY(PaletteColors::contrastRatio(text, palette.color(QPalette::Base)) >= Readable);
    QVERIFY(PaletteColors::contrastRatio(text, PaletteColors::selectionFill(palette)) >= Readable);
    QVERIFY(PaletteColors::contrastRatio(text, PaletteColors::shadedBase(palette)) >= Readable);
    for (const SchedulerLabels::Label& label : SchedulerLabels::all()) {
        const QColor color = SchedulerLabels::color(label.colorValue);
        // Labels without a valid colour have no fill to test.
        if (!color.isValid())
            continue;
        // The label's colour is first adapted to the palette and the text then chosen for that
        // result, so the pair is tested as it would be used together.
        const QColor fill = PaletteColors::labelFill(color, palette);
        QVERIFY2(PaletteColors::contrastRatio(PaletteColors::textOn(fill, palette), fill) >= Readable, label.caption);
    }
    // The current-time line stands out from the grid.
    QVERIFY(PaletteColors::contrastRatio(PaletteColors::accent(QColor(0xD0, 0x30, 0x30), palette),
                                         palette.color(QPalette::Base)) >= 3);
}

void TestDarkPalette::labelsKeepTheirHue()
{
    const QPalette dark = PaletteColors::darkPalette();
    const QPalette light = QApplication::style()->standardPalette();
    for (const SchedulerLabels::Label& label : SchedulerLabels::all()) {
        const QColor color = SchedulerLabels::color(label.colorValue);
        if (!color.isValid())
            continue;
        // A light palette must leave label colours exactly as they are; only the dark one may
        // change them.
        QCOMPARE(PaletteColors::labelFill(color, light), color);
        const QColor fill = PaletteColors::labelFill(color, dark);
        const int hueDistance = std::abs(fill.hslHue() - color.hslHue());
        // Hue is an angle, so the shorter way round counts: 359 and 1 differ by 358, which gives
        // 360 - 358 = 2 and passes.
        QVERIFY2(std::min(hueDistance, 360 - hueDistance) <= 3, label.caption);
        QVERIFY2(PaletteColors::luminance(fill) < 0.2, label.caption);
    }
}

void TestDarkPalette::calendarViewsDrawDark_data()
{
    QTest::addColumn<SchedulerViewKind>("kind");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("week") << SchedulerViewKind::Week << 1.0;
    QTest::newRow("week at 2") << SchedulerViewKind::Week << 2.0;
    QTest::newRow("month") << SchedulerViewKind::Month << 1.0;
    QTest::newRow("day at 1.25") << SchedulerViewKind::Day << 1.25;
    QTest::newRow("year") << SchedulerViewKind::Year << 1.0;
}

void TestDarkPalette::calendarViewsDrawDark()
{
    QFETCH(SchedulerViewKind, kind);
    QFETCH(qreal, scale);
    ListSource source;
    source.items = labelledItems();
    SchedulerView view;
    // Tuesday of the shown week at 11:20, so anything drawn for the current time is the same in
    // each run.
    view.setClock([] { return QDateTime(Monday.addDays(1), QTime(11, 20)); });
    view.setFirstDayOfWeek(Qt::Monday);
    view.setWorkDays({1, 2, 3, 4, 5});
    view.setSource(&source);
    view.resize(1000, 800);
    view.showView(kind, Monday);
    // The earliest timed items start at 8:00, so scrolling to 7:00 brings them into the picture.
    view.scrollToTime(QTime(7, 0));

    // The image is sized in device pixels, 2000 by 1600 at scale 2, and the ratio set on it keeps
    // the view drawing in its own 1000 by 800 units.
    QImage image(view.size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    view.render(&image);
    QVERIFY2(lightShare(image) < 0.05, qPrintable(QString::number(lightShare(image))));
    // The year view is judged by its light share alone; item boxes are not examined there.
    if (kind == SchedulerViewKind::Year)
        return;
    int checked = 0;
    for (const SchedulerItem& item : source.items) {
        const QRect box = view.itemRect(item.id);
        // Boxes too small to hold legible text are passed over, as is an empty rectangle.
        if (box.width() < 40 || box.height() < 10)
            continue;
        // Inside the border and past the show-time-as stripe, in device pixels.
        const QRect inner(QPoint(int((box.left() + 8) * scale), int((box.top() + 2) * scale)),
                          QPoint(int((box.right() - 2) * scale), int((box.bottom() - 2) * scale)));
        const qreal contrast = textContrastIn(image, inner);
        QVERIFY2(contrast >= Readable, qPrintable(item.subject + QStringLiteral(": ") + QString::number(contrast)));
        ++checked;
    }
    // Guards against a pass in which every item was skipped. The day view needs fewer because it
    // shows Monday only.
    QVERIFY(checked >= (kind == SchedulerViewKind::Day ? 2 : 5));
}

void TestDarkPalette::navigatorAndListDrawDark()
{
    DateNavigator navigator;
    navigator.setFirstDayOfWeek(Qt::Monday);
    navigator.setToday(Monday);
    navigator.resize(240, 400);
    QImage picture = navigator.grab().toImage();
    QVERIFY(lightShare(picture) < 0.08);

    // Declared before the grid, which is only handed its address. appendRow() passes ownership of
    // the items to the model.
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Priority"), QStringLiteral("Task Title"), QStringLiteral("Due")});
    for (int i = 0; i < 30; ++i)
        model.appendRow({new QStandardItem(QStringLiteral("Normal")),
                         new QStandardItem(QStringLiteral("Task %1").arg(i)),
                         new QStandardItem(QStringLiteral("2026-12-%1").arg(10 + i % 10))});
    GroupGridView grid;
    grid.setSourceModel(&model);
    grid.resize(600, 400);
    picture = grid.grab().toImage();
    QVERIFY(lightShare(picture) < 0.08);
}

void TestDarkPalette::bodyTextReadsOnItsBackground_data()
{
    QTest::addColumn<QColor>("background");
    // An invalid colour stands for no background, so the text has to read on the palette's own
    // base.
    QTest::newRow("none") << QColor();
    QTest::newRow("light") << QColor(0xFF, 0xFD, 0xF4);
    QTest::newRow("dark") << QColor(0x20, 0x20, 0x40);
}

void TestDarkPalette::bodyTextReadsOnItsBackground()
{
    QFETCH(QColor, background);
    RichBodyEdit body;
    body.resize(400, 200);
    body.insertPlainText(QStringLiteral("Order seeds before the first of March, then sow indoors."));
    body.setBackgroundColor(background);
    const QImage picture = body.viewport()->grab().toImage();
    // Trims the edges and the lowest 150 pixels, leaving a strip at the top where the text is, so
    // that the fill and the text are measured there.
    const qreal contrast = textContrastIn(picture, picture.rect().adjusted(4, 4, -4, -150));
    QVERIFY2(contrast >= Readable, qPrintable(QString::number(contrast)));
    // The body's own colour stays as it was.
    QCOMPARE(body.backgroundColor(), background);
}

void TestDarkPalette::shippedTemplatesReadInEitherPalette()
{
    // The headings of the shipped templates carry a colour of their own: large text that must read on the body
    // of a light palette and of a dark one.
    constexpr qreal ReadableLarge = 3;
    const QColor light = m_light.color(QPalette::Base);
    const QColor dark = PaletteColors::darkPalette().color(QPalette::Base);
    const TestFolders folders;
    int coloured = 0;
    {
        // The inner block makes the query and the connection object go out of scope before
        // removeDatabase(), which Qt requires to be called with no open use of that connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shipped"));
        db.setDatabaseName(ProgramSettings(folders.programFolder()).templateDatabasePath());
        QVERIFY(db.open());
        QSqlQuery rows(QStringLiteral("SELECT ModuleName, ModuleContent FROM TModule"), db);
        while (rows.next()) {
            BodyDocument body;
            BodyFormat::prepare(body);
            QVERIFY(BodyFormat::fromBytes(body, rows.value(1).toByteArray()));
            for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat format = it.fragment().charFormat();
                    // Text without a colour of its own is not measured here; only colours stored
                    // in the template are, as they stay fixed whichever palette is used.
                    if (!format.hasProperty(QTextFormat::ForegroundBrush))
                        continue;
                    const QColor colour = format.foreground().color();
                    ++coloured;
                    QVERIFY2(PaletteColors::contrastRatio(colour, light) >= ReadableLarge &&
                                 PaletteColors::contrastRatio(colour, dark) >= ReadableLarge,
                             qPrintable(rows.value(0).toString() + QLatin1Char(' ') + colour.name()));
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shipped"));
    // Without this the test would also pass on an empty table or on templates that carry no
    // colours.
    QVERIFY(coloured > 0);
}

// The class is declared in a source file, so the moc output has to be included below for its
// meta-object code to be compiled.
QTEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
