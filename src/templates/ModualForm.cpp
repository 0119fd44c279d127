/*
 * Runs the dialog in which templates are made, renamed, edited, assigned and deleted. A move in
 * the tree first passes the guarding selection model, which asks about unsaved edits through
 * SaveQuestion(); only an accepted move reaches RzTreeView1Change(), which loads the body.
 * m_modified marks unsaved text and m_refused holds the outcome of the last question, while
 * m_building and m_loading keep the handlers quiet during the window's own changes. Whatever
 * rebuilds the tree has to settle the edits first, since the nodes are made anew from the store.
 */
#include "templates/ModualForm.h"
#include "core/templates/TemplateStore.h"
#include "widgets/richedit/RichBodyField.h"

#include "ui_ModualForm.h"
#include "widgets/pictures/Pictures.h"

#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "templates/ModualFormUse.h"
#include "templates/TemplatePlaces.h"
#include "widgets/keyboard/EditorKeys.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichFormatBar.h"
#include "widgets/richedit/RichMenuBar.h"

#include <QItemSelectionModel>
#include <QShowEvent>
#include <QStyle>
#include <functional>

namespace {
// Lets the window refuse a move of the current node (the save question answered Cancel). A refused
// node is kept from being selected by the same click as well.
class GuardedSelectionModel final : public QItemSelectionModel
{
public:
    GuardedSelectionModel(QAbstractItemModel* model, QObject* parent, std::function<bool()> mayMove)
        : QItemSelectionModel(model, parent), m_mayMove(std::move(mayMove))
    {
    }

    using QItemSelectionModel::select;

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        // The callback may open a question and save, so it runs only for a real move and before
        // the current index changes. A Yes is thus saved to the node being left.
        if (index != currentIndex() && !m_mayMove()) {
            m_refused = index;
            return;
        }
        // Cleared before the base call, which can come back into select() for this same index.
        m_refused = QPersistentModelIndex();
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // A click sets the current index and the selection in separate calls. Without this test
        // the refused node would be highlighted while the old one stayed current.
        if (m_refused.isValid() && selection.contains(m_refused))
            return;
        QItemSelectionModel::select(selection, command);
    }

private:
    std::function<bool()> m_mayMove;
    // Persistent, so it turns invalid by itself when the tree is rebuilt and its row goes away.
    QPersistentModelIndex m_refused;
};

MValue nodeData(const QTreeWidgetItem* item)
{
    // A null item gives a default MValue, so the result of currentItem() can be passed unchecked.
    return item ? item->data(0, Qt::UserRole).value<MValue>() : MValue{};
}
} // namespace

