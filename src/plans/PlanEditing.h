#pragma once

#include <QtGlobal>

#include <memory>

class QWidget;
class TPlanAllForm;
struct AppContext;

/// Opening a stored plan in its editor, the same from the plan list and from search hits.
namespace PlanEditing {
/// The editor of a stored plan, loaded and unmodified, over parent; nullptr when no row holds the plan.
std::unique_ptr<TPlanAllForm> editorFor(AppContext& context, qint64 planId, QWidget* parent);
} // namespace PlanEditing
