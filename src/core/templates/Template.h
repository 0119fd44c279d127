#pragma once

#include <QByteArray>
#include <QString>

/// A template: a starting body for one of the three bodies of a calendar item, task or plan (a TModule row).
struct Template
{
    /// The row's key; 0 for a template not stored yet.
    qint64 id = 0;
    /// The group it belongs to (TypeID) and the language it is written in (TLanguage).
    QString group;
    QString language;
    QString name;
    /// The body as BodyFormat stores it.
    QByteArray content;
    /// Where it may be used (UsePlace): the body places of TemplatePlaces, as stored.
    QString usePlace;
};
