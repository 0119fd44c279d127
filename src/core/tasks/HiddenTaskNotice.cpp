#include "core/tasks/HiddenTaskNotice.h"

#include "core/language/Language.h"
#include "core/storage/FDataModule.h"

#include <QStringList>

namespace {
// Flag positions of the three filter groups in TaskFilterFlags::Keys.
struct FlagGroup
{
    size_t first;
    size_t count;
    const char* reasonKey;
};
constexpr FlagGroup kGroups[] = {
    {0, 5, "Lang_TaskShown_ByDate"},
    {5, 5, "Lang_TaskShown_ByState"},
    {10, 3, "Lang_TaskShown_ByPriority"},
};

bool lists(TDM& dm, const QString& statement, qint64 taskId)
{
    DataSet rows;
    return dm.OpenQueryInto(rows, statement + QStringLiteral(" and TaskID = %1").arg(taskId)) && rows.recordCount() > 0;
}

// Every filter of every group ticked, but those of one group as the user left them.
TaskFilterFlags onlyGroup(const TaskFilterFlags& flags, const FlagGroup& kept)
{
    TaskFilterFlags open;
    open.set.fill(true);
    for (size_t i = kept.first; i < kept.first + kept.count; ++i)
        open.set[i] = flags.set[i];
    return open;
}
} // namespace

QString HiddenTaskNotice::text(TDM& dm, const LanguageStrings& language, const TaskFilterFlags& flags,
                               const QDate& taskDate, const QString& statement, qint64 taskId, const QString& title)
{
    if (taskId < 0 || statement.isEmpty() || lists(dm, statement, taskId))
        return {};
    TaskFilterFlags all;
    all.set.fill(true);
    const QString everything = BuildTaskQueryText(all, taskDate);
    // A row that no statement finds was deleted meanwhile: there is nothing to explain.
    if (!lists(dm, everything, taskId))
        return {};
    QStringList reasons;
    for (const FlagGroup& group : kGroups) {
        if (!lists(dm, BuildTaskQueryText(onlyGroup(flags, group), taskDate), taskId))
            reasons.append(language.text(QLatin1String(group.reasonKey)));
    }
    // The plan filter's clause follows the flags' text in the list's statement.
    const QString flagsText = BuildTaskQueryText(flags, taskDate);
    if (statement.startsWith(flagsText) && statement.size() > flagsText.size() &&
        !lists(dm, everything + statement.mid(flagsText.size()), taskId))
        reasons.append(language.text(QStringLiteral("Lang_TaskShown_ByPlan")));
    QString message = language.text(QStringLiteral("Lang_TaskShown_Hidden")).arg(title.trimmed());
    for (const QString& reason : std::as_const(reasons))
        message += QStringLiteral("\n- ") + reason;
    return message;
}
