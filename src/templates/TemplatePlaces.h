#pragma once

#include <QMetaType>
#include <QString>
#include <array>

class RichBodyEdit;
class TDM;

/// Data of a node of the template tree and of the plan kind tree: a group (Key "root") or a template
/// (Key = its ModuleID), or a plan kind (Key = its prefix).
struct MValue
{
    int Kind = 0;
    QString Key;
    QString Caption;

    /// A template node: a key that is neither empty nor "root".
    bool isTemplate() const { return !Key.isEmpty() && Key != QLatin1String("root"); }
};
Q_DECLARE_METATYPE(MValue)

/// Data of a node of the use-place tree.
struct MyData
{
    QString Caption;
    QString Code;
};
Q_DECLARE_METATYPE(MyData)

/// One record body a template can pre-fill.
struct UsePlace
{
    const char* code;
    const char16_t* caption;
    int kind; ///< the template kind the place takes: 1 content, 2 summary
};

/// The nine places of use, in the order in which they are listed and stored.
inline constexpr std::array<UsePlace, 9> UsePlaces{{
    {"Cal_Content", u"日程内容", 1},
    {"Cal_Analysis", u"日程分析", 1},
    {"Cal_ZJ", u"日程总结", 2},
    {"Task_Content", u"任务内容", 1},
    {"Task_Analysis", u"任务分析", 1},
    {"Task_ZJ", u"任务总结", 2},
    {"Plan_Content", u"计划内容", 1},
    {"Plan_Content2", u"计划 能力计划", 1},
    {"Plan_ZJ", u"计划总结", 2},
}};

/// Leading words of every non-empty use-place text.
inline constexpr char16_t UsePlaceLead[] = u"本模块应用于:";

/// Loads the body of template id into editor. An id that names no template, or a stored body that cannot
/// be read, leaves the editor empty; false then, with the reason in error when the body was unreadable.
bool LoadTemplateBody(TDM& dm, const QString& id, RichBodyEdit& editor, QString* error = nullptr);

/// The places a template is marked for, for display: the leading words and the captions of the stored
/// codes, joined by commas. Empty when the template has no stored list (never confirmed) or cannot be read.
QString UsePlaceText(TDM& dm, const QString& id);

/// The stored list of the given place codes: each code of the table that is among them, in table order,
/// preceded by a comma.
QString UsePlaceList(const QStringList& checkedCodes);
