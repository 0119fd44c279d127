/*
 * Turns the numeric codes of a task's fields into captions and small pictures and connects them to
 * choice boxes. Constant tables pair each code with a language key and a picture number; entries()
 * resolves the captions, and picture() draws an icon on first use and caches it. fillChoiceBox()
 * joins the two and stores each code as text in the item data, which selectCode() and
 * selectedCode() rely on, so a box has to be filled before a code is selected in it.
 */
#include "tasks/TaskCodes.h"

#include "core/language/Language.h"

#include <QComboBox>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace {
// One row of a code table; image is the number passed to picture(), with -1 for no picture.
struct CodeDef
{
    const char* key;
    int image;
};

// The position in the table is the stored code, so rows may be appended but not reordered. Picture
// numbers follow no such rule: code 0 here takes picture 2, the triangle pointing down, and code 2
// takes picture 0, the one pointing up.
constexpr std::array kPriority{CodeDef{"Lang_Task_PRI_0", 2}, CodeDef{"Lang_Task_PRI_1", 1},
                               CodeDef{"Lang_Task_PRI_2", 0}};
constexpr std::array kStatus{CodeDef{"Lang_Task_State_0", 8}, CodeDef{"Lang_Task_State_1", 9},
                             CodeDef{"Lang_Task_State_2", 10}, CodeDef{"Lang_Task_State_3", 11},
                             CodeDef{"Lang_Task_State_4", 12}};
constexpr std::array kType{CodeDef{"Lang_Task_Type_0", 3}, CodeDef{"Lang_Task_Type_1", 6},
                           CodeDef{"Lang_Task_Type_2", 5}, CodeDef{"Lang_Task_Type_3", -1},
                           CodeDef{"Lang_Task_Type_4", 4}, CodeDef{"Lang_Task_Type_5", -1}};
constexpr std::array kAim{CodeDef{"Lang_Task_AimRelate_0", 15}, CodeDef{"Lang_Task_AimRelate_1", 14},
                          CodeDef{"Lang_Task_AimRelate_2", 13}};

// Captions are looked up at the time of the call, so a list built earlier keeps its old words
// after a change of language.
template <size_t N> QList<TaskCodeEntry> make(const std::array<CodeDef, N>& defs, const LanguageStrings& language)
{
    QList<TaskCodeEntry> list;
    for (size_t i = 0; i < N; ++i)
        list.append({static_cast<int>(i), language.text(QLatin1String(defs[i].key)), defs[i].image});
    return list;
}

// The pictures are drawn, not shipped: a shape and a colour per meaning, readable at 16 pixels.
enum class Shape
{
    Up,
    Dot,
    Down,
    Square,
    Ring,
    Check,
    Pause,
    Cross,
    Diamond
};

// Coordinates lie on a 16 by 16 grid with y growing downwards, so Up has its tip at y = 2. The
// filled shapes use the darker outline and the brush set first; the line shapes replace the pen
// with one in the full colour.
void paintShape(QPixmap& pixmap, Shape shape, const QColor& color)
{
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(140), 1.2));
    p.setBrush(color);
    switch (shape) {
    case Shape::Up:
        p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14, 13), QPointF(2, 13)}));
        break;
    case Shape::Down:
        p.drawPolygon(QPolygonF({QPointF(2, 3), QPointF(14, 3), QPointF(8, 14)}));
        break;
    case Shape::Dot:
        p.drawEllipse(QRectF(4, 4, 8, 8));
        break;
    case Shape::Square:
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    case Shape::Ring:
        // Without this the circle would be filled and look like a large dot.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, 2));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    case Shape::Check:
        p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case Shape::Pause:
        p.drawRect(QRectF(4, 3, 3, 10));
        p.drawRect(QRectF(9, 3, 3, 10));
        break;
    case Shape::Cross:
        p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Shape::Diamond:
        p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14, 8), QPointF(8, 14), QPointF(2, 8)}));
        break;
    }
}

