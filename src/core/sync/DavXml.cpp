/*
 * Writes the XML bodies of the CalDAV requests and reads multistatus answers into DavXml::Response
 * values. Reader goes through the answer once: m_names holds the path of open elements, m_props
 * gathers the properties of the current propstat, and merge() moves them into m_response when that
 * propstat closes. A closed response is appended to the result. Exceeding a limit or meeting
 * malformed XML fails the whole parse and leaves an empty result. Queries and parser share the
 * namespace constants, so a property added to a query also needs a branch in startElement().
 */
#include "core/sync/DavXml.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString kCalServer = QStringLiteral("http://calendarserver.org/ns/");

// A line without a second word, or with one that is no number, gives 0, which merge() counts as a
// failure.
int statusCode(const QString& line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// Drops scheme and host, so an absolute href and a bare path come out alike. Decoding happens
// exactly once: "/cal/a%20b.ics" becomes "/cal/a b.ics", and "%2520" becomes "%20", not a space.
QString decodedPath(const QString& href)
{
    const QUrl url(href.trimmed());
    return QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
}

// Reads one body, once. An element whose text is taken by text() is consumed together with its end
// tag and never enters m_names; every other one is pushed by startElement() and popped by
// endElement(). inside() and the depth tests are right only while this balance holds, so a new
// branch must either read the text and return, or fall through to the push.
class Reader
{
public:
    Reader(const QByteArray& body, const DavXml::Limits& limits) : m_xml(body), m_limits(limits) {}

    bool read(DavXml::MultiStatus* out, QString* error)
    {
        bool sawRoot = false;
        while (!m_xml.atEnd() && m_error.isEmpty()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (!sawRoot) {
                    if (m_xml.name() != QLatin1String("multistatus") || m_xml.namespaceUri() != kDav) {
                        fail(QStringLiteral("the answer is <%1>, not a WebDAV multistatus").arg(m_xml.name()));
                        break;
                    }
                    sawRoot = true;
                    // The root is pushed here and skips startElement(), so its direct children see
                    // a depth of 1.
                    m_names.append(m_xml.name().toString());
                    continue;
                }
                startElement(out);
            } else if (token == QXmlStreamReader::EndElement) {
                endElement(out);
            } else if (token == QXmlStreamReader::DTD) {
                // Entities can be declared only in a document type declaration; refusing it leaves
                // just the predefined ones.
                fail(QStringLiteral("a document type declaration is not allowed"));
            }
        }
        // Malformed or truncated XML also ends the loop, but shows only in the XML reader's own
        // error state.
        if (m_error.isEmpty() && m_xml.hasError())
            fail(m_xml.errorString());
        if (m_error.isEmpty() && !sawRoot)
            fail(QStringLiteral("the answer holds no XML"));
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return false;
        }
        return true;
    }

