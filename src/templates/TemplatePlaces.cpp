/*
 * Connects templates with the record bodies they can pre-fill: it loads a template's body into an
 * editor, swaps a shipped template for its counterpart in the current language, and turns the
 * stored list of place codes into display text and back. LoadPlaceTemplate checks the id, passes
 * it through TemplateForPlace and then loads the result. Nothing is kept between calls; each
 * lookup reads the store.
 */
#include "templates/TemplatePlaces.h"
#include "core/templates/TemplateStore.h"
#include "widgets/richedit/RichBodyField.h"

#include "core/language/Language.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QStringList>

bool LoadTemplateBody(TDM& dm, const QString& id, RichBodyEdit& editor, QString* error)
{
    editor.clearBody();
    // The id may come from a settings file edited by hand: one that is no number names no template.
    const std::optional<Template> found = TemplateStore(dm).load(id.trimmed().toLongLong());
    return found && LoadBody(editor, found->content, error);
}

QString TemplateForPlace(TDM& dm, const QString& id, const UsePlace& place, const QString& languageCode)
{
    TemplateStore store(dm);
    const std::optional<Template> chosen = store.load(id.trimmed().toLongLong());
    if (!chosen)
        return id;
    // The user's own templates are marked 'self'; those shipped carry the code of their language.
    const QString language = chosen->language.trimmed();
    if (language.isEmpty() || language == QLatin1String("self") || language == languageCode)
        return id;
    // Holds the first template that is marked for this place but has a different list. The search
    // goes on, since a later one with the same list as the chosen template is preferred.
    QString forPlace;
    for (const Template& candidate : store.listFor(languageCode)) {
        if (candidate.language != languageCode || candidate.group != chosen->group)
            continue;
        // Whole texts are compared. UsePlaceList writes the codes in table order, so the same
        // ticks give the same text.
        if (candidate.usePlace == chosen->usePlace)
            return QString::number(candidate.id);
        if (forPlace.isEmpty() && candidate.usePlace.split(u',').contains(QLatin1String(place.code)))
            forPlace = QString::number(candidate.id);
    }
    return forPlace.isEmpty() ? id : forPlace;
}

void LoadPlaceTemplate(TDM& dm, const QString& id, const UsePlace& place, const QString& languageCode,
                       RichBodyEdit& editor)
{
    bool isNumber = false;
    const qint64 number = id.trimmed().toLongLong(&isNumber);
    // Both "0" and text that is no number stop at the first two tests, before the store is asked.
    if (!isNumber || number <= 0 || !LoadTemplateBody(dm, TemplateForPlace(dm, id, place, languageCode), editor))
        editor.clearBody();
}

QString UsePlaceCaption(const LanguageStrings& language, const UsePlace& place)
{
    return language.text(QStringLiteral("Lang_Locale_UsePlace_") + QLatin1String(place.code));
}

QString UsePlaceText(TDM& dm, const QString& id, const LanguageStrings& language)
{
    const std::optional<Template> found = TemplateStore(dm).load(id.trimmed().toLongLong());
    if (!found || found->usePlace.isNull())
        return {};

    // The join pattern is applied pair by pair: for codes A, B and C, A is joined with B, and that
    // result with C.
    QString list;
    for (const QString& piece : found->usePlace.split(QLatin1Char(','))) {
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
    // Going through the table rather than the argument gives table order and drops unknown or
    // repeated codes: Task_ZJ and Cal_Content become ",Cal_Content,Task_ZJ".
    for (const UsePlace& place : UsePlaces) {
        const QString code = QLatin1String(place.code);
        if (checkedCodes.contains(code))
            list += QLatin1Char(',') + code;
    }
    return list;
}