// Drawn for the usual device pixel ratios, so that the pictures stay sharp on scaled screens.
QIcon draw(Shape shape, const QColor& color)
{
    QIcon icon;
    // Gives pixmaps of 16, 20, 24, 32 and 48 pixels a side.
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        // Has to be set before painting: the painter then scales the 16-unit grid to the real
        // pixels, so paintShape() needs no sizes of its own.
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, which would show around the shape.
        pixmap.fill(Qt::transparent);
        paintShape(pixmap, shape, color);
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

QList<TaskCodeEntry> TaskCodes::entries(TaskCodeField field, const LanguageStrings& language)
{
    switch (field) {
    case TaskCodeField::Priority:
        return make(kPriority, language);
    case TaskCodeField::Status:
        return make(kStatus, language);
    case TaskCodeField::Type:
        return make(kType, language);
    case TaskCodeField::AimRelate:
        return make(kAim, language);
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// Draws each picture once and hands out copies of the cached icon, which share their data. The
// cache has no lock and pixmaps belong to the GUI thread, so call it from there.
QIcon TaskCodes::picture(int image)
{
    static QHash<int, QIcon> cache;
    // Keeps unknown numbers out of the cache and leaves 15 as the only one to reach the default
    // branch below.
    if (image < 0 || image > 15)
        return {};
    if (const auto it = cache.constFind(image); it != cache.constEnd())
        return *it;
    QIcon icon;
    switch (image) {
    case 0:
        icon = draw(Shape::Up, QColor(214, 48, 49));
        break; // high
    case 1:
        icon = draw(Shape::Dot, QColor(52, 120, 200));
        break; // normal
    case 2:
        icon = draw(Shape::Down, QColor(130, 140, 150));
        break; // low
    case 3:
        icon = draw(Shape::Square, QColor(70, 110, 170));
        break; // working
    case 4:
        icon = draw(Shape::Dot, QColor(240, 160, 40));
        break; // friends
    case 5:
        icon = draw(Shape::Diamond, QColor(220, 90, 140));
        break; // family
    case 6:
        icon = draw(Shape::Square, QColor(80, 170, 90));
        break; // learning
    case 7:
        icon = draw(Shape::Ring, QColor(150, 150, 150));
        break; // other
    case 8:
        icon = draw(Shape::Ring, QColor(120, 120, 120));
        break; // not started
    case 9:
        icon = draw(Shape::Dot, QColor(40, 150, 220));
        break; // in progress
    case 10:
        icon = draw(Shape::Check, QColor(40, 150, 70));
        break; // completed
    case 11:
        icon = draw(Shape::Pause, QColor(230, 170, 30));
        break; // awaiting
    case 12:
        icon = draw(Shape::Cross, QColor(190, 80, 60));
        break; // postponed
    case 13:
        icon = draw(Shape::Check, QColor(40, 150, 70));
        break; // aim related: yes
    case 14:
        icon = draw(Shape::Cross, QColor(150, 150, 150));
        break; // aim related: no
    default:
        icon = draw(Shape::Diamond, QColor(180, 180, 180));
        break; // aim related: unknown
    }
    cache.insert(image, icon);
    return icon;
}

void TaskCodes::fillChoiceBox(QComboBox& box, TaskCodeField field, const LanguageStrings& language)
{
    // Also removes the entries that selectCode() added for codes outside the list.
    box.clear();
    for (const TaskCodeEntry& entry : entries(field, language))
        box.addItem(picture(entry.image), entry.caption, QString::number(entry.code));
    // A combo box selects the first item added to it when empty; without this reset a task with no
    // code would appear to have code 0.
    box.setCurrentIndex(-1);
}

void TaskCodes::selectCode(QComboBox& box, const QString& code)
{
    if (code.isEmpty()) {
        box.setCurrentIndex(-1);
        return;
    }
    // Codes are compared as text: "1" finds the entry of code 1, while "01" does not and gets an
    // entry of its own.
    int index = box.findData(code);
    if (index < 0) {
        box.addItem(code, code);
        index = box.count() - 1;
    }
    box.setCurrentIndex(index);
}

// Returns the item data, not the caption, so the result does not depend on the language.
QString TaskCodes::selectedCode(const QComboBox& box)
{
    return box.currentIndex() < 0 ? QString() : box.currentData().toString();
}
