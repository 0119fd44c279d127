#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Prompter;
class RichBodyEdit;

/// Replaces the editor's document with a stored body (BodyFormat); empty bytes give an empty document. False,
/// with the reason in error, when the bytes are not a body: the editor is then left empty and remembers that
/// its body could not be read, so that BodyBytes keeps the stored bytes until the user writes in it.
bool LoadBody(RichBodyEdit& editor, const QByteArray& bytes, QString* error = nullptr);

/// The stored form of the editor's body: the bytes it was loaded from while the user has not changed it (a
/// body that could not be read is kept as it was, whatever it holds), else its whole document. nullopt when
/// the document could not be written.
std::optional<QByteArray> BodyBytes(const RichBodyEdit& editor);

/// One body of an editor window: the editor, its field and the caption the user knows it by ("Analysis").
struct BodyField
{
    RichBodyEdit* editor;
    QString field;
    QString caption;
};

/// Loads each body from its bytes (bytes[i] into bodies[i]) and tells the user, in one warning, which could
/// not be read. Returns the captions of those.
QStringList LoadBodies(const QList<BodyField>& bodies, const QList<QByteArray>& bytes, Prompter& prompter);

/// Tells the user which of the bodies just loaded (by any loader) could not be read; the field names are
/// not used. Nothing is said when every body was read. Returns the captions of the unreadable ones.
QStringList ReportUnreadableBodies(const QList<BodyField>& bodies, Prompter& prompter);
