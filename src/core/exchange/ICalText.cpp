/*
 * Cuts iCalendar bytes into components under fixed limits, and turns HTML bodies into plain text
 * and back. The scan pulls unfolded lines from a line reader, keeps a stack of open components,
 * and copies a component out when its END brings the stack back to the unit depth. Finding a
 * property's line runs the same reader over one copied component. The body functions are apart
 * from this and work on whole strings. No state outlives a call, and scanning failures come back
 * as false with a text.
 */
#include "core/exchange/ICalText.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace {
// Returns false so that a caller can report and leave in one statement; a null `error` just drops
// the text.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

/// Part of a logical line that is looked at: enough for the name, the parameters and a BEGIN/END value.
constexpr qsizetype kHeadBytes = 4096;

struct Open
{
    QByteArray name;
    // Byte position in the view being scanned, that is, after a byte order mark is skipped and,
    // where needed, folds are removed.
    qsizetype offset;
    int line;
};

/// Reads the content lines of a file one by one, unfolded, with the line each begins on.
class LineReader final
{
public:
    // Keeps only a view, so the bytes must outlive the reader.
    explicit LineReader(QByteArrayView data) : m_data(data) {}

    /// The next logical line; false at the end of the data.
    bool next()
    {
        if (m_pos >= m_data.size())
            return false;
        m_head.clear();
        m_length = 0;
        m_start = m_pos;
        m_line = m_physical + 1;
        bool first = true;
        while (m_pos < m_data.size()) {
            const char c = m_data[m_pos];
            // The first physical line is taken even when it starts with a blank, so every call
            // moves forward.
            if (!first && c != ' ' && c != '\t')
                break;
            qsizetype end = m_data.indexOf('\n', m_pos);
            const qsizetype after = end < 0 ? m_data.size() : end + 1;
            if (end < 0)
                end = m_data.size();
            qsizetype stop = end;
            // A CR is dropped only directly before the line end; one elsewhere stays part of the
            // content.
            if (stop > m_pos && m_data[stop - 1] == '\r')
                --stop;
            // A continuation loses exactly one blank, the fold mark; further blanks are content.
            const qsizetype from = first ? m_pos : m_pos + 1;
            // Once the head is full nothing more is copied, while m_length goes on counting, which
            // is how whole() notices a cut.
            const qsizetype take = std::min(stop - from, kHeadBytes - m_head.size());
            if (take > 0)
                m_head.append(m_data.sliced(from, take));
            m_length += stop - from;
            m_pos = after;
            ++m_physical;
            first = false;
        }
        // Lies past the last line break, so text cut up to here keeps its terminator.
        m_end = m_pos;
        return true;
    }

    // Views the reader's buffer, which the next call of next() overwrites.
    QByteArrayView head() const { return m_head; }
    qsizetype length() const { return m_length; }
    int line() const { return m_line; }
    qsizetype start() const { return m_start; }
    qsizetype end() const { return m_end; }
    /// The whole line was read into head().
    bool whole() const { return m_head.size() == m_length; }

private:
    QByteArrayView m_data;
    QByteArray m_head;
    qsizetype m_pos = 0;
    qsizetype m_length = 0;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    int m_line = 0;
    int m_physical = 0;
};

// Takes the leading name characters in upper case: "dtstart;VALUE=DATE:20240101" gives "DTSTART".
// The result is empty when the line starts with anything else.
QByteArray nameOf(QByteArrayView head)
{
    qsizetype i = 0;
    while (i < head.size() && isNameChar(head[i]))
        ++i;
    return head.first(i).toByteArray().toUpper();
}

/// Position of the ':' that ends the name and parameters; -1 when there is none in the head.
qsizetype valueStart(QByteArrayView head)
{
    // A colon inside quotes belongs to a parameter: for ATTENDEE;CN="A: B":mailto:x the result is
    // 18, not 14.
    bool quoted = false;
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == '"')
            quoted = !quoted;
        else if (head[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

QString shown(QByteArrayView head)
{
    return QString::fromUtf8(head.first(std::min<qsizetype>(head.size(), 40)));
}

// Tests each physical line by itself. Splitting at '\n' cannot cut a character, because the bytes
// of a multi-byte UTF-8 character are all 0x80 or above.
int firstBadUtf8Line(QByteArrayView data)
{
    int line = 1;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            end = data.size();
        const QByteArrayView text = data.sliced(pos, end - pos);
        if (!text.isValidUtf8() || text.contains('\0'))
            return line;
        pos = end + 1;
        ++line;
    }
    return line;
}
} // namespace

