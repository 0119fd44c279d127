/*
 * Returns a plan editor whose row was found and filled in, or null, so callers have to test the
 * result.
 */
#include "plans/PlanEditing.h"

#include "plans/PlanFormMod.h"

namespace PlanEditing {

std::unique_ptr<TPlanAllForm> editorFor(AppContext& context, qint64 planId, QWidget* parent)
{
    auto editor = std::make_unique<TPlanAllForm>(context, parent);
    if (!editor->loadPlan(QString::number(planId)))
        return nullptr;
    editor->SetPlanModified(QStringLiteral("False"));
    return editor;
}

} // namespace PlanEditing
