#include "options/Language.h"

#include "storage/IniFile.h"
#include "storage/ProgramSettings.h"

#include <array>

namespace {
// Sections in loading order, each key with its built-in text.
constexpr std::array kKeys{
    LanguageKey{"MENU", "Lang_Mnu_File", "File"},
    LanguageKey{"MENU", "Lang_Mnu_Passowrd", "Passowrd"},
    LanguageKey{"MENU", "Lang_Mnu_Exit", "Exit"},
    LanguageKey{"MENU", "Lang_Mnu_Tools", "Tools"},
    LanguageKey{"MENU", "Lang_Mnu_Modual", "Modual"},
    LanguageKey{"MENU", "Lang_Mnu_Option", "Option"},
    LanguageKey{"MENU", "Lang_Mnu_Help", "Help"},
    LanguageKey{"MENU", "Lang_Mnu_Help1", "Help"},
    LanguageKey{"MENU", "Lang_Mnu_HomePage", "Daycairn HomePage"},
    LanguageKey{"MENU", "Lang_Mnu_ContactUS", "Contact US"},
    LanguageKey{"MENU", "Lang_Mnu_About", "About..."},
    LanguageKey{"PUBLIC", "Lang_Public_SaveClose", "Save and Close"},
    LanguageKey{"PUBLIC", "Lang_Public_Save", "Save"},
    LanguageKey{"PUBLIC", "Lang_Public_Del", "Delete"},
    LanguageKey{"PUBLIC", "Lang_Public_Close", "Close"},
    LanguageKey{"PUBLIC", "Lang_Public_Help", "Help"},
    LanguageKey{"PUBLIC", "Lang_Public_Refresh", "Refresh"},
    LanguageKey{"PUBLIC", "Lang_Public_Confirm", "Confirm"},
    LanguageKey{"PUBLIC", "Lang_Public_Cancel", "Cancel"},
    LanguageKey{"PUBLIC", "Lang_Public_Mon_L", "Monday"},
    LanguageKey{"PUBLIC", "Lang_Public_Tue_L", "Tuesday"},
    LanguageKey{"PUBLIC", "Lang_Public_Wed_L", "Wednesday"},
    LanguageKey{"PUBLIC", "Lang_Public_Thu_L", "Thursday"},
    LanguageKey{"PUBLIC", "Lang_Public_Fri_L", "Friday"},
    LanguageKey{"PUBLIC", "Lang_Public_Sat_L", "Saturday"},
    LanguageKey{"PUBLIC", "Lang_Public_Sun_L", "Sunday"},
    LanguageKey{"HINTMSG", "Lang_Hint_SaveErr", "Error(Pls Close the Application and retry)"},
    LanguageKey{"HINTMSG", "Lang_Hint_NeedInput", "Please Input Information!"},
    LanguageKey{"HINTMSG", "Lang_Hint_DelOrNot", "Are you sure you want to delete this item?"},
    LanguageKey{"HINTMSG", "Lang_Hint_ListReadErr", "The list could not be read"},
    LanguageKey{"HINTMSG", "Lang_Hint_NotSaved", "Your changes could not be saved"},
    LanguageKey{"CAL", "Lang_Cal_NavPageCalCaption", "Calendar"},
    LanguageKey{"CAL", "Lang_Cal_Caption", "New Calendar"},
    LanguageKey{"CAL", "Lang_Cal_NewCal", "New Calendar"},
    LanguageKey{"CAL", "Lang_Cal_Basic", "Basic"},
    LanguageKey{"CAL", "Lang_Cal_Analysis", "Cal Analysis"},
    LanguageKey{"CAL", "Lang_Cal_DisplayPri", "Priority"},
    LanguageKey{"CAL", "Lang_Cal_Tool_Today", "Today"},
    LanguageKey{"TASK", "Lang_Task_NavPageTaskCaption", "Tasks"},
    LanguageKey{"TASK", "Lang_Task_Caption", "Tasks"},
    LanguageKey{"TASK", "Lang_Task_NewTask", "New Task"},
    LanguageKey{"TASK", "Lang_Task_Open", "Open Task"},
    LanguageKey{"TASK", "Lang_Task_Basic", "Basic"},
    LanguageKey{"TASK", "Lang_Task_Title", "Title"},
    LanguageKey{"TASK", "Lang_Task_StartDate", "Start Date"},
    LanguageKey{"TASK", "Lang_Task_EndDate", "End Date"},
    LanguageKey{"TASK", "Lang_Task_TaskType", "Task Type"},
    LanguageKey{"TASK", "Lang_Task_Priority", "Priority"},
    LanguageKey{"TASK", "Lang_Task_Status", "Status"},
    LanguageKey{"TASK", "Lang_Task_AimRelate", "Aim Relate"},
    LanguageKey{"TASK", "Lang_Task_Content", "Content"},
    LanguageKey{"TASK", "Lang_Task_Analysis", "Task Analysis"},
    LanguageKey{"TASK", "Lang_Task_ZJ", "Summarize"},
    LanguageKey{"TASK", "Lang_Task_Type_0", "Working"},
    LanguageKey{"TASK", "Lang_Task_Type_1", "Learning"},
    LanguageKey{"TASK", "Lang_Task_Type_2", "Family"},
    LanguageKey{"TASK", "Lang_Task_Type_3", "Personal"},
    LanguageKey{"TASK", "Lang_Task_Type_4", "Friends"},
    LanguageKey{"TASK", "Lang_Task_Type_5", "Other"},
    LanguageKey{"TASK", "Lang_Task_PRI_0", "Low"},
    LanguageKey{"TASK", "Lang_Task_PRI_1", "Normal"},
    LanguageKey{"TASK", "Lang_Task_PRI_2", "High"},
    LanguageKey{"TASK", "Lang_Task_State_0", "Not started"},
    LanguageKey{"TASK", "Lang_Task_State_1", "In progress"},
    LanguageKey{"TASK", "Lang_Task_State_2", "Completed"},
    LanguageKey{"TASK", "Lang_Task_State_3", "Awaiting"},
    LanguageKey{"TASK", "Lang_Task_State_4", "Postponed"},
    LanguageKey{"TASK", "Lang_Task_AimRelate_0", "Unknown"},
    LanguageKey{"TASK", "Lang_Task_AimRelate_1", "No"},
    LanguageKey{"TASK", "Lang_Task_AimRelate_2", "Yes"},
    LanguageKey{"PLAN", "Lang_Plan_Caption", "Plan"},
    LanguageKey{"PLAN", "Lang_Plan_NavPagePlanCaption", "Plan"},
    LanguageKey{"PLAN", "Lang_Plan_Basic", "Basic"},
    LanguageKey{"PLAN", "Lang_Plan_PlanDate", "Plan Date"},
    LanguageKey{"PLAN", "Lang_Plan_State", "State"},
    LanguageKey{"PLAN", "Lang_Plan_Title", "Title"},
    LanguageKey{"PLAN", "Lang_Plan_MainPlan", "Main Plan"},
    LanguageKey{"PLAN", "Lang_Plan_capability", "Capability"},
    LanguageKey{"PLAN", "Lang_Plan_PlanZJ", "Summarize"},
    LanguageKey{"PLAN", "Lang_Plan_State_0", "Not Being"},
    LanguageKey{"PLAN", "Lang_Plan_State_1", "Working"},
    LanguageKey{"PLAN", "Lang_Plan_State_2", "Complete"},
    LanguageKey{"PLAN", "Lang_Plan_State_3", "Cancel"},
    LanguageKey{"PLAN", "Lang_Plan_LifeModule", "Life Plan"},
    LanguageKey{"PLAN", "Lang_Plan_YearModule", "Year Plan"},
    LanguageKey{"PLAN", "Lang_Plan_QuaterModule", "Quater Plan"},
    LanguageKey{"PLAN", "Lang_Plan_MonthModual", "Month Plan"},
    LanguageKey{"PLAN", "Lang_Plan_WeekModual", "Week Plan"},
    LanguageKey{"PLAN", "Lang_Plan_DayModual", "Day Plan"},
    LanguageKey{"PLAN", "Lang_Plan_PlanList_3", "Title"},
    LanguageKey{"PLAN", "Lang_Plan_PlanList_4", "State"},
    LanguageKey{"PLAN", "Lang_Plan_PlanList_5", "Start Date"},
    LanguageKey{"PLAN", "Lang_Plan_PlanList_6", "End Date"},
    LanguageKey{"PLAN", "Lang_Plan_PlanList_7", "Test"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayDate", "Base on Date"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayDate_Today", "Today"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayDate_Week", "Week"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayDate_Month", "Month"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayDate_Year", "Year"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayDate_All", "All"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayState", "Base on State"},
    LanguageKey{"PLAN", "Lang_Plan_DisplayModual", "Modual"},
    LanguageKey{"PLAN", "Lang_Plan_PlanPanelKH", "Plan, First step of your life!"},
    LanguageKey{"PLAN", "Lang_Plan_Tool_New", "New Plan"},
    LanguageKey{"CONFIG", "Lang_Config_Caption", "Config"},
    LanguageKey{"CONFIG", "Lang_Config_Basic", "Basic"},
    LanguageKey{"CONFIG", "Lang_Config_DefaultView", "Default View After Login:"},
    LanguageKey{"CONFIG", "Lang_Config_MinApp", "Close Button to minimize the application"},
    LanguageKey{"CONFIG", "Lang_Config_PasswordNeed", "Require login from minimum state"},
    LanguageKey{"CONFIG", "Lang_Config_Backup", "Backup Database after login"},
    LanguageKey{"CONFIG", "Lang_Config_Calendar", "Calendar"},
    LanguageKey{"CONFIG", "Lang_Config_WorkDay", "Work Day"},
    LanguageKey{"CONFIG", "Lang_Config_StartTime", "Start Time"},
    LanguageKey{"CONFIG", "Lang_Config_EndTime", "End Time"},
    LanguageKey{"CONFIG", "Lang_Config_ModualConfig", "Template Setting"},
    LanguageKey{"CONFIG", "Lang_Config_Content", "Content"},
    LanguageKey{"CONFIG", "Lang_Config_Analysis", "Analysis"},
    LanguageKey{"CONFIG", "Lang_Config_ZJ", "Summarize"},
    LanguageKey{"CONFIG", "Lang_Config_Task", "Task"},
    LanguageKey{"CONFIG", "Lang_Config_Plan", "Plan"},
    LanguageKey{"CONFIG", "Lang_Config_Remind", "Remind"},
    LanguageKey{"CONFIG", "Lang_Config_Other", "Other"},
    LanguageKey{"CONFIG", "Lang_Config_PlanType", "Play Type"},
    LanguageKey{"CONFIG", "Lang_Config_PlanModualSet", "Template Setting"},
    LanguageKey{"CONFIG", "Lang_Config_MainPlan", "Main Plan"},
    LanguageKey{"CONFIG", "Lang_Config_PlanCapbility", "Capbility"},
    LanguageKey{"CONFIG", "Lang_Config_Tool_Config", "Config"},
    LanguageKey{"ABOUT", "Lang_About_Caption", "About Daycairn"},
    LanguageKey{"ABOUT", "Lang_About_Homepage", "Home Page :"},
    LanguageKey{"ABOUT", "Lang_About_Email", "E - MAIL :"},
    LanguageKey{"LOGIN", "Lang_Login_Caption", "Daycairn"},
    LanguageKey{"LOGIN", "Lang_Login_Msg0", "Login Daycairn"},
    LanguageKey{"LOGIN", "Lang_Login_Msg1", "Press ... button to select or create data folder"},
    LanguageKey{"LOGIN", "Lang_Login_UserInfo", "User Information"},
    LanguageKey{"LOGIN", "Lang_Login_DataFolder", "Data Folder:"},
    LanguageKey{"LOGIN", "Lang_Login_UserName", "User:"},
    LanguageKey{"LOGIN", "Lang_Login_Pwd", "Password:"},
    LanguageKey{"LOGIN", "Lang_Login_Login", "Login"},
    LanguageKey{"LOGIN", "Lang_Login_Cancel", "Cancel"},
    LanguageKey{"LOGIN", "Lang_Login_NewUser", "New User ..."},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Msg0", "New User Account"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Msg1", "Create New Account"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Name", "New Account Name"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Pwd", "New Password"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Pwd2", "Password Verify"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Confirm", "Finish"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Close", "Cancel"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Hint1", "Please Enter New Account Name"},
    LanguageKey{"LOGIN", "Lang_Login_CreateUser_Hint2", "Password Verify Failed!"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_Caption", "Password Reset"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_Msg0", "User Account Password Reset"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_OldPwd", "Old Password"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_NewPwd1", "New Password"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_NewPwd2", "Verify Password"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_ErrorMsg1", "Old Password Error!"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_ErrorMsg2", "New Password and verify not equal"},
    LanguageKey{"LOGIN", "Lang_Login_PWDForm_ErrorMsg3",
                "The new password could not be saved; the old password still applies."},
    LanguageKey{
        "LOGIN", "Lang_Login_SettingsUnreadable",
        "This settings file could not be read. It is left as it is, and settings changed now are not saved in it:"},
    LanguageKey{"LOGIN", "Lang_Login_FolderNotSaved",
                "The list of data folders could not be saved. This data folder can be used now, but it will not be "
                "offered at the next start:"},
    LanguageKey{"LOGIN", "Lang_Login_RehashFailed",
                "Your password was accepted, but it could not be stored in its safer form. This will be tried again at "
                "the next login."},
    LanguageKey{"LOGIN", "Lang_Login_DbCannotOpen", "The database of this data folder cannot be opened:"},
    LanguageKey{"LOGIN", "Lang_Login_DbDamaged", "The file is damaged or is not a database."},
    LanguageKey{"LOGIN", "Lang_Login_DbNewer",
                "It was made by a newer version of Daycairn. Open it with that version."},
    LanguageKey{"LOGIN", "Lang_Login_DbForeign", "It is not a Daycairn database: a table is missing."},
    LanguageKey{"LOGIN", "Lang_Login_PwdTooCostly",
                "The stored password of this account asks for far more memory or time than Daycairn uses, so it was "
                "not checked. The database may come from another program or may have been altered."},
    LanguageKey{"LOGIN", "Lang_Login_PwdDamaged",
                "The stored password of this account is damaged and cannot be checked."},
    LanguageKey{"SYNC", "Lang_Sync_Page", "Sync"},
    LanguageKey{"SYNC", "Lang_Sync_Server", "Server address"},
    LanguageKey{"SYNC", "Lang_Sync_User", "User name"},
    LanguageKey{"SYNC", "Lang_Sync_Password", "Password"},
    LanguageKey{"SYNC", "Lang_Sync_Events", "Calendar items"},
    LanguageKey{"SYNC", "Lang_Sync_Tasks", "Tasks"},
    LanguageKey{"SYNC", "Lang_Sync_None", "(do not sync)"},
    LanguageKey{"SYNC", "Lang_Sync_NewCalendar", "(new calendar)"},
    LanguageKey{"SYNC", "Lang_Sync_Interval", "Sync every (minutes, 0 = at login and by hand only)"},
    LanguageKey{"SYNC", "Lang_Sync_AfterSave", "Sync after saving"},
    LanguageKey{"SYNC", "Lang_Sync_Test", "Test connection"},
    LanguageKey{"SYNC", "Lang_Sync_Now", "Sync"},
    LanguageKey{"SYNC", "Lang_Sync_Testing", "Connecting..."},
    LanguageKey{"SYNC", "Lang_Sync_TestOk", "Connected as %1. Calendars on the server: %2"},
    LanguageKey{"SYNC", "Lang_Sync_Running", "Syncing..."},
    LanguageKey{"SYNC", "Lang_Sync_Progress", "Syncing: %1 of %2"},
    LanguageKey{"SYNC", "Lang_Sync_Done", "Synced at %1: %2 sent, %3 received, %4 deleted"},
    LanguageKey{"SYNC", "Lang_Sync_Conflicts", "Changed here and on the server: the server's version was kept, yours is kept as a copy: %1"},
    LanguageKey{"SYNC", "Lang_Sync_Offline", "Offline: the sync server cannot be reached"},
    LanguageKey{"SYNC", "Lang_Sync_ErrUnreachable", "The server %1 cannot be reached (%2)."},
    LanguageKey{"SYNC", "Lang_Sync_ErrWrongPassword", "The server refused the user name or password."},
    LanguageKey{"SYNC", "Lang_Sync_ErrForbidden", "The server does not let this user use that calendar (%1)."},
    LanguageKey{"SYNC", "Lang_Sync_ErrNotFound", "The server has no calendar at that address (%1)."},
    LanguageKey{"SYNC", "Lang_Sync_ErrNotCalDav", "No CalDAV calendars were found at this address (%1)."},
    LanguageKey{"SYNC", "Lang_Sync_ErrServer", "The server reported an error (%1)."},
    LanguageKey{"SYNC", "Lang_Sync_ErrBadAnswer", "The server sent an answer Daycairn cannot read; nothing of it was stored (%1)."},
    LanguageKey{"SYNC", "Lang_Sync_ErrLocal", "The data folder could not be written: %1"},
    LanguageKey{"SYNC", "Lang_Sync_ErrNoPassword", "No password for the sync server was given."},
    LanguageKey{"SYNC", "Lang_Sync_ErrNotConfigured", "Choose a sync server and its calendars in the options first."},
    LanguageKey{"SYNC", "Lang_Sync_ErrCancelled", "The sync was stopped."},
    LanguageKey{"SYNC", "Lang_Sync_ErrPlainHttp", "The address %1 is not encrypted (http): passwords and records would travel readable by others."},
    LanguageKey{"SYNC", "Lang_Sync_ErrUntrusted", "The server's certificate is not trusted by this system (%1)."},
    LanguageKey{"SYNC", "Lang_Sync_AskTrust", "The certificate of the sync server is not trusted by this system: %1 (SHA-256 fingerprint %2). Trust this certificate for this account?"},
    LanguageKey{"SYNC", "Lang_Sync_AskPlainHttp", "The address %1 is not encrypted: passwords and records travel readable by anyone on the network. Use it anyway?"},
    LanguageKey{"SYNC", "Lang_Sync_AskPassword", "Password of %1 on %2:"},
    LanguageKey{"SYNC", "Lang_Sync_NoSecretStore", "No secret store is running: the password will be asked at each sync and not saved."},
    LanguageKey{"SEARCH", "Lang_Search_Tool", "Search"},
    LanguageKey{"SEARCH", "Lang_Search_Field", "Search text"},
    LanguageKey{"SEARCH", "Lang_Search_Placeholder", "Search calendar, tasks and plans"},
    LanguageKey{"SEARCH", "Lang_Search_Results", "Search results"},
    LanguageKey{"SEARCH", "Lang_Search_Calendar", "Calendar items"},
    LanguageKey{"SEARCH", "Lang_Search_Tasks", "Tasks"},
    LanguageKey{"SEARCH", "Lang_Search_Plans", "Plans"},
    LanguageKey{"SEARCH", "Lang_Search_NoResults", "Nothing found."},
    LanguageKey{"SEARCH", "Lang_Search_Failed", "The search could not be run."},
    LanguageKey{"SEARCH", "Lang_Search_Indexing", "Preparing the search of your notes..."},
    LanguageKey{"SEARCH", "Lang_Search_IndexFailed", "The search index could not be built; searches may miss some records until the next login."},
    LanguageKey{"SEARCH", "Lang_Search_OpenFailed", "The record could not be opened."},
    LanguageKey{"MODUAL", "Lang_MODUAL_Caption", "Modual Management"},
    LanguageKey{"MODUAL", "Lang_MODUAL_New", "New"},
    LanguageKey{"MODUAL", "Lang_MODUAL_Save", "Save"},
    LanguageKey{"MODUAL", "Lang_MODUAL_Delete", "Delete"},
    LanguageKey{"MODUAL", "Lang_MODUAL_Assign", "Assign"},
    LanguageKey{"BACKUP", "Lang_Backup_Menu", "Backup Data..."},
    LanguageKey{"BACKUP", "Lang_Backup_MenuRestore", "Restore..."},
    LanguageKey{"BACKUP", "Lang_Backup_FileFilter", "Daycairn backups (*.dcbak)"},
    LanguageKey{"BACKUP", "Lang_Backup_Progress", "Making a backup..."},
    LanguageKey{"BACKUP", "Lang_Backup_RestoreProgress", "Restoring the backup..."},
    LanguageKey{"BACKUP", "Lang_Backup_Done", "The backup was saved:"},
    LanguageKey{"BACKUP", "Lang_Backup_Failed", "The backup could not be made:"},
    LanguageKey{"BACKUP", "Lang_Backup_ExitFailed", "The backup on exit could not be made:"},
    LanguageKey{"BACKUP", "Lang_Backup_AskRestore",
    LanguageKey{"BACKUP", "Lang_Backup_OtherAccount",
    LanguageKey{"BACKUP", "Lang_Backup_Restored", "The backup was restored. The former data was kept in:"},
    LanguageKey{"BACKUP", "Lang_Backup_RestoreFailed", "The backup was not restored and nothing was changed:"},
    LanguageKey{"BACKUP", "Lang_Backup_OnExit", "Backup data on exit, keeping the last"},
    LanguageKey{"BACKUP", "Lang_Backup_Copies", "copies"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrCancelled", "Cancelled"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrRead", "The file cannot be read"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrWrite", "The file cannot be written"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrForeign", "The file is not a Daycairn backup"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrDamaged", "The file is damaged"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrNewer", "The file was made by a newer version of Daycairn"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrNoAccount", "The backup holds no account"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrSettings", "The settings part of the backup cannot be read"},
    LanguageKey{"BACKUP", "Lang_Backup_ErrBusy", "The database stayed locked by another program"},
    LanguageKey{"PRINT", "Lang_Print_MnuCalendar", "Print Calendar..."},
    LanguageKey{"PRINT", "Lang_Print_MnuPreview", "Calendar Print Preview..."},
    LanguageKey{"PRINT", "Lang_Print_MnuPageSetup", "Page Setup..."},
    LanguageKey{"PRINT", "Lang_Print_Caption", "Print Calendar"},
    LanguageKey{"PRINT", "Lang_Print_Style", "Print style"},
    LanguageKey{"PRINT", "Lang_Print_Day", "Day"},
    LanguageKey{"PRINT", "Lang_Print_WorkWeek", "Work Week"},
    LanguageKey{"PRINT", "Lang_Print_Week", "Week"},
    LanguageKey{"PRINT", "Lang_Print_Month", "Month"},
    LanguageKey{"PRINT", "Lang_Print_TaskList", "Task List"},
    LanguageKey{"PRINT", "Lang_Print_From", "From"},
    LanguageKey{"PRINT", "Lang_Print_To", "To"},
    LanguageKey{"PRINT", "Lang_Print_RangeBounded", "At most %1 days are printed at once, from the first day on."},
    LanguageKey{"PRINT", "Lang_Print_AllDay", "All day"},
    LanguageKey{"PRINT", "Lang_Print_More", "+%1 more"},
    LanguageKey{"PRINT", "Lang_Print_NoTasks", "No tasks in these days."},
    LanguageKey{"PRINT", "Lang_Print_Failed",
                "The calendar could not be printed: the printer or the file could not be opened."},
};
} // namespace

std::span<const LanguageKey> LanguageStrings::keys()
{
    return kKeys;
}

LanguageStrings::LanguageStrings()
{
    m_texts.reserve(static_cast<qsizetype>(kKeys.size()));
    for (const LanguageKey& key : kKeys) {
        m_index.insert(QLatin1String(key.key), m_texts.size());
        m_texts.append(QString::fromUtf8(key.defaultText));
    }
}

void LanguageStrings::LoadLanguage(const ProgramSettings& program)
{
    m_code = program.languageCode();
    const IniFile file(program.languageFilePath(m_code));
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        const LanguageKey& key = kKeys[static_cast<size_t>(i)];
        m_texts[i] = file.readString(QLatin1String(key.section), QLatin1String(key.key), m_texts[i]);
    }
}

QString LanguageStrings::text(const QString& key) const
{
    const auto it = m_index.constFind(key);
    Q_ASSERT_X(it != m_index.constEnd(), "LanguageStrings::text", qPrintable(key));
    return it == m_index.constEnd() ? key : m_texts[*it];
}

QStringList LanguageStrings::captions(std::initializer_list<const char*> keys) const
{
    QStringList list;
    for (const char* key : keys)
        list.append(text(QLatin1String(key)));
    return list;
}

QStringList LanguageStrings::planKindCaptions() const
{
    return captions({"Lang_Plan_LifeModule", "Lang_Plan_YearModule", "Lang_Plan_QuaterModule", "Lang_Plan_MonthModual",
                     "Lang_Plan_WeekModual", "Lang_Plan_DayModual"});
}

QStringList LanguageStrings::planFilterCaptions() const
{
    return captions({"Lang_Plan_DisplayDate", "Lang_Plan_DisplayDate_Today", "Lang_Plan_DisplayDate_Week",
                     "Lang_Plan_DisplayDate_Month", "Lang_Plan_DisplayDate_Year", "Lang_Plan_DisplayDate_All",
                     "Lang_Plan_DisplayState", "Lang_Plan_State_0", "Lang_Plan_State_1", "Lang_Plan_State_2",
                     "Lang_Plan_State_3", "Lang_Plan_DisplayModual"}) +
           planKindCaptions();
}

QStringList LanguageStrings::taskFilterCaptions() const
{
    return captions({"Lang_Plan_DisplayDate", "Lang_Plan_DisplayDate_Today", "Lang_Plan_DisplayDate_Week",
                     "Lang_Plan_DisplayDate_Month", "Lang_Plan_DisplayDate_Year", "Lang_Plan_DisplayDate_All",
                     "Lang_Plan_DisplayState", "Lang_Task_State_0", "Lang_Task_State_1", "Lang_Task_State_2",
                     "Lang_Task_State_3", "Lang_Task_State_4", "Lang_Cal_DisplayPri", "Lang_Task_PRI_0",
                     "Lang_Task_PRI_1", "Lang_Task_PRI_2"});
}
