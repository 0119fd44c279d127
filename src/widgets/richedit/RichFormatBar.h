#pragma once

#include <QList>
#include <QPointer>
#include <QToolBar>

class ActionListRichEdit;
class QComboBox;
class QFontComboBox;
class QToolButton;
class RichBodyEdit;

/// The formatting bar of a window with rich-text bodies: font-name and font-size boxes and buttons that
/// run commands of the shared list. The record editors' bar follows the focus (EnableFormatting,
/// DisableFormatting, current body); the template manager's bar is always enabled.
class RichFormatBar final : public QToolBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichFormatBar)

public:
    enum class Kind
    {
        RecordEditor,   // RzToolbarTools
        TemplateManager // RzToolbar1
    };

    RichFormatBar(Kind kind, ActionListRichEdit& actions, QWidget* parent = nullptr);

    QFontComboBox* fontBox() const { return m_font; }
    QComboBox* sizeBox() const { return m_size; }
    /// The buttons after the font boxes, in bar order.
    const QList<QToolButton*>& buttons() const { return m_buttons; }

    /// Bodies in page order; body n (1-based) gets the focus back after a font box was used.
    void setBodies(const QList<RichBodyEdit*>& bodies);
    /// Convenience binding of a body's focus and caret to the handlers below (number is 1-based).
    void bindBody(RichBodyEdit* body, int number, bool exitHandler = true);
    int currentBody() const { return m_currentBody; }
    /// The body formatting acts on (1-based); 0 for none, unless a body of the bar has the focus.
    void setCurrentBody(int body);

    void EnableFormatting();
    void DisableFormatting();
    /// Shows the font name and size at the caret of body (the style-changed handler).
    void fillFontBoxes(const RichBodyEdit& body);
    bool fontBoxGuard() const { return m_guard; }

    void cmbFontChange();
    void cmbFontSizeChange();
    /// The sizes offered for a font: a fixed list for scalable fonts, the font's own sizes otherwise.
    static QStringList sizeListFor(const QString& family);
    static QStringList initialSizeList();

Q_SIGNALS:
    /// A typed font name or size was refused (the bar has beeped).
    void refused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* addButton(const char* name, const char* command);
    void rebuildSizeList(const QString& family);
    void focusCurrentBody();
    void refuse();

    Kind m_kind;
    ActionListRichEdit& m_actions;
    QFontComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    QList<QToolButton*> m_buttons;
    QList<QPointer<RichBodyEdit>> m_bodies;
    int m_currentBody = 0;
    bool m_guard = false;
    QString m_handledSize;
};