private:
    void fail(const QString& what)
    {
        // The first message is kept, as later ones may only follow from it. The caller has to
        // return by itself; read() stops at its next loop test.
        if (m_error.isEmpty())
            m_error = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(what);
    }

    bool inside(const char* name) const { return m_names.contains(QLatin1String(name)); }

    /// The text of the current element; bounded by the size of the whole answer, checked against limit.
    QString text(qint64 limit)
    {
        // A child element inside the text makes the XML reader raise an error, which read()
        // reports after its loop.
        QString value = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (value.size() > limit)
            fail(QStringLiteral("<%1> is larger than %2 bytes").arg(m_xml.name()).arg(limit));
        return value;
    }

    void startElement(DavXml::MultiStatus* out)
    {
        // Counts the elements already open, so with a limit of 4 the fifth nested one fails.
        if (m_names.size() >= m_limits.maxDepth) {
            fail(QStringLiteral("elements nested deeper than %1").arg(m_limits.maxDepth));
            return;
        }
        const QString name = m_xml.name().toString();
        const QString ns = m_xml.namespaceUri().toString();
        // The number of open ancestors: a response has 1, its own href 2, and a property such as
        // getetag 4, below multistatus, response, propstat and prop.
        const int depth = int(m_names.size());
        constexpr qint64 kShort = 8192;
        if (name == QLatin1String("response") && ns == kDav && depth == 1) {
            if (out->responses.size() >= m_limits.maxResponses) {
                fail(QStringLiteral("more than %1 responses").arg(m_limits.maxResponses));
                return;
            }
            m_response = DavXml::Response{};
            // Property branches below work only while this is set, so the same names outside a
            // response are ignored.
            m_inResponse = true;
        } else if (name == QLatin1String("sync-token") && ns == kDav && depth == 1) {
            out->syncToken = text(kShort);
            return;
        } else if (m_inResponse) {
            if (name == QLatin1String("propstat")) {
                // The status of a propstat may follow its properties, so they are held here until
                // the end tag shows whether they count. A propstat without a status is taken as
                // 200.
                m_props = DavXml::Response{};
                m_propStatus = 200;
            } else if (name == QLatin1String("href") && ns == kDav) {
                const QString href = text(kShort);
                // The meaning of an href depends on what encloses it. One that is neither in these
                // two properties nor directly in the response is read and dropped.
                if (inside("current-user-principal"))
                    m_props.principalHref = decodedPath(href);
                else if (inside("calendar-home-set"))
                    m_props.homeSetHref = decodedPath(href);
                else if (depth == 2)
                    m_response.href = decodedPath(href);
                return;
            } else if (name == QLatin1String("status") && ns == kDav) {
                const int code = statusCode(text(kShort));
                // Inside a propstat the status covers only its properties; directly in the
                // response it covers the resource, which is how syncCollection() learns of
                // deletions.
                if (inside("propstat"))
                    m_propStatus = code;
                else
                    m_response.status = code;
                return;
            } else if (name == QLatin1String("getetag") && ns == kDav) {
                // Only surrounding white space goes; the quotes stay part of the ETag.
                m_props.etag = text(kShort).trimmed();
                return;
            } else if (name == QLatin1String("calendar-data") && ns == kCalDav) {
                m_props.calendarData = text(m_limits.maxResourceBytes).toUtf8();
                // Tells calendar data that is present but empty from data that did not come at
                // all.
                m_props.hasCalendarData = true;
                return;
            } else if (name == QLatin1String("displayname") && ns == kDav) {
                m_props.displayName = text(kShort);
                return;
            } else if (name == QLatin1String("getctag") && ns == kCalServer) {
                m_props.ctag = text(kShort);
                return;
            } else if (name == QLatin1String("collection") && ns == kDav && inside("resourcetype")) {
                m_props.isCollection = true;
            } else if (name == QLatin1String("calendar") && ns == kCalDav && inside("resourcetype")) {
                m_props.isCalendar = true;
            } else if (name == QLatin1String("comp") && ns == kCalDav && inside("supported-calendar-component-set")) {
                // Names past the sixteenth are dropped without an error. They are stored in upper
                // case, and DavCollection::holds() compares exactly, so it must be asked for
                // "VEVENT", not "vevent".
                if (m_props.components.size() < 16)
                    m_props.components.append(m_xml.attributes().value(QLatin1String("name")).toString().toUpper());
            } else if (name == QLatin1String("sync-collection") && ns == kDav && inside("supported-report-set")) {
                m_props.offersSyncCollection = true;
            }
        }
        // Unknown elements are pushed as well, since their end tags will pop a name.
        m_names.append(name);
    }

    // A server lists properties it lacks as empty elements under a status such as 404. Without the
    // status test, an empty calendar-data there would count as data. Across several good propstats
    // flags add up, components are joined, and an empty text does not erase an earlier value.
    void merge()
    {
        if (m_propStatus < 200 || m_propStatus > 299)
            return;
        if (!m_props.etag.isEmpty())
            m_response.etag = m_props.etag;
        if (m_props.hasCalendarData) {
            m_response.calendarData = m_props.calendarData;
            m_response.hasCalendarData = true;
        }
        m_response.isCollection |= m_props.isCollection;
        m_response.isCalendar |= m_props.isCalendar;
        if (!m_props.displayName.isEmpty())
            m_response.displayName = m_props.displayName;
        m_response.components += m_props.components;
        if (!m_props.principalHref.isEmpty())
            m_response.principalHref = m_props.principalHref;
        if (!m_props.homeSetHref.isEmpty())
            m_response.homeSetHref = m_props.homeSetHref;
        if (!m_props.ctag.isEmpty())
            m_response.ctag = m_props.ctag;
        m_response.offersSyncCollection |= m_props.offersSyncCollection;
    }

    void endElement(DavXml::MultiStatus* out)
    {
        if (m_names.isEmpty())
            return;
        const QString name = m_names.takeLast();
        if (!m_inResponse)
            return;
        if (name == QLatin1String("propstat")) {
            merge();
        } else if (name == QLatin1String("response") && m_names.size() == 1) {
            m_inResponse = false;
            if (m_response.href.isEmpty()) {
                fail(QStringLiteral("a response without <href>"));
                return;
            }
            out->responses.append(m_response);
        }
    }

    QXmlStreamReader m_xml;
    // Only a reference, so the limits must outlive the Reader; in parse() they do.
    const DavXml::Limits& m_limits;
    QStringList m_names;
    QString m_error;
    bool m_inResponse = false;
    DavXml::Response m_response;
    DavXml::Response m_props;
    int m_propStatus = 200;
};

