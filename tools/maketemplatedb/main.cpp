// Builds the template database Data/DCRN.sp from the layout script and the template sources.
// Usage: maketemplatedb SCHEMA.sql TEMPLATE_FOLDER OUTPUT
#include "core/common/BodyFormat.h"
#include "core/storage/FDataModule.h"
#include "core/storage/SchemaUpgrade.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextDocument>
#include <QTextStream>

#include <cstdio>

namespace {
// An empty file and an unreadable one both give an empty string, so callers have to look at ok,
// which is set on every call.
QString readText(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns the exit code, so a caller can report and leave in one statement or keep the value in
// result.
int fail(const QString& message)
{
    std::fprintf(stderr, "maketemplatedb: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // QTextDocument needs the font support of a GUI application, even though no window is opened.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: maketemplatedb SCHEMA.sql TEMPLATE_FOLDER OUTPUT"));
    const QString schemaPath = args[1];
    const QDir templates(args[2]);
    const QString output = args[3];
    // The database grows under a temporary name, so a run that fails while building leaves an
    // existing OUTPUT as it was.
    const QString building = output + QStringLiteral(".building");
    QFile::remove(building);

    bool ok = false;
    const QString schema = readText(schemaPath, &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read %1").arg(schemaPath));
    const QString manifest = readText(templates.filePath(QStringLiteral("templates.tsv")), &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read templates.tsv in %1").arg(templates.path()));

    // The block below ends the life of db and q before removeDatabase(), which must not be called
    // while either still uses the connection.
    int result = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(building);
        if (!db.open())
            return fail(db.lastError().text());
        QSqlQuery q(db);
        db.transaction();
        // Cuts at every semicolon, before comments are removed, so the script must not have one
        // inside a literal, a trigger body or a comment.
        for (const QString& statement : schema.split(QLatin1Char(';'))) {
            QString sql;
            for (const QString& line : statement.split(QLatin1Char('\n'))) {
                if (!line.trimmed().startsWith(QLatin1String("--")))
                    sql += line + QLatin1Char('\n');
            }
            // The blank rest after the last semicolon is skipped. A failed statement does not end
            // the loop, so later errors are reported as well.
            if (!sql.trimmed().isEmpty() && !q.exec(sql))
                result = fail(QStringLiteral("%1: %2").arg(sql.trimmed(), q.lastError().text()));
        }
        const QStringList lines = manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        q.prepare(QStringLiteral("INSERT INTO TModule (ModuleID, TypeID, TLanguage, UsePlace, ModuleName, "
                                 "ModuleContent) VALUES (?, ?, ?, ?, ?, ?)"));
        // Starts at 1 because the first line is not a template row.
        for (qsizetype i = 1; i < lines.size() && result == 0; ++i) {
            // Trimming removes a carriage return from Windows line ends, but also outer tabs, so
            // the first and last column can't be empty.
            const QStringList cols = lines[i].trimmed().split(QLatin1Char('\t'));
            if (cols.size() != 6) {
                result = fail(QStringLiteral("templates.tsv line %1: six columns expected").arg(i + 1));
                break;
            }
            // The sixth column names an HTML file in the template folder; its converted content is
            // stored, not the name.
            const QString html = readText(templates.filePath(cols[5]), &ok);
            if (!ok) {
                result = fail(QStringLiteral("cannot read %1").arg(cols[5]));
                break;
            }
            QTextDocument document;
            BodyFormat::prepare(document);
            document.setHtml(html);
            // Values fill the question marks in order, and after exec() the next template starts
            // again at the first one.
            q.addBindValue(cols[0].toInt());
            q.addBindValue(cols[1]);
            q.addBindValue(cols[2]);
            q.addBindValue(cols[3]);
            q.addBindValue(cols[4]);
            q.addBindValue(BodyFormat::toBytes(document));
            if (!q.exec())
                result = fail(QStringLiteral("template %1: %2").arg(cols[0], q.lastError().text()));
        }
        // The layout file is version 1; later versions are added as older files get them.
        if (result == 0 && !q.exec(QStringLiteral("PRAGMA user_version = 1")))
            result = fail(q.lastError().text());
        // Layout, templates and version number are committed together, or not at all.
        if (result == 0)
            db.commit();
        // Releases the prepared statement before the upgrade changes the same database.
        q.finish();
        QString upgradeError;
        if (result == 0 && !SchemaUpgrade::upgrade(db, 1, &upgradeError))
            result = fail(upgradeError);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    if (result != 0) {
        QFile::remove(building);
        return result;
    }
    // QFile::rename() does not replace an existing file, so the old output has to go first.
    QFile::remove(output);
    if (!QFile::rename(building, output))
        return fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
