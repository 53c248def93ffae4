#pragma once

#include "TFStdDev.h"

class TDDSet;

// The audit log viewer "Log Listesi" on the view LOGLISTESI: read-only,
// newest first, one row's full content on the record page, and a deleted
// record put back into its table from its log row.
class TFLog : public TFStdDev
{
    Q_OBJECT

public:
    explicit TFLog(QWidget* parent = nullptr);

    // "Silinen Kayıdı Geri Al" on the focused row.
    void RestoreDeletedRecord();
    // "SQL Rapor Tasarıma Gönder": the focused row's statement into the
    // query report designer.
    void SendSqlToReportDesign();

protected:
    bool readOnlyMaster() const override { return true; }
    void AEkleExecute() override {}
    void ASilExecute() override {}
    void ACogaltExecute() override {}
    void AYenileExecute() override { RecordShow(); }
    void ASecExecute() override;
};

// The INSERT that puts a deleted record back: `content` is the ICERIK1 of
// its "SIL" log row ("NAME        : value" lines), `table` the dataset
// opened on "SELECT TOP 0 * FROM <table>" (its fields decide which lines
// are used and how each value is written). Empty when no line is usable.
QString DeletedRecordInsert(const QString& tableName, const TDDSet& table, const QString& content);

// The statement a log row holds: ICERIK1 of an "SQL" row (its double
// quotes back to single ones), or DEGISIKLIK of a statement the report
// designer ran ("UPDDEL" on "SQL"); empty for other rows.
QString LoggedStatement(const QString& operation, const QString& area, const QString& content,
                        const QString& change);

// The rights level a user needs to put a deleted row of `tableName` back:
// that of adding, and that of the user editor for the users and rights.
int RestoreLevel(const QString& tableName);