namespace ICalText {
// After a false return `units` may still hold the components closed before the bad line, so use it
// only on true.
bool scan(const QByteArray& bytes, QList<Unit>& units, QString* error)
{
    units.clear();
    if (bytes.size() > maxFileBytes)
        return fail(error, QStringLiteral("the file is larger than %1 MB").arg(maxFileBytes / (1024 * 1024)));
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    // Tested before the NUL check, since UTF-16 text is usually full of zero bytes and would get
    // the less helpful message.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        return fail(error, QStringLiteral("the file is UTF-16 text; only UTF-8 iCalendar files can be read"));
    // NUL is valid UTF-8, so the validity test below would let it through.
    if (data.contains('\0'))
        return fail(error, QStringLiteral("line %1 is not UTF-8 text").arg(firstBadUtf8Line(data)));
    // Some writers fold lines inside a character; the text is UTF-8 once the folds are taken out.
    QByteArray unfolded;
    // `unfolded` is declared outside this block because `data` views it for the rest of the scan.
    if (!data.isValidUtf8()) {
        unfolded = data.toByteArray();
        // The CRLF forms must go first. Removing "\n " first would leave the CR behind, and a
        // character split as C3, CRLF, space, A9 would not join up again.
        for (const char* fold : {"\r\n ", "\r\n\t", "\n ", "\n\t"})
            unfolded.replace(fold, "");
        if (!QByteArrayView(unfolded).isValidUtf8())
            return fail(error, QStringLiteral("line %1 is not UTF-8 text").arg(firstBadUtf8Line(data)));
        data = unfolded;
    }

    LineReader reader(data);
    QList<Open> stack;
    int components = 0;
    // Restarts when a unit begins and runs on through its nested components, so splitting
    // properties among them does not get round the limit.
    int properties = 0;
    // Stack size outside a unit: 1 within VCALENDAR, 0 for a bare component. With VCALENDAR,
    // VEVENT and VALARM nested, END:VALARM leaves 2 and yields nothing, END:VEVENT leaves 1 and
    // yields the unit, END:VCALENDAR leaves 0 and yields nothing.
    int unitDepth = 0;
    while (reader.next()) {
        const int line = reader.line();
        if (reader.length() == 0)
            continue;
        if (reader.length() > maxLineBytes)
            return fail(error, QStringLiteral("line %1 is longer than %2 MB").arg(line).arg(maxLineBytes / 1048576));
        const QByteArrayView head = reader.head();
        const QByteArray name = nameOf(head);
        const qsizetype colon = valueStart(head);
        // Refuses a line with no name, a fully read line with no colon, and a name followed by
        // something other than ':' or ';', such as "FOO BAR:1". The index is in range because the
        // name ends at or before the colon.
        if (name.isEmpty() || (colon < 0 && reader.whole()) ||
            (colon >= 0 && head[name.size()] != ':' && head[name.size()] != ';'))
            return fail(
                error, QStringLiteral("line %1 is not a content line (NAME:value): \"%2\"").arg(line).arg(shown(head)));
        // Here the line is longer than the head, so its colon may lie beyond the part that was
        // read.
        if (colon < 0)
            return fail(
                error,
                QStringLiteral("line %1: the parameters of %2 are too long").arg(line).arg(QString::fromLatin1(name)));
        if (name == "BEGIN" || name == "END") {
            const QByteArray value = head.sliced(colon + 1).trimmed().toByteArray().toUpper();
            bool valid = !value.isEmpty() && reader.whole();
            for (char c : value)
                valid = valid && isNameChar(c);
            if (!valid)
                return fail(error, QStringLiteral("line %1: \"%2\" names no component").arg(line).arg(shown(head)));
            if (name == "BEGIN") {
                // Checked before the push, so maxDepth levels are accepted and the next one is
                // refused.
                if (stack.size() >= maxDepth)
                    return fail(error,
                                QStringLiteral("line %1: components nest deeper than %2").arg(line).arg(maxDepth));
                if (++components > maxComponents)
                    return fail(
                        error,
                        QStringLiteral("line %1: the file holds more than %2 components").arg(line).arg(maxComponents));
                // Decided anew at each top-level BEGIN, so one file may hold both calendars and
                // bare components.
                if (stack.isEmpty())
                    unitDepth = value == "VCALENDAR" ? 1 : 0;
                if (stack.size() == unitDepth)
                    properties = 0;
                stack.append({value, reader.start(), line});
                continue;
            }
            if (stack.isEmpty())
                return fail(
                    error,
                    QStringLiteral("line %1: END:%2 without its BEGIN").arg(line).arg(QString::fromLatin1(value)));
            // An END may close only the innermost open component.
            if (stack.last().name != value)
                return fail(error, QStringLiteral("line %1: END:%2 does not close %3, which begins at line %4")
                                       .arg(line)
                                       .arg(QString::fromLatin1(value), QString::fromLatin1(stack.last().name))
                                       .arg(stack.last().line));
            // Popped before the depth test, so the stack has the size it had at the matching
            // BEGIN. The text is copied and does not depend on the scanned buffer.
            const Open open = stack.takeLast();
            if (stack.size() == unitDepth)
                units.append(
                    {open.name, data.sliced(open.offset, reader.end() - open.offset).toByteArray(), open.line});
            continue;
        }
        if (stack.isEmpty())
            return fail(
                error,
                QStringLiteral("line %1: %2 stands outside any component").arg(line).arg(QString::fromLatin1(name)));
        if (++properties > maxPropertiesPerComponent)
            return fail(error, QStringLiteral("line %1: %2 holds more than %3 properties")
                                   .arg(line)
                                   .arg(QString::fromLatin1(stack.last().name))
                                   .arg(maxPropertiesPerComponent));
    }
    if (!stack.isEmpty())
        return fail(error, QStringLiteral("the file ends inside %1, which begins at line %2: it is cut short")
                               .arg(QString::fromLatin1(stack.last().name))
                               .arg(stack.last().line));
    // Reached only by an empty file or one of blank lines, as a property outside a component has
    // already failed.
    if (components == 0)
        return fail(error, QStringLiteral("the file holds no calendar data (no BEGIN line)"));
    return true;
}

int lineOf(const Unit& unit, const QByteArray& property)
{
    LineReader reader(unit.text);
    const QByteArray wanted = property.toUpper();
    while (reader.next()) {
        if (nameOf(reader.head()) == wanted)
            return unit.line + reader.line() - 1;
    }
    return unit.line;
}

QString plainText(const QByteArray& html)
{
    const QString text = QString::fromUtf8(html);
    QString out;
    out.reserve(text.size() / 2);
    qsizetype i = 0;
    // Without a body tag the whole text is read, so fragments work; a body tag that never closes
    // gives an empty result.
    const qsizetype body = text.indexOf(QLatin1StringView("<body"), 0, Qt::CaseInsensitive);
    if (body >= 0) {
        const qsizetype close = text.indexOf(u'>', body);
        i = close < 0 ? text.size() : close + 1;
    }
    // Keeps a <br> right before a closing block from counting twice: "<p>a</p><p><br
    // /></p><p>b</p>" gives "a", one empty line, "b".
    bool lastWasBreak = false;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u'<') {
            const qsizetype close = text.indexOf(u'>', i);
            // An unclosed tag ends the conversion, and the rest is dropped.
            if (close < 0)
                break;
            QStringView tag = QStringView(text).sliced(i + 1, close - i - 1).trimmed();
            const bool ending = tag.startsWith(u'/');
            if (ending)
                tag = tag.sliced(1);
            qsizetype k = 0;
            while (k < tag.size() && tag[k].isLetterOrNumber())
                ++k;
            const QString name = tag.first(k).toString().toLower();
            i = close + 1;
            if (!ending && (name == QLatin1StringView("style") || name == QLatin1StringView("script") ||
                            name == QLatin1StringView("head"))) {
                // The content is skipped because a reader never sees it. The position stops on the
                // closing tag, which the next round consumes; without one, everything left is
                // skipped.
                const qsizetype end = text.indexOf(QLatin1StringView("</") + name, i, Qt::CaseInsensitive);
                i = end < 0 ? n : end;
                continue;
            }
            if (ending && name == QLatin1StringView("body"))
                break;
            if (!ending && name == QLatin1StringView("br")) {
                out += u'\n';
                lastWasBreak = true;
            } else if (ending && (name == QLatin1StringView("p") || name == QLatin1StringView("div") ||
                                  name == QLatin1StringView("li") || name == QLatin1StringView("tr") ||
                                  (name.size() == 2 && name[0] == u'h' && name[1].isDigit()))) {
                if (!lastWasBreak)
                    out += u'\n';
                lastWasBreak = false;
            } else if (!ending && (name == QLatin1StringView("td") || name == QLatin1StringView("th"))) {
                // Tabs go between cells only: a row of cells "a" and "b" gives "a", tab, "b", with
                // none before the first.
                if (!out.isEmpty() && !out.endsWith(u'\n'))
                    out += u'\t';
            }
            continue;
        }
        // Line breaks in the source are not text; only tags make lines. lastWasBreak is left
        // alone, so a break between <br> and </p> changes nothing.
        if (c == u'\n' || c == u'\r') {
            ++i;
            continue;
        }
        lastWasBreak = false;
        if (c == u'&') {
            const qsizetype semi = text.indexOf(u';', i);
            // The length limit keeps a bare '&' from pairing with a distant semicolon;
            // "&#x10FFFF;" still fits.
            if (semi > i && semi - i <= 10) {
                const QStringView entity = QStringView(text).sliced(i + 1, semi - i - 1);
                char32_t code = 0;
                if (entity == u"amp")
                    code = u'&';
                else if (entity == u"lt")
                    code = u'<';
                else if (entity == u"gt")
                    code = u'>';
                else if (entity == u"quot")
                    code = u'"';
                else if (entity == u"apos")
                    code = u'\'';
                else if (entity == u"nbsp")
                    code = u' ';
                else if (entity.startsWith(u'#')) {
                    bool ok = false;
                    const uint value = entity.startsWith(u"#x") || entity.startsWith(u"#X")
                                           ? entity.sliced(2).toUInt(&ok, 16)
                                           : entity.sliced(1).toUInt(&ok, 10);
                    // Zero, surrogates and values above 0x10FFFF stand for no usable character, so
                    // such an entity stays as written.
                    if (ok && value > 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF))
                        code = value;
                }
                // Zero means not recognised: the '&' is then copied like any character and the
                // rest follows literally.
                if (code != 0) {
                    out += QString::fromUcs4(&code, 1);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    // The last paragraph leaves a line end behind; blank lines that end the text go with it.
    while (out.endsWith(u'\n') || out.endsWith(u' '))
        out.chop(1);
    return out;
}

// Makes one paragraph per line, the form that plainText turns back into lines. Empty text gives
// one empty paragraph.
QByteArray htmlFromPlain(const QString& text)
{
    QString html = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" />"
        "<style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head><body>\n");
    QString plain = text;
    // With CRs gone, CRLF and LF text split alike.
    plain.remove(u'\r');
    const QStringList lines = plain.split(u'\n');
    for (const QString& line : lines) {
        // The <br /> gives an empty paragraph its height, and plainText reads the pair as a single
        // line end.
        if (line.isEmpty())
            html += QStringLiteral("<p><br /></p>\n");
        else
            html += QStringLiteral("<p>%1</p>\n").arg(line.toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

bool isBody(const QByteArray& html)
{
    if (!QByteArrayView(html).isValidUtf8())
        return false;
    const QByteArray trimmed = html.trimmed();
    // The <html tag must begin early, within the first 512 bytes, which leaves room for a doctype;
    // the ending is the 7 bytes of "</html>".
    if (!trimmed.startsWith('<') || !trimmed.left(512).toLower().contains("<html") ||
        !trimmed.right(7).toLower().startsWith("</html>"))
        return false;
    // Tables nested deeper than a body may hold, counted as the body reader counts them (a cell outside any
    // table makes one).
    const QByteArray lower = trimmed.toLower();
    int depth = 0;
    int deepest = 0;
    qsizetype pos = 0;
    while ((pos = lower.indexOf('<', pos)) >= 0) {
        ++pos;
        const QByteArrayView rest = QByteArrayView(lower).sliced(pos);
        // Tracks the deepest nesting, not the number of tables: two side by side count 1, one
        // inside another counts 2.
        if (rest.startsWith("table"))
            deepest = std::max(deepest, ++depth);
        else if (rest.startsWith("/table"))
            depth = std::max(0, depth - 1);
        else if ((rest.startsWith("td") || rest.startsWith("th")) && depth == 0)
            deepest = std::max(deepest, 1);
    }
    return deepest <= 8;
}
} // namespace ICalText
