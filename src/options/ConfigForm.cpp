/*
 * Loads the per-user settings into the widgets of an options dialog and writes them back when the
 * user confirms. The widgets are filled on the first show, not in the constructor, and edits stay
 * in widgets and member arrays until Confirm, so Cancel simply drops them. Template ids need the
 * most care: a list may show a counterpart of the stored id, or nothing, so the stored text is
 * kept beside it and an untouched list writes back what was read. The plan kinds share one set of
 * three lists, with their choices held in m_plans.
 */
#include "options/ConfigForm.h"
#include "core/templates/TemplateStore.h"

#include "ui_ConfigForm.h"

#include "calendar/ReminderAgent.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/reminders/ReminderAgentFiles.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "options/ProgramLanguage.h"
#include "shared/AppContext.h"
#include "sync/SyncSettingsPage.h"
#include "templates/TemplatePlaces.h"

#include <QColorDialog>
#include <QShowEvent>

namespace {
// Turns the char constants of UserKeys into the QString that the settings calls take. It serves
// for section names, key names and default values alike.
QString key(const char* name)
{
    return QLatin1String(name);
}

// A template list's value: the id of the selected template, empty when none is selected.
QString templateValue(const QComboBox& list)
{
    return list.currentIndex() < 0 ? QString() : list.currentData().toString();
}

// The id to store for a template list: the one the list shows, else the one read from the file. A choice made
// in another language is shown as its counterpart in this one (showTemplate); left so, the file keeps it.
QString templateChoice(const QComboBox& list, const QString& stored)
{
    if (list.currentIndex() < 0)
        return stored;
    const QString shown = list.currentData().toString();
    // Example: the file holds "12" and showTemplate selected its counterpart "40", leaving
    // shownFor "12" and shownId "40" on the list. If "40" is still selected the result is "12"; if
    // the user picked "41" the result is "41". Both properties are compared because a list can be
    // reused for another stored id, as the plan lists are.
    return list.property("shownFor").toString() == stored && list.property("shownId").toString() == shown ? stored
                                                                                                          : shown;
}

// Selects the template of that id; no selection when the list has none (also for ids that are no number).
void setTemplateValue(QComboBox& list, const QString& value)
{
    list.setCurrentIndex(value.isEmpty() ? -1 : list.findData(value));
}

// The text must match an entry of halfHours() exactly. findText gives -1 for any other text, which
// leaves the list without a selection.
void setTimeValue(QComboBox& list, const QString& value)
{
    list.setCurrentIndex(list.findText(value));
}

// Gives the 48 half hours of a day, with the hour unpadded and the minutes padded to two digits: 0
// becomes "0:00", 510 becomes "8:30" and the last, 1410, becomes "23:30". A stored time is looked
// up by this very text, so another format here would no longer match it.
QStringList halfHours()
{
    QStringList times;
    for (int minutes = 0; minutes < 24 * 60; minutes += 30)
        times.append(QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
    return times;
}
} // namespace

// Sets up only what does not depend on stored values: hidden parts, the sync page and the
// connections. The values and nearly all texts follow in FormShow, on the first show.
TConfigFor::TConfigFor(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TConfigFor>())
{
    m_ui->setupUi(this);
    // The pages open on their settings: no picture above them, which said nothing and showed scaled up.
    for (QLabel* picture : {m_ui->Image4, m_ui->Image1, m_ui->Image2, m_ui->Image3})
        picture->setVisible(false);
    m_ui->RzCheckBoxBackup->setVisible(false);
    m_ui->RzGroupBox2->setVisible(false);
    // The pages without settings are left out of sight and, disabled, out of Ctrl+Tab's round, which only
    // skips disabled pages.
    for (QWidget* unused : {m_ui->TabSheetRemind, m_ui->TabSheetOther}) {
        const int index = m_ui->RzPageControl1->indexOf(unused);
        m_ui->RzPageControl1->setTabVisible(index, false);
        m_ui->RzPageControl1->setTabEnabled(index, false);
    }
    m_ui->RzPageControl1->setCurrentIndex(0);
    m_syncPage = new SyncSettingsPage(context, this);
    m_ui->RzPageControl1->addTab(m_syncPage, context.language.text(QStringLiteral("Lang_Sync_Page")));

    // A button's position here is the index that chooseColor and showColor use for m_taskColors,
    // and FormShow and Confirm use the same index for the TaskColors keys. The array in showColor
    // must therefore keep this order too.
    const std::array<QPushButton*, 7> colorButtons{
        m_ui->TaskColorGuoQi,  m_ui->TaskColorComplete, m_ui->TaskColorHighest, m_ui->TaskColorHigh,
        m_ui->TaskColorNormal, m_ui->TaskColorLow,      m_ui->TaskColorLowest};
    for (int i = 0; i < 7; ++i)
        connect(colorButtons[size_t(i)], &QPushButton::clicked, this, [this, i] { chooseColor(i); });

    // The signal also carries the previous item, which the lambda leaves out. Nothing has to be
    // saved from it, because PlanModuleChange stores each pick as it is made.
    connect(m_ui->PlanModualTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { PlanModualTreeChange(current); });
    // Only a pick by the user counts as a change; values set by the window do not. A pick changes its own
    // list's id only: the other lists may hold ids they cannot show.
    const std::array<QComboBox*, 3> planLists{m_ui->PlanModuleContent, m_ui->PlanModuleContent2, m_ui->PlanModuleZJ};
    for (size_t m = 0; m < planLists.size(); ++m)
        connect(planLists[m], &QComboBox::activated, this, [this, m] { PlanModuleChange(m); });
    connect(m_ui->RzButtonConfirm, &QPushButton::clicked, this, &TConfigFor::RzButtonConfirmClick);
    connect(m_ui->RzButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TConfigFor::~TConfigFor() = default;

// The page can be chosen before exec() because the filling in FormShow, which runs when exec()
// shows the window, does not change the current page. The window lives on the stack, so its edits
// end with this call unless Confirm wrote them.
bool TConfigFor::execute(AppContext& context, QWidget* parent, Page page)
{
    TConfigFor window(context, parent);
    window.selectPage(page);
    return window.exec() == QDialog::Accepted;
}

void TConfigFor::selectPage(Page page)
{
    m_ui->RzPageControl1->setCurrentWidget(page == Page::Plan ? m_ui->TabSheetPlan : m_ui->TabSheetGeneral);
}

void TConfigFor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come more than once in a window's life, for instance when it is restored
    // after being minimised. Loading again would overwrite edits the user has not confirmed yet,
    // so the flag lets FormShow run once.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The ids are attached to the entries as strings, because showTemplate and setTemplateValue look
// them up with string values. A caller that wants a selection must make it afterwards, since
// refilling drops the former one along with any entry showTemplate had added.
void TConfigFor::FillTemplateList(QComboBox& list, const QString& languageCode, int kind)
{
    const QString code = languageCode.isEmpty() ? QStringLiteral("eng") : languageCode;
    list.clear();
    const QString wanted = QString::number(kind);
    for (const Template& stored : TemplateStore(m_context.dm).listFor(code)) {
        if (stored.group == wanted)
            list.addItem(stored.name, QString::number(stored.id));
    }
    // A combo box selects the first entry added to it when it was empty. Without this reset, a
    // list whose setting is empty would appear to have a template chosen, and Confirm would store
    // it.
    list.setCurrentIndex(-1);
}

// Sets the texts in the language in use when the window is first shown. It is not run again after
// Confirm switches the language, as the window closes then.
void TConfigFor::ApplyLanguage()
{
    const LanguageStrings& lang = m_context.language;
    auto t = [&lang](const char* name) { return lang.text(QLatin1String(name)); };
    setWindowTitle(t("Lang_Config_Caption"));
    m_ui->RzButtonConfirm->setText(t("Lang_Public_Confirm"));
    m_ui->RzButtonCancel->setText(t("Lang_Public_Cancel"));
    QTabWidget* pages = m_ui->RzPageControl1;
    pages->setTabText(pages->indexOf(m_ui->TabSheetGeneral), t("Lang_Config_Basic"));
    pages->setTabText(pages->indexOf(m_ui->TabSheetCal), t("Lang_Config_Calendar"));
    pages->setTabText(pages->indexOf(m_ui->TabSheetTask), t("Lang_Config_Task"));
    pages->setTabText(pages->indexOf(m_ui->TabSheetPlan), t("Lang_Config_Plan"));
    pages->setTabText(pages->indexOf(m_ui->TabSheetRemind), t("Lang_Config_Remind"));
    pages->setTabText(pages->indexOf(m_ui->TabSheetOther), t("Lang_Config_Other"));
    m_ui->LabelDefaultView->setText(t("Lang_Config_DefaultView"));
    m_ui->LabelLanguage->setText(t("Lang_Locale_Language"));
    m_ui->RzCheckBoxMinApp->setText(t("Lang_Config_MinApp"));
    m_ui->RzCheckBoxPasswordNeed->setText(t("Lang_Config_PasswordNeed"));
    m_ui->RzCheckBoxBackup->setText(t("Lang_Config_Backup"));
    m_ui->RzCheckBoxBackupExit->setText(t("Lang_Backup_OnExit"));
    m_ui->LabelBackupCopies->setText(t("Lang_Backup_Copies"));
    m_ui->LabelBackupCopies->setBuddy(m_ui->SpinBackupKeep);
    m_ui->RzGroupBoxCalWorktime->setTitle(t("Lang_Config_WorkDay"));
    // Sunday comes first. The same order is repeated in FormShow and RzButtonConfirmClick, where
    // the position selects the key in CalWorkDays, so a change of order has to be made in all of
    // them.
    const std::array<QCheckBox*, 7> days{m_ui->CalCheckBoxSun, m_ui->CalCheckBoxMon, m_ui->CalCheckBoxTus,
                                         m_ui->CalCheckBoxWen, m_ui->CalCheckBoxThu, m_ui->CalCheckBoxFri,
                                         m_ui->CalCheckBoxSat};
    const std::array<const char*, 7> dayKeys{"Lang_Public_Sun_L", "Lang_Public_Mon_L", "Lang_Public_Tue_L",
                                             "Lang_Public_Wed_L", "Lang_Public_Thu_L", "Lang_Public_Fri_L",
                                             "Lang_Public_Sat_L"};
    for (size_t i = 0; i < days.size(); ++i)
        days[i]->setText(t(dayKeys[i]));
    m_ui->LabelCalStarttime->setText(t("Lang_Config_StartTime"));
    m_ui->LabelCalEndtime->setText(t("Lang_Config_EndTime"));
    m_ui->lbReminderDisplay->setText(t("Lang_Config_ReminderDisplay"));
    m_ui->CalReminderAgent->setText(t("Lang_Config_ReminderAgent"));
    m_ui->RzGroupBoxCalModual->setTitle(t("Lang_Config_ModualConfig"));
    m_ui->RzGroupBoxTaskModual->setTitle(t("Lang_Config_ModualConfig"));
    for (QLabel* label : {m_ui->LabelCalContent, m_ui->LabelTaskContent})
        label->setText(t("Lang_Config_Content"));
    for (QLabel* label : {m_ui->LabelCalAnalysis, m_ui->LabelTaskAnalysis})
        label->setText(t("Lang_Config_Analysis"));
    for (QLabel* label : {m_ui->LabelCalZJ, m_ui->LabelTaskZJ, m_ui->LabelPlanZJ})
        label->setText(t("Lang_Config_ZJ"));
    m_ui->LabelPlanType->setText(t("Lang_Config_PlanType"));
    // This title stands until a plan kind is selected; PlanModualTreeChange then replaces it with
    // the caption of that kind.
    m_ui->GroupBoxPlanModualSet->setTitle(t("Lang_Config_PlanModualSet"));
    m_ui->LabelPlanMainPlan->setText(t("Lang_Config_MainPlan"));
    m_ui->LabelPlanCapbility->setText(t("Lang_Config_PlanCapbility"));

    // Every list is named by its label.
    const std::pair<QLabel*, QWidget*> buddies[] = {{m_ui->LabelDefaultView, m_ui->DefaultModual},
                                                    {m_ui->LabelLanguage, m_ui->LanguageList},
                                                    {m_ui->LabelCalStarttime, m_ui->CalStartTime},
                                                    {m_ui->LabelCalEndtime, m_ui->CalEndTime},
                                                    {m_ui->lbReminderDisplay, m_ui->CalReminderDisplay},
                                                    {m_ui->LabelCalContent, m_ui->CalModuleContent},
                                                    {m_ui->LabelCalAnalysis, m_ui->CalModuleAnalysis},
                                                    {m_ui->LabelCalZJ, m_ui->CalModuleZJ},
                                                    {m_ui->LabelTaskContent, m_ui->TaskModuleContent},
                                                    {m_ui->LabelTaskAnalysis, m_ui->TaskModuleAnalysis},
                                                    {m_ui->LabelTaskZJ, m_ui->TaskModuleZJ},
                                                    {m_ui->LabelPlanType, m_ui->PlanModualTree},
                                                    {m_ui->LabelPlanMainPlan, m_ui->PlanModuleContent},
                                                    {m_ui->LabelPlanCapbility, m_ui->PlanModuleContent2},
                                                    {m_ui->LabelPlanZJ, m_ui->PlanModuleZJ}};
    // This has to follow the setText calls above, because the accessible name is copied from the
    // label's text at this moment and does not follow later changes.
    for (const auto& [label, control] : buddies) {
        label->setBuddy(control);
        control->setAccessibleName(label->text());
    }
}

// Fills the window page by page. Within a page the order matters: a template list must hold its
// entries before showTemplate can select one, and the raw id from the file is kept in a member
// first, because Confirm falls back on it when the list shows nothing.
void TConfigFor::FormShow()
{
    ApplyLanguage();
    const LanguageStrings& lang = m_context.language;
    const QString code = lang.code();
    const IniFile ini(m_context.settings.filePath());
    using namespace UserKeys;

    // General page.
    m_ui->DefaultModual->clear();
    m_ui->DefaultModual->addItem(lang.text(QStringLiteral("Lang_Cal_NavPageCalCaption")), QStringLiteral("NavPageCal"));
    m_ui->DefaultModual->addItem(lang.text(QStringLiteral("Lang_Task_NavPageTaskCaption")),
                                 QStringLiteral("NavPageTask"));
    m_ui->DefaultModual->addItem(lang.text(QStringLiteral("Lang_Plan_NavPagePlanCaption")),
                                 QStringLiteral("NavPagePlan"));
    // The list carries page names such as "NavPageTask" as data, not template ids, but the
    // selection works the same way: a stored name that is not among the three leaves the list
    // without a selection.
    setTemplateValue(*m_ui->DefaultModual, m_context.settings.snapshot().mainDefaultModual);
    // Each language is offered by the name its own file gives it, so that a user finds their own.
    m_ui->LanguageList->clear();
    QStringList codes = m_context.program.languageCodes();
    // The language in use may be absent from the program's list. Adding it lets findData below
    // select it, so the list shows the true state instead of an empty field.
    if (!codes.contains(code))
        codes.append(code);
    for (const QString& each : codes)
        m_ui->LanguageList->addItem(ProgramLanguage::ownName(m_context.program, each), each);
    m_ui->LanguageList->setCurrentIndex(m_ui->LanguageList->findData(code));
    m_ui->RzCheckBoxMinApp->setChecked(ini.readBool(key(Main), key(MainCloseMinApp), false));
    m_ui->RzCheckBoxPasswordNeed->setChecked(ini.readBool(key(Main), key(MainReMaxPasswordNeed), false));
    m_ui->RzCheckBoxBackupExit->setChecked(ini.readBool(key(Main), key(MainBackupOnExit), false));
    m_ui->SpinBackupKeep->setValue(ini.readInteger(key(Main), key(MainBackupKeep), MainBackupKeepDefault));

    // Calendar page.
    const std::array<QComboBox*, 3> calLists{m_ui->CalModuleContent, m_ui->CalModuleAnalysis, m_ui->CalModuleZJ};
    // The third list of a page takes templates of kind 2 and the first two take kind 1. The task
    // page and the plan lists are divided in the same way.
    for (size_t i = 0; i < calLists.size(); ++i)
        FillTemplateList(*calLists[i], code, i == 2 ? 2 : 1);
    const std::array<QCheckBox*, 7> days{m_ui->CalCheckBoxSun, m_ui->CalCheckBoxMon, m_ui->CalCheckBoxTus,
                                         m_ui->CalCheckBoxWen, m_ui->CalCheckBoxThu, m_ui->CalCheckBoxFri,
                                         m_ui->CalCheckBoxSat};
    for (size_t i = 0; i < days.size(); ++i)
        days[i]->setChecked(ini.readBool(key(Cal), key(CalWorkDays[i]), CalWorkDayDefaults[i]));
    for (QComboBox* times : {m_ui->CalStartTime, m_ui->CalEndTime}) {
        times->clear();
        times->addItems(halfHours());
    }
    setTimeValue(*m_ui->CalStartTime, ini.readString(key(Cal), key(CalStartTime), key(CalStartTimeDefault)));
    setTimeValue(*m_ui->CalEndTime, ini.readString(key(Cal), key(CalEndTime), key(CalEndTimeDefault)));
    // Entries in the order of their stored values: window, notification, both.
    m_ui->CalReminderDisplay->clear();
    for (const char* entry :
         {"Lang_Config_ReminderWindow", "Lang_Config_ReminderNotification", "Lang_Config_ReminderBoth"})
        m_ui->CalReminderDisplay->addItem(m_context.language.text(QLatin1String(entry)));
    const int display = ini.readInteger(key(Cal), key(CalReminderDisplay), 1);
    // The index is the stored value itself, and Confirm writes it back as such, so entries cannot
    // be reordered without changing the meaning of existing files. A value outside 0 to 2, such as
    // 5, is shown as entry 1, which is also the default.
    m_ui->CalReminderDisplay->setCurrentIndex(display >= 0 && display <= 2 ? display : 1);
    m_reminderAgentLoaded = ini.readBool(key(Cal), key(CalReminderAgent), false);
    m_ui->CalReminderAgent->setChecked(m_reminderAgentLoaded);
    // UsePlaces is indexed by page: 0 to 2 for these calendar lists, 3 to 5 for the task lists and
    // 6 to 8 for the plan lists.
    for (size_t i = 0; i < calLists.size(); ++i) {
        m_calModules[i] = ini.readString(key(Cal), key(CalModules[i]), QString());
        showTemplate(*calLists[i], m_calModules[i], UsePlaces[i]);
    }

    // Task page.
    const std::array<QComboBox*, 3> taskLists{m_ui->TaskModuleContent, m_ui->TaskModuleAnalysis, m_ui->TaskModuleZJ};
    for (size_t i = 0; i < taskLists.size(); ++i)
        FillTemplateList(*taskLists[i], code, i == 2 ? 2 : 1);
    // The colour has to be in m_taskColors before showColor runs, as that method reads it from
    // there by index.
    for (size_t i = 0; i < m_taskColors.size(); ++i) {
        m_taskColors[i] = colorFromText(ini.readString(key(Task), key(TaskColors[i]), key(TaskColorDefaults[i])),
                                        colorFromText(key(TaskColorDefaults[i]), 0));
        showColor(int(i));
    }
    for (size_t i = 0; i < taskLists.size(); ++i) {
        m_taskModules[i] = ini.readString(key(Task), key(TaskModules[i]), QString());
        showTemplate(*taskLists[i], m_taskModules[i], UsePlaces[3 + i]);
    }

    // Plan page.
    m_ui->PlanModualTree->clear();
    const QStringList captions = lang.planKindCaptions();
    // Node i of the tree and m_plans[i] describe the same plan kind, and Confirm pairs them by
    // position again, so the nodes must stay in this order. The settings keys are built from the
    // prefix of the kind and a suffix for each value.
    for (size_t i = 0; i < m_plans.size(); ++i) {
        MPlanConfig& record = m_plans[i];
        record.prefix = key(PlanKindPrefixes[i]);
        for (size_t m = 0; m < record.modules.size(); ++m)
            record.modules[m] = ini.readString(key(Plan), record.prefix + key(PlanModuleSuffixes[m]), QString());
        // value() gives an empty caption instead of reading past the end if there are fewer
        // captions than plan kinds.
        const QString caption = captions.value(qsizetype(i));
        auto* node = new QTreeWidgetItem(m_ui->PlanModualTree, {caption});
        // The prefix travels with the node as the Key of its MValue. PlanModualTreeChange and
        // PlanModuleChange hand it to planRecord to get from the selected node to its record.
        node->setData(0, Qt::UserRole, QVariant::fromValue(MValue{0, record.prefix, caption}));
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The default of 2 means that a kind the file says nothing about counts as in use.
        const bool inUse = ini.readInteger(key(Plan), record.prefix + key(PlanWorkSuffix), 2) == 2;
        node->setCheckState(0, inUse ? Qt::Checked : Qt::Unchecked);
    }
    // The three template lists belong to the selected kind, so they stay disabled until
    // PlanModualTreeChange has one to show.
    m_ui->GroupBoxPlanModualSet->setEnabled(false);
}

// Points the three shared lists at another plan kind. They are refilled on each change because
// showTemplate may have added an entry just for the previous kind, which would otherwise stay on
// offer. No pick is lost by this, as it is already in the record.
void TConfigFor::PlanModualTreeChange(QTreeWidgetItem* current)
{
    const QString code = m_context.language.code();
    FillTemplateList(*m_ui->PlanModuleContent, code, 1);
    FillTemplateList(*m_ui->PlanModuleContent2, code, 1);
    FillTemplateList(*m_ui->PlanModuleZJ, code, 2);
    // With no current node the lists are left filled but without a selection, and the group box
    // keeps its state and title.
    if (!current || !current->data(0, Qt::UserRole).canConvert<MValue>())
        return;
    const MValue data = current->data(0, Qt::UserRole).value<MValue>();
    m_ui->GroupBoxPlanModualSet->setEnabled(true);
    m_ui->GroupBoxPlanModualSet->setTitle(data.Caption);
    if (const MPlanConfig* record = planRecord(data.Key)) {
        showTemplate(*m_ui->PlanModuleContent, record->modules[0], UsePlaces[6]);
        showTemplate(*m_ui->PlanModuleContent2, record->modules[1], UsePlaces[7]);
        showTemplate(*m_ui->PlanModuleZJ, record->modules[2], UsePlaces[8]);
    }
}

void TConfigFor::PlanModuleChange(size_t which)
{
    const QTreeWidgetItem* current = m_ui->PlanModualTree->currentItem();
    if (!current)
        return;
    MPlanConfig* record = planRecord(current->data(0, Qt::UserRole).value<MValue>().Key);
    if (!record)
        return;
    const std::array<const QComboBox*, 3> lists{m_ui->PlanModuleContent, m_ui->PlanModuleContent2, m_ui->PlanModuleZJ};
    // The id held so far is passed along so that picking the counterpart already shown keeps the
    // stored id, while another pick replaces it. The other two ids are not touched, because their
    // lists may show no selection for an id that is still to be kept.
    record->modules[which] = templateChoice(*lists[which], record->modules[which]);
}

// The list shows the template new records take for the place, by its name, also when it was shipped for
// another language and has no counterpart in this one.
void TConfigFor::showTemplate(QComboBox& list, const QString& stored, const UsePlace& place)
{
    bool isNumber = false;
    // Text that is no number, zero and negative numbers all mean no template. The two properties
    // may then still describe an earlier id, but that id was a positive number and so cannot equal
    // this text; a later pick is therefore taken as it is.
    if (stored.trimmed().toLongLong(&isNumber) <= 0 || !isNumber) {
        list.setCurrentIndex(-1);
        return;
    }
    const QString shown = TemplateForPlace(m_context.dm, stored.trimmed(), place, m_context.language.code());
    // The untrimmed text is remembered, although the lookup uses the trimmed one, because
    // templateChoice compares it with the value exactly as it was read.
    list.setProperty("shownFor", stored);
    list.setProperty("shownId", shown);
    DataSet row;
    // The query runs only when the list lacks the id, and asks for the kind as well, so a template
    // of another kind is not added. If it fails or finds no row, nothing gets selected below and
    // templateChoice falls back on the stored id.
    if (list.findData(shown) < 0 &&
        m_context.dm.OpenQueryInto(row,
                                   QStringLiteral("SELECT ModuleName FROM TModule WHERE ModuleID = ? AND TypeID = ?"),
                                   {shown, place.kind}) &&
        row.recordCount() > 0)
        list.addItem(row.value(0, 0).toString(), shown);
    setTemplateValue(list, shown);
}

// Returns a pointer into m_plans, so changes made through it are what Confirm writes. Null when no
// record has the prefix; both callers check for that.
TConfigFor::MPlanConfig* TConfigFor::planRecord(const QString& prefix)
{
    for (MPlanConfig& record : m_plans) {
        if (record.prefix == prefix)
            return &record;
    }
    return nullptr;
}

void TConfigFor::updateReminderAutostart()
{
    // The agent starts at login while any listed folder allows it.
    QStringList folders = m_context.program.listDataFolders().folders;
    // The folder in use is added in case the program's list lacks it. A duplicate does no harm,
    // since one allowed folder is enough. For the same reason, clearing the box here does not
    // remove the start at login while another folder still allows the agent.
    folders.append(m_context.settings.dataFolder());
    const bool wanted = std::any_of(folders.cbegin(), folders.cend(), &ReminderAgent::isAllowed);
    QString error;
    // The remembered state moves on only when the change succeeded. A failure is reported and does
    // not stop the rest of Confirm.
    if (ReminderAutostart::apply(wanted, QCoreApplication::applicationFilePath(), &error))
        m_reminderAgentLoaded = m_ui->CalReminderAgent->isChecked();
    else
        m_context.prompter.warning(
            QStringLiteral("The reminder agent's start at login was not changed: %1").arg(error));
}

// The sync page goes first, because its refusal has to end the call before any of the settings
// below are written. The language comes last, so that the messages of the earlier steps still
// appear in the language the window was shown in.
void TConfigFor::RzButtonConfirmClick()
{
    // The sync page may keep the window open: an unencrypted address the user did not accept.
    if (!m_syncPage->save())
        return;
    using namespace UserKeys;
    const QString path = m_context.settings.filePath();
    bool written = true;
    {
        IniFile ini(path);
        // The &= operator evaluates its right side even when written is already false. One failed
        // write therefore does not keep the later ones from being tried, and a single warning
        // covers them all.
        written &= ini.writeString(key(Main), key(MainDefaultModual), templateValue(*m_ui->DefaultModual));
        written &= ini.writeBool(key(Main), key(MainCloseMinApp), m_ui->RzCheckBoxMinApp->isChecked());
        written &= ini.writeBool(key(Main), key(MainReMaxPasswordNeed), m_ui->RzCheckBoxPasswordNeed->isChecked());
        written &= ini.writeBool(key(Main), key(MainBackupOnExit), m_ui->RzCheckBoxBackupExit->isChecked());
        written &= ini.writeInteger(key(Main), key(MainBackupKeep), m_ui->SpinBackupKeep->value());
    }
    {
        IniFile ini(path);
        const std::array<QCheckBox*, 7> days{m_ui->CalCheckBoxSun, m_ui->CalCheckBoxMon, m_ui->CalCheckBoxTus,
                                             m_ui->CalCheckBoxWen, m_ui->CalCheckBoxThu, m_ui->CalCheckBoxFri,
                                             m_ui->CalCheckBoxSat};
        for (size_t i = 0; i < days.size(); ++i)
            written &= ini.writeBool(key(Cal), key(CalWorkDays[i]), days[i]->isChecked());
        written &= ini.writeString(key(Cal), key(CalStartTime), m_ui->CalStartTime->currentText());
        written &= ini.writeString(key(Cal), key(CalEndTime), m_ui->CalEndTime->currentText());
        written &= ini.writeInteger(key(Cal), key(CalReminderDisplay), m_ui->CalReminderDisplay->currentIndex());
        written &= ini.writeBool(key(Cal), key(CalReminderAgent), m_ui->CalReminderAgent->isChecked());
        const std::array<QComboBox*, 3> lists{m_ui->CalModuleContent, m_ui->CalModuleAnalysis, m_ui->CalModuleZJ};
        // The ids read by FormShow are passed as the fallback. A list that shows no selection, for
        // instance because its template could not be found, writes its old id back instead of
        // erasing it.
        for (size_t i = 0; i < lists.size(); ++i)
            written &= ini.writeString(key(Cal), key(CalModules[i]), templateChoice(*lists[i], m_calModules[i]));
    }
    {
        IniFile ini(path);
        for (size_t i = 0; i < m_taskColors.size(); ++i)
            written &= ini.writeString(key(Task), key(TaskColors[i]), colorToText(m_taskColors[i]));
        const std::array<QComboBox*, 3> lists{m_ui->TaskModuleContent, m_ui->TaskModuleAnalysis, m_ui->TaskModuleZJ};
        for (size_t i = 0; i < lists.size(); ++i)
            written &= ini.writeString(key(Task), key(TaskModules[i]), templateChoice(*lists[i], m_taskModules[i]));
    }
    {
        IniFile ini(path);
        // The template ids come from the records and not from the lists, which show only the
        // selected kind. The check marks are read from the tree itself, where node i belongs to
        // m_plans[i]; a missing node counts as not in use.
        for (size_t i = 0; i < m_plans.size(); ++i) {
            const MPlanConfig& record = m_plans[i];
            for (size_t m = 0; m < record.modules.size(); ++m)
                written &= ini.writeString(key(Plan), record.prefix + key(PlanModuleSuffixes[m]), record.modules[m]);
            const QTreeWidgetItem* node = m_ui->PlanModualTree->topLevelItem(int(i));
            const bool inUse = node && node->checkState(0) == Qt::Checked;
            written &= ini.writeString(key(Plan), record.prefix + key(PlanWorkSuffix),
                                       key(inUse ? PlanKindInUse : PlanKindNotInUse));
        }
    }
    // A file that cannot be saved must not pass for confirmed settings.
    if (!written)
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Hint_SaveErr")));
    // The start at login is touched only if the file took the settings and the box differs from
    // its loaded state, so confirming other changes leaves it alone.
    if (written && m_ui->CalReminderAgent->isChecked() != m_reminderAgentLoaded)
        updateReminderAutostart();
    // Loads the settings object again so that it follows the file. This happens after a failed
    // write too, as some of the values may have been stored.
    m_context.settings.LoadUserSettings();
    const QString code = m_ui->LanguageList->currentData().toString();
    // The code is empty when the list has no selection; the language then stays as it is.
    if (!code.isEmpty() && code != m_context.language.code()) {
        QString error;
        // A settings file that cannot take the language still lets this run use it.
        if (!m_context.program.setLanguageCode(code, &error))
            m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Locale_NotSaved")) + u'\n' + error);
        ProgramLanguage::apply(m_context.language, m_context.program, code);
    }
    accept();
}

// Paints the button in its colour and labels it with the text form that Confirm writes to the
// file. It has to be called after each change to m_taskColors, as nothing else updates the
// buttons.
void TConfigFor::showColor(int index)
{
    QPushButton* buttons[] = {m_ui->TaskColorGuoQi, m_ui->TaskColorComplete, m_ui->TaskColorHighest,
                              m_ui->TaskColorHigh,  m_ui->TaskColorNormal,   m_ui->TaskColorLow,
                              m_ui->TaskColorLowest};
    const QColor color = toQColor(m_taskColors[size_t(index)]);
    buttons[index]->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }").arg(color.name()));
    buttons[index]->setText(colorToText(m_taskColors[size_t(index)]));
}

void TConfigFor::chooseColor(int index)
{
    const QColor chosen = QColorDialog::getColor(toQColor(m_taskColors[size_t(index)]), this);
    // Cancelling the colour dialog gives an invalid colour, and the old one stays.
    if (!chosen.isValid())
        return;
    // Red takes the lowest byte, green the next and blue the third. Red 255, green 128 and blue 0
    // give 255 + 128 * 256 = 33023. QColor's own rgb() has red and blue the other way round, so it
    // cannot be stored in its place.
    m_taskColors[size_t(index)] =
        ColorValue(chosen.red()) | (ColorValue(chosen.green()) << 8) | (ColorValue(chosen.blue()) << 16);
    showColor(index);
}