// Namespaces written before the first element are declared on it, and the prefixes then serve all
// the properties below: the pair of kDav and "getetag" comes out as an empty element d:getetag.
QByteArray propfind(std::initializer_list<std::pair<QString, const char*>> props)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    w.writeNamespace(kDav, QStringLiteral("d"));
    w.writeNamespace(kCalDav, QStringLiteral("c"));
    w.writeNamespace(kCalServer, QStringLiteral("cs"));
    w.writeStartElement(kDav, QStringLiteral("propfind"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    for (const auto& [ns, name] : props)
        w.writeEmptyElement(ns, QLatin1String(name));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return body;
}
} // namespace

bool DavXml::parse(const QByteArray& body, MultiStatus* out, QString* error, const Limits& limits)
{
    *out = MultiStatus{};
    // Checked before any parsing starts. error may be null, here and in Reader::read().
    if (body.size() > limits.maxBodyBytes) {
        if (error)
            *error = QStringLiteral("the answer is larger than %1 bytes").arg(limits.maxBodyBytes);
        return false;
    }
    Reader reader(body, limits);
    // Responses read before the error are thrown away, so a caller does not mistake half a listing
    // for a short one.
    if (!reader.read(out, error)) {
        *out = MultiStatus{};
        return false;
    }
    return true;
}

QByteArray DavXml::principalQuery()
{
    return propfind({{kDav, "current-user-principal"}});
}

QByteArray DavXml::homeSetQuery()
{
    return propfind({{kCalDav, "calendar-home-set"}});
}

QByteArray DavXml::collectionsQuery()
{
    return propfind({{kDav, "resourcetype"},
                     {kDav, "displayname"},
                     {kCalDav, "supported-calendar-component-set"},
                     {kDav, "supported-report-set"},
                     {kCalServer, "getctag"}});
}

// The resource type is asked for so that listAll() can leave out nested collections.
QByteArray DavXml::etagQuery()
{
    return propfind({{kDav, "getetag"}, {kDav, "resourcetype"}});
}

QByteArray DavXml::syncCollectionQuery(const QString& token)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    w.writeNamespace(kDav, QStringLiteral("d"));
    w.writeStartElement(kDav, QStringLiteral("sync-collection"));
    // An empty token is still written, as an empty element; that is how the protocol asks for the
    // first, full listing.
    w.writeTextElement(kDav, QStringLiteral("sync-token"), token);
    // Level 1 limits the report to the direct members of the collection.
    w.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    w.writeEmptyElement(kDav, QStringLiteral("getetag"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return body;
}

QByteArray DavXml::multigetQuery(const QStringList& hrefs)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    w.writeNamespace(kDav, QStringLiteral("d"));
    w.writeNamespace(kCalDav, QStringLiteral("c"));
    w.writeStartElement(kCalDav, QStringLiteral("calendar-multiget"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    w.writeEmptyElement(kDav, QStringLiteral("getetag"));
    w.writeEmptyElement(kCalDav, QStringLiteral("calendar-data"));
    w.writeEndElement();
    // The hrefs come decoded from parse(), so each is encoded again here: "/cal/a b.ics" goes out
    // as "/cal/a%20b.ics". The slash is exempt because it separates the segments.
    for (const QString& href : hrefs)
        w.writeTextElement(kDav, QStringLiteral("href"), QString::fromUtf8(QUrl::toPercentEncoding(href, "/")));
    w.writeEndElement();
    w.writeEndDocument();
    return body;
}

QByteArray DavXml::makeCalendarBody(const QString& displayName, const QString& component)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    w.writeNamespace(kDav, QStringLiteral("d"));
    w.writeNamespace(kCalDav, QStringLiteral("c"));
    w.writeStartElement(kCalDav, QStringLiteral("mkcalendar"));
    w.writeStartElement(kDav, QStringLiteral("set"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    w.writeTextElement(kDav, QStringLiteral("displayname"), displayName);
    w.writeStartElement(kCalDav, QStringLiteral("supported-calendar-component-set"));
    w.writeEmptyElement(kCalDav, QStringLiteral("comp"));
    // Attaches to the comp element just written, whose tag the writer keeps open until the next
    // element. It must directly follow, and comp needs no end call: the four below close the
    // component set, prop, set and mkcalendar.
    w.writeAttribute(QStringLiteral("name"), component);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return body;
}
