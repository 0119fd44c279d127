/*
 * Gives menu captions distinct access keys by rewriting their "&" marks. The menu functions
 * collect the captions of one bar or menu, hand them to the list version of assign() and write the
 * results back, then go down into the submenus. The list version first settles the keys that
 * captions bring along, then strips the remaining captions and picks a key for each. Keys are
 * distinct within one bar or menu, while different menus may use the same ones.
 */
#include "widgets/mnemonics/Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

namespace {
// Plain ASCII letters and digits only, so accented or Cyrillic letters are passed over.
bool usable(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// Position in the stripped caption of the first free key: word starts first, then any place.
qsizetype choose(const QString& text, const QSet<QChar>& taken)
{
    // With S taken, "Save as" gives position 5, the start of "as". With A taken too, the second
    // pass gives position 2, the "v".
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
            if (usable(c) && (pass == 1 || wordStart) && !taken.contains(c.toUpper()))
                return i;
        }
    }
    return -1;
}

// Null once all 36 letters and digits are taken.
QChar firstFree(const QSet<QChar>& taken)
{
    for (const char* set : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"}) {
        for (const char* c = set; *c; ++c) {
            if (!taken.contains(QLatin1Char(*c)))
                return QLatin1Char(*c);
        }
    }
    return {};
}

// The access key a caption names itself, upper case; null when it names none we can use.
QChar givenKey(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        // A doubled "&" is a literal one and is skipped as a pair, so "R&&D" names no key.
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return usable(caption.at(i + 1)) ? caption.at(i + 1).toUpper() : QChar();
    }
    return {};
}

// Doubles each "&" so that a menu shows it instead of reading it as a key mark.
QString escapeOnly(const QString& caption)
{
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void assignTo(const QList<QAction*>& actions, bool titles)
{
    QList<QAction*> named;
    QStringList captions;
    for (QAction* action : actions) {
        // For an entry that opens a submenu the caption is read from the menu's title and written
        // back there.
        const QString text = titles && action->menu() ? action->menu()->title() : action->text();
        // Skipped entries use up no key. named and captions grow together, so the same position in
        // both belongs to one action.
        if (action->isSeparator() || text.isEmpty())
            continue;
        named.append(action);
        captions.append(text);
    }
    const QStringList keyed = Mnemonics::assign(captions);
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (titles && named[i]->menu())
            named[i]->menu()->setTitle(keyed[i]);
        else
            named[i]->setText(keyed[i]);
    }
}
} // namespace

namespace Mnemonics {
QString strip(const QString& caption)
{
    // Matches a whole appended key with the spaces before it, as in "Open (&O)"; taking out just
    // the "&" would leave "(O)" in the text.
    static const QRegularExpression appended(QStringLiteral("\\s*\\(&[^&]\\)$"));
    QString text = caption;
    text.remove(appended);
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            plain.append(text.at(i));
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            plain.append(QLatin1Char('&'));
            ++i;
        }
    }
    return plain;
}

QStringList assign(const QStringList& captions)
{
    QSet<QChar> taken;
    // A null entry marks a caption that still needs a key.
    QStringList result(captions.size());
    // Keys the captions bring with them (the translator's choice) stay where they do not clash.
    for (qsizetype i = 0; i < captions.size(); ++i) {
        // This runs over the whole list before any key is chosen: with "File" and "&Find", Find
        // keeps F and File becomes "F&ile".
        const QChar key = givenKey(captions[i]);
        if (!key.isNull() && !taken.contains(key)) {
            taken.insert(key);
            result[i] = captions[i];
        }
    }
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (!result[i].isNull())
            continue;
        const QString plain = strip(captions[i]);
        const qsizetype at = choose(plain, taken);
        if (at >= 0) {
            taken.insert(plain.at(at).toUpper());
            // strip() has turned "&&" into "&", so both halves are escaped again: "R&D" with the
            // key R becomes "&R&&D".
            result[i] = escapeOnly(plain.left(at)) + QLatin1Char('&') + escapeOnly(plain.mid(at));
            continue;
        }
        const QChar key = firstFree(taken);
        // With no key left the caption goes without one.
        if (key.isNull()) {
            result[i] = escapeOnly(plain);
            continue;
        }
        taken.insert(key);
        result[i] = escapeOnly(plain) + QStringLiteral("(&") + key + QLatin1Char(')');
    }
    return result;
}

void assign(QMenuBar& bar)
{
    // The titles on the bar share one set of keys; each menu below starts with a fresh set.
    assignTo(bar.actions(), true);
    for (QAction* action : bar.actions()) {
        if (QMenu* menu = action->menu())
            assign(*menu);
    }
}

// Works down through submenus of any depth, one set of keys per menu.
void assign(QMenu& menu)
{
    assignTo(menu.actions(), true);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            assign(*sub);
    }
}
} // namespace Mnemonics
