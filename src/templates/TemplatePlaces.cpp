#include "templates/TemplatePlaces.h"

#include "options/Language.h"
#include "storage/FDataModule.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/richedit/RichBodyField.h"

#include <QStringList>

bool LoadTemplateBody(TDM& dm, const QString& id, RichBodyEdit& editor, QString* error)
{
    editor.clearBody();
    TableRow row(dm, QStringLiteral("TModule"));
    // The id is bound as a parameter: it may come from a settings file edited by hand.
    if (!row.open(QStringLiteral("ModuleID"), id) || row.isEmpty())
        return false;
    const bool loaded = LoadBodyFromField(editor, row, QStringLiteral("ModuleContent"), error);
    row.close();
    return loaded;
}

QString TemplateForPlace(TDM& dm, const QString& id, const UsePlace& place, const QString& languageCode)
{
    DataSet chosen;
    // The user's own templates are marked 'self'; those shipped carry the code of their language.
    if (!dm.OpenQueryInto(chosen, QStringLiteral("SELECT TLanguage, TypeID, UsePlace FROM TModule WHERE ModuleID = ?"),
                          {id.trimmed()}) ||
        chosen.recordCount() == 0)
        return id;
    const QString language = chosen.value(0, 0).toString().trimmed();
    if (language.isEmpty() || language == QLatin1String("self") || language == languageCode)
        return id;
    DataSet candidates;
    if (!dm.OpenQueryInto(candidates,
                          QStringLiteral("SELECT ModuleID, UsePlace FROM TModule WHERE TLanguage = ? AND TypeID = ? "
                                         "ORDER BY ModuleID"),
                          {languageCode, chosen.value(0, 1)}))
        return id;
    const QString places = chosen.value(0, 2).toString();
    QString forPlace;
    for (int r = 0; r < candidates.recordCount(); ++r) {
        const QString candidatePlaces = candidates.value(r, 1).toString();
        if (candidatePlaces == places)
            return candidates.value(r, 0).toString();
        if (forPlace.isEmpty() && candidatePlaces.split(u',').contains(QLatin1String(place.code)))
            forPlace = candidates.value(r, 0).toString();
    }
    return forPlace.isEmpty() ? id : forPlace;
}

void LoadPlaceTemplate(TDM& dm, const QString& id, const UsePlace& place, const QString& languageCode,
                       RichBodyEdit& editor)
{
    bool isNumber = false;
    const qint64 number = id.trimmed().toLongLong(&isNumber);
    if (!isNumber || number <= 0 || !LoadTemplateBody(dm, TemplateForPlace(dm, id, place, languageCode), editor))
        editor.clearBody();
}

QString UsePlaceCaption(const LanguageStrings& language, const UsePlace& place)
{
    return language.text(QStringLiteral("Lang_Locale_UsePlace_") + QLatin1String(place.code));
}

QString UsePlaceText(TDM& dm, const QString& id, const LanguageStrings& language)
{
    dm.OpenQuery(QStringLiteral("SELECT UsePlace FROM TModule WHERE ModuleID = ?"), {id});
    QVariant stored;
    try {
        if (dm.DMQuery.isOpen() && dm.DMQuery.recordCount() > 0) {
            dm.DMQuery.first();
            stored = dm.DMQuery.fieldByName(QStringLiteral("UsePlace"));
        }
    } catch (const DataError&) {
        stored = QVariant();
    }
    dm.DMQuery.close();
    if (stored.isNull())
        return {};

    QString list;
    for (const QString& piece : stored.toString().split(QLatin1Char(','))) {
        const QString code = piece.trimmed();
        if (code.isEmpty())
            continue;
        QString caption;
        for (const UsePlace& place : UsePlaces) {
            if (code == QLatin1String(place.code))
                caption = UsePlaceCaption(language, place);
        }
        // An unknown code leaves an empty entry between separators, except before the first caption.
        if (list.isEmpty())
            list = caption;
        else
            list = language.text(QStringLiteral("Lang_Locale_UsePlaceJoin")).arg(list, caption);
    }
    return language.text(QStringLiteral("Lang_Locale_UsePlaceText")).arg(list);
}

QString UsePlaceList(const QStringList& checkedCodes)
{
    // Empty, never null: a null text would be stored as "never confirmed".
    QString list = QStringLiteral("");
    for (const UsePlace& place : UsePlaces) {
        const QString code = QLatin1String(place.code);
        if (checkedCodes.contains(code))
            list += QLatin1Char(',') + code;
    }
    return list;
}