TModualFor::TModualFor(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TModualFor>()), m_actions(std::make_unique<ActionListRichEdit>())
{
    m_ui->setupUi(this);

    m_ui->RzToolButtonNew->setIcon(Pictures::icon(QStringLiteral("document-new")));
    m_ui->RzToolButtonSave->setIcon(Pictures::icon(QStringLiteral("document-save")));
    m_ui->RzToolButtonDel->setIcon(Pictures::icon(QStringLiteral("edit-delete")));
    m_ui->RzToolButtonAssign->setIcon(Pictures::icon(QStringLiteral("dialog-ok-apply")));
    m_ui->RzToolButtonHelp->setIcon(Pictures::icon(QStringLiteral("help-contents")));
    m_ui->RzPanelTop->setStyleSheet(
        QStringLiteral("QLabel { background-color: #808080; color: white; font-weight: bold; }"));
    m_ui->RzSplitter1->setStretchFactor(1, 1);
    m_ui->RzSplitter1->setSizes({180, 720});

    // The template manager's formatting bar stays enabled: there is one body only.
    m_formatBar = new RichFormatBar(RichFormatBar::Kind::TemplateManager, *m_actions, m_ui->RzPanel1);
    m_ui->layoutEditor->insertWidget(0, m_formatBar);
    m_formatBar->bindBody(m_ui->RichViewEdit1, 1);
    m_actions->setEditor(m_ui->RichViewEdit1);
    RichMenuBar::install(*this, *m_actions, m_context.language);

    auto* guard = new GuardedSelectionModel(m_ui->RzTreeView1->model(), m_ui->RzTreeView1,
                                            [this] { return RzTreeView1Changing(); });
    // setSelectionModel() does not delete the model it replaces, so the old one is fetched first
    // and deleted after the exchange.
    QItemSelectionModel* old = m_ui->RzTreeView1->selectionModel();
    m_ui->RzTreeView1->setSelectionModel(guard);
    delete old;

    // QTreeWidget's own current-item signal stays with the selection model it was built with.
    connect(guard, &QItemSelectionModel::currentChanged, this,
            [this] { RzTreeView1Change(m_ui->RzTreeView1->currentItem()); });
    // This signal also comes when the program changes a node's text, data or icon, which is why
    // the handler tests m_building and compares captions.
    connect(m_ui->RzTreeView1, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { RzTreeView1Edited(item); });
    connect(m_ui->RzToolButtonNew, &QToolButton::clicked, this, &TModualFor::RzToolButtonNewClick);
    connect(m_ui->RzToolButtonSave, &QToolButton::clicked, this, &TModualFor::RzToolButtonSaveClick);
    connect(m_ui->RzToolButtonDel, &QToolButton::clicked, this, &TModualFor::RzToolButtonDelClick);
    connect(m_ui->RzToolButtonAssign, &QToolButton::clicked, this, &TModualFor::RzToolButtonAssignClick);
    connect(m_ui->RzToolButtonHelp, &QToolButton::clicked, this,
            [this] { m_context.pf.ShowHelpTopic(HelpTopic::Templates); });
    connect(m_ui->RichViewEdit1, &QTextEdit::textChanged, this, &TModualFor::RichViewEdit1Change);

    ApplyLanguage();
    // Puts the window in its state without a template: description shown, editor hidden, delete
    // and assign disabled.
    RzTreeView1Change(nullptr);
    EditorKeys::install(
        *this, {[this] { RzToolButtonSaveClick(); }, [this] { m_context.pf.ShowHelpTopic(HelpTopic::Templates); }});
    m_ui->RzTreeView1->setFocus();
}

TModualFor::~TModualFor() = default;

void TModualFor::execute(AppContext& context, QWidget* parent)
{
    // The window lives only for this call, which returns when the dialog is closed.
    TModualFor window(context, parent);
    window.exec();
}

void TModualFor::ApplyLanguage()
{
    const LanguageStrings& lang = m_context.language;
    setWindowTitle(lang.text(QStringLiteral("Lang_MODUAL_Caption")));
    m_ui->RzToolButtonNew->setText(lang.text(QStringLiteral("Lang_MODUAL_New")));
    m_ui->RzToolButtonSave->setText(lang.text(QStringLiteral("Lang_MODUAL_Save")));
    m_ui->RzToolButtonDel->setText(lang.text(QStringLiteral("Lang_MODUAL_Delete")));
    m_ui->RzToolButtonAssign->setText(lang.text(QStringLiteral("Lang_MODUAL_Assign")));
    m_ui->RzToolButtonHelp->setText(lang.text(QStringLiteral("Lang_Public_Help")));
    m_ui->RzPanelTop->setText(lang.text(QStringLiteral("Lang_Locale_TemplatesHint")));
    m_ui->RzPanelTop->setIndent(30);
    // The accessible names are copied from the button texts, so this loop has to come after the
    // texts are set.
    for (QToolButton* button : {m_ui->RzToolButtonNew, m_ui->RzToolButtonSave, m_ui->RzToolButtonDel,
                                m_ui->RzToolButtonAssign, m_ui->RzToolButtonHelp})
        button->setAccessibleName(button->text());
    m_ui->ToolbarTask->setAccessibleName(lang.text(QStringLiteral("Lang_MODUAL_Caption")));
    m_ui->RzTreeView1->setAccessibleName(lang.text(QStringLiteral("Lang_MODUAL_Templates")));
    m_ui->ModualUsed->setAccessibleName(lang.text(QStringLiteral("Lang_MODUAL_Places")));
}

