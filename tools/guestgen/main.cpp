// Fills the MISAFIR table of a database with generated guests, for
// benchmarks and load tests: guestgen DRIVER DATABASE COUNT [HOST PORT USER]
#include "GuestGenerator.h"

#include <QCoreApplication>
#include <QSqlError>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4) {
        fprintf(stderr, "usage: guestgen QSQLITE|QPSQL DATABASE COUNT [HOST PORT USER]\n");
        return 2;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(a[1]);
    db.setDatabaseName(a[2]);
    if (a.size() >= 7) {
        db.setHostName(a[4]);
        db.setPort(a[5].toInt());
        db.setUserName(a[6]);
    }
    if (!db.open()) {
        fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QString error;
    if (!GenerateGuests(db, a[3].toInt(), 1000, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
