#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// Reading iCalendar text before libical sees it: the structure of the file (content lines, BEGIN/END
/// nesting) is checked here, with line numbers, and every amount is bounded, so that a hostile file is
/// refused with a reason naming its line instead of costing unbounded time or memory.
namespace ICalText {
/// Largest file read at all.
inline constexpr qsizetype maxFileBytes = 128 * 1024 * 1024;
/// Longest content line after unfolding (bodies with pictures are long).
inline constexpr qsizetype maxLineBytes = 16 * 1024 * 1024;
/// Components of all kinds in one file (alarms and time-zone rules count too).
inline constexpr int maxComponents = 250000;
/// Properties of one component, its own components' included.
inline constexpr int maxPropertiesPerComponent = 20000;
/// BEGIN nesting.
inline constexpr int maxDepth = 8;

/// One component at the top of the file or directly inside its VCALENDAR: its name and its text.
struct Unit
{
    QByteArray name;
    /// The component's text from its BEGIN line to its END line, as it stands in the file.
    QByteArray text;
    /// Line of its BEGIN in the file, from 1.
    int line = 0;
};

/// Splits a file into its components. False, with a reason naming the line, for anything that is not
/// iCalendar text: not UTF-8, lines that are no content lines, BEGIN and END that do not pair, a file cut
/// short, amounts over the bounds above.
bool scan(const QByteArray& data, QList<Unit>& units, QString* error);

/// The line (from 1) of the first content line inside the unit whose name is `property` (case-insensitive),
/// counted in the file; the unit's own line when none is found.
int lineOf(const Unit& unit, const QByteArray& property);

/// The plain text of a stored body (UTF-8 HTML): what a reader sees, paragraphs as lines.
QString plainText(const QByteArray& html);
/// A stored body (an HTML document) that shows the plain text.
QByteArray htmlFromPlain(const QString& text);
/// The bytes can be kept as a body: a whole UTF-8 HTML document whose tables nest no deeper than bodies
/// may.
bool isBody(const QByteArray& html);
} // namespace ICalText