void TModualFor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come more than once for a window, but the tree is filled only at the first,
    // so that a later one does not disturb the selection.
    if (!m_shown) {
        m_shown = true;
        BuildTree();
    }
}

// Rebuilds the tree from the store and selects the template with selectKey, or else the group
// given by groupKind. Returns false, with the tree untouched, when the user refuses to leave
// unsaved edits.
bool TModualFor::BuildTree(const QString& selectKey, int groupKind)
{
    if (m_modified) {
        SaveQuestion();
        if (m_refused)
            return false;
    }
    // From here until the flag is cleared the guard lets every move pass, and the change and edit
    // handlers return at once. Clearing and filling the tree would otherwise set them off node by
    // node.
    m_building = true;
    QTreeWidget* tree = m_ui->RzTreeView1;
    // This deletes all nodes, so m_groupNew and m_groupReview dangle until addGroup() sets them
    // again below.
    tree->clear();
    QIcon groupIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    groupIcon.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
    const QIcon templateIcon = style()->standardIcon(QStyle::SP_FileIcon);
    auto addGroup = [&](int kind, const QString& caption) {
        auto* group = new QTreeWidgetItem(tree, {caption});
        // Groups carry the key "root", which cannot equal a template's key because those are ids
        // written as numbers.
        group->setData(0, Qt::UserRole, QVariant::fromValue(MValue{kind, QStringLiteral("root"), caption}));
        group->setIcon(0, groupIcon);
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        group->setExpanded(true);
        return group;
    };
    m_groupNew = addGroup(1, m_context.language.text(QStringLiteral("Lang_MODUAL_GroupNew")));
    m_groupReview = addGroup(2, m_context.language.text(QStringLiteral("Lang_MODUAL_GroupReview")));

    // The templates of the language in effect and the user's own; those shipped for another language stay out.
    QStringList others = m_context.program.languageCodes();
    // The list names the languages to leave out, so the one in effect is taken off it.
    others.removeAll(m_context.language.code());
    for (const Template& stored : TemplateStore(m_context.dm).list(others)) {
        QTreeWidgetItem* group = stored.group == QLatin1String("1")   ? m_groupNew
                                 : stored.group == QLatin1String("2") ? m_groupReview
                                                                      : nullptr;
        // A template stored under a group other than "1" or "2" has no place in the tree and is
        // skipped.
        if (!group)
            continue;
        // The key is the stored id as text; selectKey is compared with it, and the store calls
        // turn it back into a number.
        const MValue data{stored.group.toInt(), QString::number(stored.id), stored.name};
        auto* node = new QTreeWidgetItem(group, {data.Caption});
        node->setData(0, Qt::UserRole, QVariant::fromValue(data));
        node->setIcon(0, templateIcon);
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    // The template asked for, else its group: New always knows where to add.
    QTreeWidgetItem* selected = groupKind == 2 ? m_groupReview : m_groupNew;
    // A key that is not found, such as that of a template just deleted, leaves the group chosen
    // above selected.
    for (int g = 0; g < tree->topLevelItemCount() && !selectKey.isEmpty(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c) {
            if (nodeData(group->child(c)).Key == selectKey)
                selected = group->child(c);
        }
    }
    tree->setCurrentItem(selected);
    selected->setSelected(true);
    tree->scrollToItem(selected);
    // The flag must be down before the call that follows, as RzTreeView1Change() does nothing
    // while it is set. The body is so loaded once, for the final selection.
    m_building = false;
    RzTreeView1Change(selected);
    return true;
}

// Settles unsaved edits and leaves the answer in m_refused: callers go on only when it is false.
void TModualFor::SaveQuestion()
{
    // With nothing to save the refusal is still reset, or an earlier Cancel would go on blocking
    // moves and closing.
    if (!m_modified) {
        m_refused = false;
        return;
    }
    m_refused = false;
    switch (m_context.prompter.askYesNoCancel(QStringLiteral("Save Changes?"))) {
    case Prompter::Answer::Yes:
        // A save that failed keeps the window and the edits, as Cancel does.
        if (RzToolButtonSaveClick())
            m_modified = false;
        else
            m_refused = true;
        break;
    case Prompter::Answer::No:
        // Only the flag is dropped. The edited text stays in the editor until another body is
        // loaded over it.
        m_modified = false;
        m_refused = false;
        break;
    case Prompter::Answer::Cancel:
        m_refused = true;
        break;
    }
}

bool TModualFor::RzTreeView1Changing()
{
    // Moves made by BuildTree() are not the user's and need no question.
    if (m_building)
        return true;
    SaveQuestion();
    return !m_refused;
}

void TModualFor::RzTreeView1Change(QTreeWidgetItem* current)
{
    // Loading a body now would overwrite edits that are unsaved or that the user has just refused
    // to leave.
    if (m_building || m_modified || m_refused)
        return;
    if (current)
        current->setExpanded(true);
    const MValue data = nodeData(current);
    const bool isTemplate = current && data.isTemplate();
    m_ui->RzPanelDescibe->setVisible(!isTemplate);
    m_ui->RzPanel1->setVisible(isTemplate);
    m_ui->RzToolButtonDel->setEnabled(isTemplate);
    m_ui->RzToolButtonAssign->setEnabled(isTemplate);
    // Loading and clearing the editor fire textChanged, which would mark the untouched body as
    // modified.
    m_loading = true;
    if (isTemplate) {
        LoadTemplateBody(m_context.dm, data.Key, *m_ui->RichViewEdit1);
        m_ui->ModualUsed->setText(UsePlaceText(m_context.dm, data.Key, m_context.language));
    } else {
        m_ui->RichViewEdit1->clearBody();
        m_ui->ModualUsed->clear();
    }
    m_loading = false;
    // A template body that cannot be read is kept as stored until the user writes a new one.
    if (isTemplate)
        ReportUnreadableBodies({{m_ui->RichViewEdit1, QStringLiteral("ModuleContent"), data.Caption}},
                               m_context.prompter);
}

void TModualFor::RzTreeView1Edited(QTreeWidgetItem* item)
{
    if (m_building || !item)
        return;
    MValue data = nodeData(item);
    const QString typed = item->text(0);
    // Besides groups, this drops changes that leave the caption as it was, so only a real renaming
    // reaches the store. The name is written at once, apart from the save of the body.
    if (!data.isTemplate() || typed == data.Caption)
        return;
    TemplateStore store(m_context.dm);
    const TemplateStore::Written renamed = store.rename(data.Key.toLongLong(), typed);
    // A name that was not stored is not shown: the node goes back to the stored name.
    if (renamed != TemplateStore::Written::Yes)
        showNotSaved(renamed == TemplateStore::Written::Gone ? tr("the template no longer exists") : store.lastError());
    else
        data.Caption = typed;
    // Writing the text and data back fires itemChanged again; the flag keeps this handler from
    // running a second time. After a failed rename data.Caption still holds the old name, which is
    // how the node returns to it.
    m_building = true;
    item->setText(0, data.Caption);
    item->setData(0, Qt::UserRole, QVariant::fromValue(data));
    m_building = false;
}

void TModualFor::RzToolButtonNewClick()
{
    // Without a selection the template joins the first group.
    const int kind = nodeData(m_ui->RzTreeView1->currentItem()).Kind == 2 ? 2 : 1;
    // The rebuild that follows shows the new template: unsaved edits are settled first.
    SaveQuestion();
    // After this point m_modified is false, so BuildTree() does not ask a second time.
    if (m_refused)
        return;
    TemplateStore store(m_context.dm);
    const qint64 added = store.add(QString::number(kind));
    // An id of 0 means that nothing was added, and the tree is left as it is.
    if (added == 0) {
        showNotSaved(store.lastError());
        return;
    }
    const QString newKey = QString::number(added);
    BuildTree(newKey);
    // The new template's name is the first thing to change.
    if (QTreeWidgetItem* made = m_ui->RzTreeView1->currentItem(); made && nodeData(made).Key == newKey)
        m_ui->RzTreeView1->editItem(made);
}

// Returns false only when a save was tried and failed, which SaveQuestion() treats like Cancel.
// Having no template to save counts as success.
bool TModualFor::RzToolButtonSaveClick()
{
    const MValue data = selectedNode();
    // isVisibleTo() asks whether the panel is hidden within this window, so the answer does not
    // depend on the window itself being on screen.
    if (!data.isTemplate() || !m_ui->RzPanel1->isVisibleTo(this))
        return true;
    const std::optional<QByteArray> content = BodyBytes(*m_ui->RichViewEdit1);
    // Stops before the store is touched, so the stored body stays as it was.
    if (!content) {
        showNotSaved(tr("the text could not be written"));
        return false;
    }
    TemplateStore store(m_context.dm);
    // A template deleted meanwhile is not brought back by saving.
    const TemplateStore::Written saved = store.setContent(data.Key.toLongLong(), *content);
    if (saved != TemplateStore::Written::Yes) {
        showNotSaved(saved == TemplateStore::Written::Gone ? tr("the template no longer exists") : store.lastError());
        return false;
    }
    // Cleared only once the store has confirmed the write; on each failure above the edits still
    // count as unsaved.
    m_modified = false;
    return true;
}

void TModualFor::RzToolButtonDelClick()
{
    // A copy, not a reference to the node: it is still needed for the rebuild at the end, when the
    // node has been deleted.
    const MValue data = selectedNode();
    if (!data.isTemplate())
        return;
    // The edits are settled before the delete question, because the tree is rebuilt and the body
    // reloaded even if the user then keeps the template.
    SaveQuestion();
    if (m_refused)
        return;
    const QString question = m_context.language.text(QStringLiteral("Lang_Hint_DelOrNot")) + QStringLiteral(" \"") +
                             data.Caption + QLatin1Char('"');
    if (m_context.prompter.confirmDelete(question) == Prompter::Answer::Yes) {
        switch (TemplateStore(m_context.dm).remove(data.Key.toLongLong())) {
        case TemplateStore::Written::Yes:
            m_modified = false;
            break;
        case TemplateStore::Written::Gone:
            showError(" Modual 010");
            break;
        case TemplateStore::Written::Failed:
            showError(" Modual 020");
            break;
        }
    }
    // A kept template stays selected; a deleted one leaves its group selected.
    BuildTree(data.Key, data.Kind);
}

void TModualFor::RzToolButtonAssignClick()
{
    const MValue data = selectedNode();
    if (!data.isTemplate())
        return;
    // The callback puts the new text of places straight into its field. The body is not reloaded,
    // so unsaved edits stay as they are and no save question is needed.
    TModualFormUseT::execute(
        m_context, data.Key, data.Caption, [this](const QString& text) { m_ui->ModualUsed->setText(text); }, this);
}

void TModualFor::RichViewEdit1Change()
{
    // Text set by loading a body or rebuilding the tree is not the user's work and must not raise
    // the save question.
    if (!m_loading && !m_building)
        m_modified = true;
}

void TModualFor::reject()
{
    // Escape and the close button of a QDialog both end here, so this one place covers them. After
    // a refusal the base call is left out and the window stays open.
    SaveQuestion();
    if (!m_refused)
        QDialog::reject();
}

void TModualFor::showError(const char* code)
{
    // The codes passed in begin with a blank, which separates them from the message.
    m_context.prompter.information(m_context.language.text(QStringLiteral("Lang_Hint_SaveErr")) + QLatin1String(code));
}

void TModualFor::showNotSaved(const QString& reason)
{
    const QString text = m_context.language.text(QStringLiteral("Lang_Hint_NotSaved"));
    // Without a reason the message stands alone, with no empty parentheses.
    m_context.prompter.warning(reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + QLatin1Char(')'));
}

MValue TModualFor::selectedNode() const
{
    // Without a current item this is a default MValue, so callers test isTemplate() before using
    // the key.
    return nodeData(m_ui->RzTreeView1->currentItem());
}
