#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>

/// A server on 127.0.0.1 that gives canned answers, by method and Depth header ("PROPFIND 1",
/// "REPORT 1"): answers no real server gives, such as malformed XML or iCalendar.
class FakeDavServer final : public QTcpServer
{
public:
    FakeDavServer();
    void answer(const QByteArray& methodAndDepth, int status, const QByteArray& body);
    QUrl url() const;
    /// The requests seen, "METHOD path" each.
    QList<QByteArray> seen;

private:
    void serve();
    struct Canned
    {
        int status = 404;
        QByteArray body;
    };
    QHash<QByteArray, Canned> m_answers;
};
