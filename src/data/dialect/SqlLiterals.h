#pragma once

#include "SqlEngine.h"

#include <QDateTime>
#include <QString>

// Literal and condition builders for hand-composed SQL. Every text value put
// into a statement goes through QuoteSql, every date through SqlDateLiteral.
// SQL Server gets the texts the framework always used; SQLite and
// PostgreSQL get ISO dates, which compare correctly there.

// 'text' with every ' doubled.
QString QuoteSql(const QString& text);

// The date part of `dateTime` as a literal: SQL Server 'MM.dd.yyyy',
// SQLite the canonical stored text 'yyyy-MM-dd 00:00:00', PostgreSQL
// 'yyyy-MM-dd'.
QString SqlDateLiteral(SqlEngine engine, const QDateTime& dateTime);
QString SqlDateLiteral(SqlEngine engine, const QDate& date);

// The time formatted with the Qt `format` ("HH:mm:ss" when empty) in quotes;
// the same on every engine, since it is compared with text such as
// CONVERT(NVARCHAR(10), x, 8).
QString SqlTimeLiteral(SqlEngine engine, const QString& format, const QTime& time);

// The number's text with "." as decimal separator; NULL for NaN and
// infinities, which no engine reads as a number.
QString SqlFloatLiteral(double value);

// " (SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('A','B') )) "
// for the comma-separated branch codes ",A,B,"; " 1=1 " for none.
QString SqlBranchCondition(const QString& branchCodes);

// "(COL LIKE '%,A,%') OR (COL LIKE '%,B,%') OR  ISNULL(COL,'')=''" for the
// codes ",A,B,": rows whose comma-framed list holds one of the codes, or is
// empty. Empty text for no codes.
QString SqlCodeListCondition(const QString& codes, const QString& column);

// ç Ç ş Ş ı İ ğ Ğ ü Ü ö Ö -> c C s S i I g G u U o O.
QString FoldTurkishLetters(const QString& text);

// Upper case by Turkish rules (i -> İ, ı -> I), as the Turkish_CI_AS
// collation does it; the UPPER shims use it.
QString TurkishUpper(const QString& text);

// The canonical date-time text on SQLite, "yyyy-MM-dd HH:mm:ss" in local
// time: what GETDATE() gives there and what values bound to date-time
// columns must be, since SQLite compares them as text.
QString sqliteDateTimeText(const QDateTime& dateTime);

// Reads a stored date-time text back: "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]"
// (also with "T"), or "HH:mm[:ss]" (on 1900-01-01). Invalid when unreadable.
QDateTime parseSqlDateTimeText(const QString& text);
