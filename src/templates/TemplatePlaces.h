#pragma once

#include <QMetaType>
#include <QString>
#include <array>

class LanguageStrings;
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
    int kind; ///< the template kind the place takes: 1 content, 2 summary
};

/// The nine places of use, in the order in which they are listed and stored.
inline constexpr std::array<UsePlace, 9> UsePlaces{{
    {"Cal_Content", 1},
    {"Cal_Analysis", 1},
    {"Cal_ZJ", 2},
    {"Task_Content", 1},
    {"Task_Analysis", 1},
    {"Task_ZJ", 2},
    {"Plan_Content", 1},
    {"Plan_Content2", 1},
    {"Plan_ZJ", 2},
}};

/// The caption of a place in the language in effect.
QString UsePlaceCaption(const LanguageStrings& language, const UsePlace& place);

/// Loads the body of template id into editor. An id that names no template, or a stored body that cannot
/// be read, leaves the editor empty; false then, with the reason in error when the body was unreadable.
bool LoadTemplateBody(TDM& dm, const QString& id, RichBodyEdit& editor, QString* error = nullptr);

/// The template a new record takes for a place when the settings name id: id itself, unless it is a template
/// shipped for another language than languageCode; then the one shipped for languageCode of the same kind and
/// marked for the same places (else for that place), so that a switch of language needs no new choice. id when
/// there is no such template or the table cannot be read.
QString TemplateForPlace(TDM& dm, const QString& id, const UsePlace& place, const QString& languageCode);

/// Fills editor from the template the settings name for a place (see TemplateForPlace); empty when they name
/// none ("0" or no number) or its body cannot be read: a template is only a starting text.
void LoadPlaceTemplate(TDM& dm, const QString& id, const UsePlace& place, const QString& languageCode,
                       RichBodyEdit& editor);

/// The places a template is marked for, for display: the leading words and the captions of the stored
/// codes, joined by the language's separator. Empty when the template has no stored list (never confirmed) or
/// cannot be read.
QString UsePlaceText(TDM& dm, const QString& id, const LanguageStrings& language);

/// The stored list of the given place codes: each code of the table that is among them, in table order,
/// preceded by a comma.
QString UsePlaceList(const QStringList& checkedCodes);
