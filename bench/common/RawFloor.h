// Pieces shared by the list benchmarks: the raw floor of a statement and the tab-separated result lines.
#pragma once

#include "core/storage/FDataModule.h"

#include <QString>

#include <sqlite3.h>

#include <cstdio>

namespace RawFloor {
/// The statement prepared and stepped through SQLite's own C interface on the connection the program uses,
/// every column of every row read as the engine stores it: no list can be faster. The number of rows; -1
/// when the statement does not prepare.
inline int rawRows(sqlite3* db, const QString& sql)
{
    const QByteArray text = TDM::translateDateLiterals(sql).toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        return -1;
    int rows = 0;
    qint64 sink = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(statement, c);
                break;
            case SQLITE_FLOAT:
                sink += qint64(sqlite3_column_double(statement, c));
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_text(statement, c) != nullptr ? sqlite3_column_bytes(statement, c) : 0;
                break;
            case SQLITE_BLOB:
                sink += sqlite3_column_blob(statement, c) != nullptr ? sqlite3_column_bytes(statement, c) : 0;
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    // Kept, so that the reads are not optimised away.
    volatile qint64 kept = sink;
    static_cast<void>(kept);
    return rows;
}

/// True when the --tsv switch is among the arguments: the benchmark prints only its result lines.
inline bool tsvWanted(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--tsv")
            return true;
    }
    return false;
}

/// The arguments other than switches, in order.
inline QList<QByteArray> plainArguments(int argc, char** argv)
{
    QList<QByteArray> plain;
    for (int i = 1; i < argc; ++i) {
        if (!QByteArray(argv[i]).startsWith("--"))
            plain.append(argv[i]);
    }
    return plain;
}

/// One result line: name, value, floor (empty when there is none), unit, goal, met or missed. A goal with a
/// floor is a ratio to it; without one, a bound on the value itself.
inline void tsvLine(const char* name, double value, double floor, const char* unit, double goal)
{
    const bool ratio = floor > 0;
    const bool met = ratio ? value <= goal * floor : value <= goal;
    const QByteArray floorText = ratio ? QByteArray::number(floor, 'f', 2) : QByteArray();
    const QByteArray goalText =
        ratio ? QByteArray("<=" + QByteArray::number(goal, 'f', 1) + "x") : QByteArray("<=" + QByteArray::number(goal));
    std::printf("%s\t%.2f\t%s\t%s\t%s\t%s\n", name, value, floorText.constData(), unit, goalText.constData(),
                met ? "met" : "missed");
    std::fflush(stdout);
}

/// A line for a part of a measured path: no goal of its own, marked "part".
inline void tsvPart(const char* name, double value, const char* unit)
{
    std::printf("%s\t%.2f\t\t%s\t\tpart\n", name, value, unit);
    std::fflush(stdout);
}
} // namespace RawFloor
