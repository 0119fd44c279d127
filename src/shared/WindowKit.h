#pragma once

#include <QString>

class ActionListRichEdit;
class THelpForm;

/// The windows the shared helpers hand out, made by the layer above them: the shared layer reaches the
/// help window and the rich-text command list through this and includes neither.
class WindowKit
{
public:
    virtual ~WindowKit() = default;

    /// Shows a page of the current language's help file in the help window, made on first use, and brings
    /// the window up; false when the file or the page is missing.
    virtual bool showHelpPage(const QString& page) = 0;
    /// The help window, nullptr until help was first opened.
    virtual THelpForm* helpForm() const = 0;
    /// The rich-text command list shared by every window for the run; made on first use.
    virtual ActionListRichEdit& commandList() = 0;
};
