-- Layout of a Daycairn database. Dates are text "yyyy-MM-dd HH:mm:ss", bodies are UTF-8 HTML.
CREATE TABLE UserInfo (
    UserName TEXT,
    PWD TEXT
);

CREATE TABLE TTask (
    TaskID INTEGER PRIMARY KEY AUTOINCREMENT,
    TaskAutoID TEXT,
    TaskTitle TEXT,
    TaskDisplay TEXT,
    CalDisplay TEXT,
    TaskStartDate TEXT,
    TaskEndDate TEXT,
    TaskPRI TEXT,
    TaskStatus TEXT,
    TaskType TEXT,
    AimRelate TEXT,
    Remind TEXT,
    RemindDesk TEXT,
    RemindPar TEXT,
    RemindTime TEXT,
    OperateTime TEXT,
    TaskContent BLOB,
    TaskAnalysis BLOB,
    ZJ1 BLOB,
    TaskLocation TEXT,
    EventType INTEGER,
    LabelColor INTEGER,
    TaskOption INTEGER,
    ParentTaskID TEXT,
    RepeatIndex INTEGER,
    RepeatStr BLOB,
    TimeUsedState INTEGER
);
CREATE INDEX TTaskAutoID ON TTask (TaskAutoID);
CREATE INDEX TTaskParent ON TTask (ParentTaskID);
CREATE INDEX TTaskTaskList ON TTask (TaskDisplay, TaskStartDate);
CREATE INDEX TTaskCalendar ON TTask (CalDisplay, TaskStartDate);

CREATE TABLE TPlan (
    PlanID INTEGER PRIMARY KEY AUTOINCREMENT,
    PlanAutoID TEXT,
    ModuleID INTEGER,
    PlanTime TEXT,
    PlanStatus TEXT,
    PlanStartDate TEXT,
    PlanEndDate TEXT,
    PlanTitle TEXT,
    CreateTime TEXT,
    OperateTime TEXT,
    PlanContent BLOB,
    PlanContent2 BLOB,
    ZJ1 BLOB
);
CREATE INDEX TPlanAutoID ON TPlan (PlanAutoID);
CREATE INDEX TPlanKind ON TPlan (ModuleID, PlanStartDate);

CREATE TABLE TModule (
    ModuleID INTEGER PRIMARY KEY AUTOINCREMENT,
    TypeID TEXT,
    TLanguage TEXT,
    ModuleName TEXT,
    ModuleContent BLOB,
    UsePlace TEXT
);
