/*
 * Checks, as text only, how translateTsql rewrites T-SQL for SQLite and PostgreSQL, which inputs
 * it must return unchanged, and that string literals come through untouched on both engines. Each
 * `_data` slot fills a QTest table whose rows its same-named slot reads with QFETCH. It also
 * checks that the MSSQL dialect leaves text alone, and how engineTableName strips names.
 * SqlTranslationCache is always compared against a fresh translateTsql call, so any cached result
 * must equal the uncached one. Its size checks watch bytes() against the bound given to the
 * constructor.
 */
#include "SqlDialect.h"
#include "SqlTranslationCache.h"
#include "SqlTranslator.h"

#include <QtTest>

// Text-level checks of the translation: the shapes that must come out, and
// what must never change. Whether the results run and give the right rows
// is the corpus test's business.
class TestSqlTranslator : public QObject
{
    Q_OBJECT

private slots:
    void translates_data();
    void translates();
    void passesUnchanged_data();
    void passesUnchanged();
    void keepsLiteralsByteIdentical_data();
    void keepsLiteralsByteIdentical();
    void mssqlIsUntouched();
    void engineTableNames();
    void cacheKeysOnEngineAndExactText();
    void cacheKeepsRecentStatementsWithinItsBound();
};

void TestSqlTranslator::translates_data()
{
    // The engine travels as an int and is turned back into SqlEngine in translates().
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("expected");
    const int lite = int(SqlEngine::SQLite), pg = int(SqlEngine::PostgreSQL);

    // Only a plain positive integer length takes the built-in form, negated as the start:
    // RIGHT(x,10) gives substr(x,-10), and the blanks inside the call stay where they were ("AD, 2
    // " gives "AD, -2 ").
    QTest::newRow("sqlite RIGHT with a literal length is built-in substr")
        << lite << "SELECT MID FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)='1' AND RIGHT(AD, 2 )='x'"
        << "SELECT MID FROM MISAFIR WHERE substr(RTRIM(TEL1),-10)='1' AND substr(AD, -2 )='x'";
    // Every length here that is not a plain positive integer (a column, 0, -1, 1.5, 2+1) goes to
    // kjx_right instead, and LEFT goes to kjx_left even with the literal length 1.
    QTest::newRow("sqlite RIGHT of other lengths and LEFT become shims")
        << lite
        << "SELECT RIGHT(AD,N), RIGHT(AD,0), RIGHT(AD,-1), RIGHT(AD,1.5), RIGHT(AD,2+1), "
           "LEFT(AD,1) FROM MISAFIR"
        << "SELECT kjx_right(AD,N), kjx_right(AD,0), kjx_right(AD,-1), kjx_right(AD,1.5), "
           "kjx_right(AD,2+1), kjx_left(AD,1) FROM MISAFIR";
    // LEFT and RIGHT used as join words, with no parenthesis after them, must not be taken for the
    // functions.
    QTest::newRow("sqlite LEFT JOIN stays a join")
        << lite << "SELECT * FROM A LEFT JOIN B ON A.X=B.X RIGHT OUTER JOIN C ON 1=1"
        << "SELECT * FROM A LEFT JOIN B ON A.X=B.X RIGHT OUTER JOIN C ON 1=1";
    QTest::newRow("pg RIGHT is native")
        << pg << "SELECT MID FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)='1'"
        << "SELECT MID FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)='1'";
    QTest::newRow("ISNULL") << pg << "SELECT * FROM T WHERE ISNULL(ONAYLANDI,0)=1"
                            << "SELECT * FROM T WHERE COALESCE(ONAYLANDI,0)=1";
    // Bracketed and double-quoted names both come out double-quoted in lower case, matching how
    // PostgreSQL folds unquoted names, so [USER] becomes "user" and "KodU" becomes "kodu"; the dbo
    // schema is dropped.
    QTest::newRow("pg brackets fold like unquoted names")
        << pg << "SELECT [USER],[TABLE] FROM [dbo].[LOG] WHERE \"KodU\"=1"
        << "SELECT \"user\",\"table\" FROM \"log\" WHERE \"kodu\"=1";
    QTest::newRow("sqlite keeps brackets, drops dbo") << lite << "SELECT * FROM dbo.[USER]"
                                                      << "SELECT * FROM [USER]";
    QTest::newRow("N prefix") << lite << "SELECT N'çağrı'"
                              << "SELECT 'çağrı'";
    // The LIMIT goes at the end of the statement but before its trailing blank, which is kept.
    QTest::newRow("TOP") << lite << "SELECT TOP 100 * FROM T ORDER BY ID DESC "
                         << "SELECT * FROM T ORDER BY ID DESC LIMIT 100 ";
    QTest::newRow("TOP (n) DISTINCT") << lite << "SELECT DISTINCT TOP (5) A FROM T"
                                      << "SELECT DISTINCT A FROM T LIMIT 5";
    // In a sub-query the LIMIT closes that sub-query, placed before its own closing parenthesis
    // and not at the end of the whole statement.
    QTest::newRow("TOP in a sub-query")
        << pg << "SELECT * FROM T WHERE ID IN (SELECT TOP 1 ID FROM U ORDER BY ID) AND 1=1"
        << "SELECT * FROM T WHERE ID IN (SELECT ID FROM U ORDER BY ID LIMIT 1) AND 1=1";
    // The LIMIT must come before the line comment, or the comment would swallow it; the comment
    // and its newline stay.
    QTest::newRow("TOP before a trailing comment") << lite << "SELECT TOP 2 A FROM T -- last two\n"
                                                   << "SELECT A FROM T LIMIT 2 -- last two\n";
    QTest::newRow("TOP PERCENT is left alone") << lite << "SELECT TOP 5 PERCENT A FROM T"
                                               << "SELECT TOP 5 PERCENT A FROM T";
    // A + that has a string literal or another concatenation on either side becomes ||, inside
    // function arguments too; CHARINDEX itself is not renamed here.
    QTest::newRow("string +")
        << pg
        << "SELECT SUBEKODU+' '+SUBEADI FROM SUBELER WHERE CHARINDEX(','+SUBEKODU+',',',A,')>0"
        << "SELECT SUBEKODU||' '||SUBEADI FROM SUBELER WHERE CHARINDEX(','||SUBEKODU||',',',A,')>0";
    QTest::newRow("numeric + stays")
        << lite << "UPDATE SAYACLAR SET SIRANO = ISNULL(SIRANO,0) + 1 WHERE [TABLENAME] = 'X'"
        << "UPDATE SAYACLAR SET SIRANO = COALESCE(SIRANO,0) + 1 WHERE [TABLENAME] = 'X'";
    // A text function's result on one side is enough to make it ||, while two bare column names
    // keep +.
    QTest::newRow("text function + column") << lite << "SELECT RTRIM(AD)+SOYAD, A+B FROM T"
                                            << "SELECT RTRIM(AD)||SOYAD, A+B FROM T";
    // A parenthesised group carries its kind outward: (AD + ' ') is text, so the + after it
    // becomes || as well, while (A + 1) stays numeric.
    QTest::newRow("parenthesised concatenation")
        << lite << "SELECT (AD + ' ') + SOYAD, (A + 1) + B FROM T"
        << "SELECT (AD || ' ') || SOYAD, (A + 1) + B FROM T";
    QTest::newRow("sqlite GETDATE is local canonical text") << lite << "SELECT GETDATE()"
                                                            << "SELECT datetime('now','localtime')";
    // The unit of DATEDIFF ends up single-quoted whether it came as a bare word or in double
    // quotes; the function name itself is kept.
    QTest::newRow("DATEDIFF unit word and Access form")
        << lite << "SELECT DATEDIFF(d,A,B), DATEDIFF(\"d\",A,B)"
        << "SELECT DATEDIFF('d',A,B), DATEDIFF('d',A,B)";
    QTest::newRow("pg UPPER is the Turkish shim")
        << pg << "SELECT REPLACE(UPPER(FORM),'Ç','C') FROM USERD"
        << "SELECT REPLACE(kjx_upper(FORM),'Ç','C') FROM USERD";
    // LIKE becomes ILIKE, and COLLATE kjx_turkce is placed after each pattern, including after NOT
    // ... LIKE; the N prefix is dropped as elsewhere.
    QTest::newRow("pg LIKE matches Turkish text whatever the case")
        << pg << "SELECT AD FROM MISAFIR WHERE SOYAD LIKE N'şah%' AND NOT AD LIKE 'x'"
        << "SELECT AD FROM MISAFIR WHERE SOYAD ILIKE 'şah%' COLLATE kjx_turkce AND NOT AD ILIKE "
           "'x' COLLATE kjx_turkce";
    QTest::newRow("sqlite LIKE stays (the program's connection matches it)")
        << lite << "SELECT AD FROM MISAFIR WHERE SOYAD LIKE 'şah%'"
        << "SELECT AD FROM MISAFIR WHERE SOYAD LIKE 'şah%'";
    // Style 8 becomes a strftime time format, and the NVARCHAR(10) width becomes substr(..., 1,
    // 10).
    QTest::newRow("CONVERT style 8")
        << lite << "SELECT SUBSTRING(CONVERT(NVARCHAR(10),SAAT,8),1,5) FROM T"
        << "SELECT SUBSTRING(substr(strftime('%H:%M:%S', SAAT), 1, 10),1,5) FROM T";
    // On SQLite the CAST to DATETIME around the conversion becomes datetime(...), and style 126
    // uses the T-separated format.
    QTest::newRow("CAST of CONVERT 126 to DATETIME")
        << lite << "SELECT CAST(CONVERT(NVARCHAR(10),[TARIH],126) AS DATETIME) FROM T"
        << "SELECT datetime(substr(strftime('%Y-%m-%dT%H:%M:%S', [TARIH]), 1, 10)) FROM T";
    // CONVERT(type, value) is turned round into CAST(value AS type), with the types mapped as in
    // the CAST cases.
    QTest::newRow("pg CAST types")
        << pg << "SELECT CAST(A AS NVARCHAR(10)), CAST(B AS DATETIME), CONVERT(INT, C) FROM T"
        << "SELECT CAST(A AS varchar(10)), CAST(B AS timestamp), CAST(C AS integer) FROM T";
    // The sysobjects guard folds into CREATE TABLE IF NOT EXISTS, leaving a leading blank. The int
    // IDENTITY column becomes the INTEGER PRIMARY KEY AUTOINCREMENT, so the separate key on that
    // column goes. Type brackets, ON [PRIMARY] and dbo are removed, and bit and nvarchar map to
    // INTEGER and VARCHAR.
    QTest::newRow("sqlite TAPILOG guard")
        << lite
        << "if not exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[TAPILOG]') "
           "and OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE [dbo].TAPILOG ( [ID] [int] "
           "IDENTITY(1,1) NOT NULL, [TARIH] [datetime] NULL,[ARAYANNO] [nvarchar](50) "
           "NULL,ONAYLANDI BIT NULL,CONSTRAINT [PK_TAPILOG] PRIMARY KEY CLUSTERED(\t[ID] ASC) ON "
           "[PRIMARY]) ON [PRIMARY]"
        << " CREATE TABLE IF NOT EXISTS TAPILOG ( [ID] INTEGER PRIMARY KEY AUTOINCREMENT  NOT "
           "NULL, [TARIH] DATETIME NULL,[ARAYANNO] VARCHAR(50) NULL,ONAYLANDI INTEGER NULL) ";
    // The PostgreSQL guard becomes a DO block tagged $kjx$ that checks information_schema.tables
    // in the current schema for the lower-cased name 't'. The trailing line comment gets a newline
    // so that "; END IF" is not commented out. IDENTITY becomes GENERATED BY DEFAULT AS IDENTITY,
    // and bit, image, ntext, float and tinyint map as shown.
    QTest::newRow("pg guard is a DO block")
        << pg
        << "if not exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[T]') and "
           "OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE [dbo].T ( [ID] [int] "
           "IDENTITY(1,1) NOT NULL, B bit, C image, D ntext, E float, F tinyint) -- new"
        << "DO $kjx$ BEGIN IF NOT EXISTS (SELECT * FROM information_schema.tables WHERE "
           "table_schema = current_schema() AND table_type = 'BASE TABLE' AND table_name = 't'"
           "\n) THEN CREATE TABLE T ( \"id\" integer GENERATED BY DEFAULT AS IDENTITY  NOT NULL, "
           "B smallint, C bytea, D text, E double precision, F smallint) -- new\n; END IF; END "
           "$kjx$";
    // The identity column is still the one that becomes the integer key, so the declared PRIMARY
    // KEY on KODU is rewritten as UNIQUE, with blanks left where CLUSTERED was.
    QTest::newRow("sqlite key on another column than the identity becomes unique")
        << lite
        << "CREATE TABLE U (ID int IDENTITY(1,1), KODU nvarchar(15) NOT NULL, "
           "CONSTRAINT PK_U PRIMARY KEY CLUSTERED (KODU))"
        << "CREATE TABLE U (ID INTEGER PRIMARY KEY AUTOINCREMENT , KODU VARCHAR(15) NOT NULL, "
           "CONSTRAINT PK_U UNIQUE   (KODU))";
    // A primary key and a unique constraint added later on the same column collapse into a single
    // CREATE UNIQUE INDEX IF NOT EXISTS, named after the first constraint.
    QTest::newRow("sqlite keys added later become one unique index")
        << lite
        << "ALTER TABLE [dbo].[OTEL] WITH NOCHECK ADD CONSTRAINT [PK_OTEL] PRIMARY KEY  "
           "CLUSTERED \t( [OTEL] )  ON [PRIMARY] ,\tCONSTRAINT [IX_OTEL] UNIQUE  NONCLUSTERED "
           "\t(\t\t[OTEL] \t)  ON [PRIMARY] "
        << "CREATE UNIQUE INDEX IF NOT EXISTS \"PK_OTEL\" ON [OTEL] ([OTEL])";
    // PostgreSQL keeps ALTER TABLE and gives each constraint its own ADD, dropping WITH NOCHECK,
    // CLUSTERED and ON [PRIMARY] and lower-casing the quoted names.
    QTest::newRow("pg keys added later")
        << pg
        << "ALTER TABLE [dbo].[OTEL] WITH NOCHECK ADD CONSTRAINT [PK_OTEL] PRIMARY KEY  "
           "CLUSTERED ( [OTEL] )  ON [PRIMARY] , CONSTRAINT [IX_OTEL] UNIQUE  NONCLUSTERED "
           "( [OTEL] )  ON [PRIMARY] "
        << "ALTER TABLE \"otel\"  ADD CONSTRAINT \"pk_otel\" PRIMARY KEY   ( \"otel\" )   , ADD "
           "CONSTRAINT \"ix_otel\" UNIQUE   ( \"otel\" )   ";
    // The SYSCOLUMNS/SYSOBJECTS guard together with ALTER TABLE ... ADD becomes one call to
    // kjx_add_column, given the table, the column and the translated type as strings.
    QTest::newRow("sqlite column guard goes through its shim")
        << lite
        << "IF NOT EXISTS (SELECT * FROM SYSCOLUMNS INNER JOIN SYSOBJECTS ON SYSOBJECTS.id = "
           "SYSCOLUMNS.id  WHERE SYSCOLUMNS.NAME = 'VD' AND SYSOBJECTS.name = 'OTEL')  ALTER "
           "TABLE [OTEL] ADD VD NVARCHAR(30)"
        << "SELECT kjx_add_column('OTEL', 'VD', 'VARCHAR(30)')";
    // The view lookup becomes a sqlite_master query for type 'view', matching the name
    // case-insensitively.
    QTest::newRow("sqlite view guard")
        << lite
        << "select * from dbo.sysobjects where id = object_id(N'[dbo].[LOGLISTESI]') and "
           "OBJECTPROPERTY(id, N'IsView') = 1"
        << "SELECT * FROM sqlite_master WHERE type = 'view' AND name = 'LOGLISTESI' COLLATE "
           "NOCASE";
    QTest::newRow("pg CREATE DATABASE")
        << pg << "CREATE DATABASE [ORVANIXSETUP] COLLATE Turkish_CI_AS"
        << "CREATE DATABASE \"orvanixsetup\" ENCODING 'UTF8' TEMPLATE template0";
    // The file-size change becomes an empty DO block, so the statement still succeeds and does
    // nothing.
    QTest::newRow("pg ALTER DATABASE is a no-op")
        << pg << "ALTER  DATABASE [ORVANIXSETUP] MODIFY FILE (NAME = X, SIZE = 30MB)"
        << "DO $$BEGIN END$$";
    // sysdatabases is replaced by a sub-query over pg_database that exposes name and dbid and
    // leaves out templates. Its alias keeps the outer WHERE name='x' working unchanged.
    QTest::newRow("pg sysdatabases")
        << pg << "SELECT * FROM master.dbo.sysdatabases WHERE name='x'"
        << "SELECT * FROM (SELECT datname AS name, oid AS dbid FROM pg_database WHERE NOT "
           "datistemplate) AS sysdatabases WHERE name='x'";
    // UPDATE ... FROM with a join that names the target becomes a rowid IN sub-query over the same
    // FROM and WHERE; the leading blank is not kept here.
    QTest::newRow("UPDATE FROM a join naming the target")
        << lite
        << " UPDATE LANGSENTD SET TRANSLATION = 'x' FROM LANGSENT INNER JOIN LANGSENTD ON "
           "LANGSENT.LANGSENTID = LANGSENTD.LANGSENTID WHERE CTYPE=0"
        << "UPDATE LANGSENTD SET TRANSLATION = 'x'\nWHERE LANGSENTD.rowid IN (SELECT "
           "LANGSENTD.rowid FROM LANGSENT INNER JOIN LANGSENTD ON LANGSENT.LANGSENTID = "
           "LANGSENTD.LANGSENTID WHERE CTYPE=0\n)";
    // IF NOT EXISTS ... INSERT ... VALUES becomes INSERT ... SELECT of the same values WHERE NOT
    // EXISTS of the guard's query; the trailing semicolon and the N prefix are gone.
    QTest::newRow("sqlite data guard")
        << lite
        << "IF NOT EXISTS (SELECT * FROM [CONFIG] WHERE KEYNAME='A') INSERT INTO CONFIG "
           "(KEYNAME,VALUESTR) VALUES ('A',N'1');"
        << " INSERT INTO CONFIG (KEYNAME,VALUESTR) SELECT 'A','1'\nWHERE NOT EXISTS (SELECT * "
           "FROM [CONFIG] WHERE KEYNAME='A'\n)";
    QTest::newRow("sqlite view drop guard")
        << lite
        << "if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[V]') and "
           "OBJECTPROPERTY(id, N'IsView') = 1) drop view [dbo].[V]"
        << " drop view IF EXISTS [V]";
    // WITH (...) options, ON [PRIMARY] and TEXTIMAGE_ON are all removed, as is the key on the
    // identity column, leaving blanks at the end.
    QTest::newRow("sqlite storage options")
        << lite
        << "CREATE TABLE [dbo].[T] ([ID] [int] IDENTITY (1, 1) NOT NULL, [N] [ntext] NULL, "
           "CONSTRAINT [PK_T] PRIMARY KEY CLUSTERED ([ID]\tASC) WITH (PAD_INDEX = OFF) ON "
           "[PRIMARY]) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY] WITH (DATA_COMPRESSION = NONE)"
        << "CREATE TABLE [T] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL, [N] TEXT NULL)   ";
    // A constraint with no name is not understood, so the statement comes back as given.
    QTest::newRow("sqlite key without a name is not understood")
        << lite << "ALTER TABLE [T] ADD CONSTRAINT, UNIQUE ([A])"
        << "ALTER TABLE [T] ADD CONSTRAINT, UNIQUE ([A])";
    QTest::newRow("Jet ADD COLUMN") << lite << "ALTER TABLE [USER] ADD COLUMN MODUL1 SMALLINT"
                                    << "ALTER TABLE [USER] ADD COLUMN MODUL1 INTEGER";
    // PostgreSQL needs TYPE before the new type; unbracketed names keep their case here.
    QTest::newRow("pg column widened")
        << pg << "ALTER TABLE FORMLAR ALTER COLUMN TABSQL NVARCHAR(250)"
        << "ALTER TABLE FORMLAR ALTER COLUMN TABSQL TYPE varchar(250)";
    // Text already in PostgreSQL form must not get a second TYPE.
    QTest::newRow("pg own column type change")
        << pg << "ALTER TABLE formlar ALTER COLUMN tabsql TYPE varchar(100)"
        << "ALTER TABLE formlar ALTER COLUMN tabsql TYPE varchar(100)";
    // On SQLite a width change becomes SELECT 1, which runs and changes nothing.
    QTest::newRow("sqlite column widths are not kept")
        << lite << "ALTER TABLE FORMLAR ALTER COLUMN TABSQL NVARCHAR(250)"
        << "SELECT 1";
    // The table hint is removed, leaving two blanks where it stood.
    QTest::newRow("NOLOCK hint") << lite << "SELECT * FROM MISAFIR WITH (NOLOCK) WHERE MID=1"
                                 << "SELECT * FROM MISAFIR  WHERE MID=1";
    // In PostgreSQL an expression in an index column list has to be in its own parentheses, so it
    // gets an extra pair while the plain column AD does not.
    QTest::newRow("pg expression index")
        << pg << "CREATE INDEX IX_T1 ON dbo.MISAFIR (RIGHT(RTRIM(TEL1),10), AD)"
        << "CREATE INDEX IX_T1 ON MISAFIR ((RIGHT(RTRIM(TEL1),10)), AD)";
    QTest::newRow("sqlite expression index")
        << lite << "CREATE INDEX IX_T1 ON MISAFIR (RIGHT(RTRIM(TEL1),10))"
        << "CREATE INDEX IX_T1 ON MISAFIR (substr(RTRIM(TEL1),-10))";
}

void TestSqlTranslator::translates()
{
    QFETCH(int, engine);
    QFETCH(QString, tsql);
    QFETCH(QString, expected);
    // The comparison is on the exact text, so every blank and every case difference counts.
    QCOMPARE(translateTsql(tsql, SqlEngine(engine)), expected);
}

// What the translator cannot read or has nothing to do with comes back as
// it was, on both engines, so the database reports its own error.
void TestSqlTranslator::passesUnchanged_data()
{
    // Many rows below still hold [T] or other things a successful rewrite would change, so
    // identical output shows the whole statement fell back and was not partly rewritten.
    QTest::addColumn<QString>("tsql");
    QTest::newRow("plain select") << "SELECT  * FROM MISAFIR WHERE ( (MID=12) ) ";
    QTest::newRow("placeholder") << "SELECT  * FROM USERD WHERE KODU=:KODU ";
    QTest::newRow("unterminated literal") << "SELECT 'abc FROM [T]";
    QTest::newRow("unterminated bracket") << "SELECT [abc FROM T";
    QTest::newRow("unbalanced parenthesis") << "SELECT ISNULL(A,0 FROM [T]";
    QTest::newRow("stray closing parenthesis") << "SELECT A) FROM [T]";
    QTest::newRow("unterminated comment") << "SELECT [A] /* FROM T";
    // An IF on a variable is not one of the guard forms the translator recognises.
    QTest::newRow("unknown guard") << "IF @X = 1 SELECT [A] FROM T";
    QTest::newRow("Jet crosstab") << "TRANSFORM SUM(A) SELECT B FROM T GROUP BY B PIVOT C";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   \t\r\n";
}

// Both engines must return the very same text, including the empty and all-blank rows.
void TestSqlTranslator::passesUnchanged()
{
    QFETCH(QString, tsql);
    QCOMPARE(translateTsql(tsql, SqlEngine::SQLite), tsql);
    QCOMPARE(translateTsql(tsql, SqlEngine::PostgreSQL), tsql);
}

void TestSqlTranslator::keepsLiteralsByteIdentical_data()
{
    QTest::addColumn<QString>("literal");
    QTest::newRow("keywords") << "'SELECT TOP 5 ISNULL(a,b) + RIGHT(x,1) [USER] dbo.T'";
    // A doubled quote, comment markers and double quotes inside a literal must not be read as
    // syntax.
    QTest::newRow("quotes and comments") << "'it''s -- not /* a */ comment \"X\"'";
    QTest::newRow("guard text")
        << "'if not exists (select * from dbo.sysobjects) CREATE TABLE [dbo].T (A int)'";
    QTest::newRow("turkish") << "'Çağrı Geldi İĞÜŞÖÇ ığüşöç'";
    // In T-SQL a backslash is an ordinary character, so this literal ends at the quote after its
    // last backslash.
    QTest::newRow("backslashes") << "'C:\\KJX\\DB\\'";
}

// Each literal is placed into three statements, several times each and once behind N. The test
// passes when the output holds exactly as many copies of the literal as the input.
void TestSqlTranslator::keepsLiteralsByteIdentical()
{
    QFETCH(QString, literal);
    const QString statements[] = {
        QStringLiteral("SELECT TOP 3 %1 + A FROM [dbo].[T] WHERE ISNULL(B,%1)=%1"),
        QStringLiteral("INSERT INTO [LOG] ([USER],ICERIK1) VALUES (%1, N%1)"),
        QStringLiteral("UPDATE TAPILOG SET ARAMANOTU=%1,ONAYLANDI=1 WHERE ID=012"),
    };
    for (const QString& s : statements) {
        const QString tsql = s.arg(literal);
        for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
            const QString out = translateTsql(tsql, e);
            // Occurrences are counted rather than whole texts compared, because the rest of each
            // statement is rewritten; a literal altered in any copy lowers the count.
            QVERIFY2(out.count(literal) == tsql.count(literal), qPrintable(out));
        }
    }
}

// A dialect created for MSSQL returns its input exactly and reports MSSQL as its engine.
void TestSqlTranslator::mssqlIsUntouched()
{
    const auto d = SqlDialect::create(SqlEngine::MSSQL);
    const QString tsql = QStringLiteral("SELECT TOP 1 * FROM [dbo].[USER] WHERE ISNULL(A,0)=1");
    QCOMPARE(d->translate(tsql), tsql);
    QCOMPARE(d->engine(), SqlEngine::MSSQL);
}

void TestSqlTranslator::engineTableNames()
{
    // PostgreSQL drops dbo and the brackets and lower-cases the name; SQLite drops the same parts
    // and keeps the case.
    QCOMPARE(engineTableName(QStringLiteral("[dbo].[TAPILOG]"), SqlEngine::PostgreSQL),
             QStringLiteral("tapilog"));
    QCOMPARE(engineTableName(QStringLiteral("dbo.[USER]"), SqlEngine::SQLite),
             QStringLiteral("USER"));
    QCOMPARE(engineTableName(QStringLiteral("LOG"), SqlEngine::SQLite), QStringLiteral("LOG"));
}

// A statement seen before gives what a fresh translation gives, for its own
// engine: the same text for the other engine, or a text differing only in a
// literal or in case, is a statement of its own.
void TestSqlTranslator::cacheKeysOnEngineAndExactText()
{
    // The statements below differ from one another only in case, a literal or a trailing blank,
    // and they also include a guard, a pass-through and an unterminated literal.
    SqlTranslationCache cache;
    const QString statements[] = {
        QStringLiteral("SELECT TOP 1 [USER] FROM dbo.[USER] WHERE ISNULL(A,0)=1"),
        QStringLiteral("select top 1 [user] from dbo.[USER] where isnull(a,0)=1"),
        QStringLiteral("SELECT TOP 1 [USER] FROM dbo.[USER] WHERE ISNULL(A,0)=2"),
        QStringLiteral("SELECT TOP 1 [USER] FROM dbo.[USER] WHERE ISNULL(A,0)=2 "),
        QStringLiteral("SELECT MID FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)='5321234567'"),
        QStringLiteral("if not exists (select * from dbo.sysobjects where id = "
                       "object_id(N'[dbo].[T]') and OBJECTPROPERTY(id, N'IsUserTable') = 1) "
                       "CREATE TABLE [dbo].T ( [ID] [int] IDENTITY(1,1) NOT NULL)"),
        QStringLiteral("SELECT  * FROM MISAFIR WHERE ( (MID=12) ) "),
        QStringLiteral("SELECT 'abc FROM [T]"),
    };
    // The first round fills the cache and the second reads from it, each round over all three
    // engines, so every hit is checked against a fresh translation.
    for (int round = 0; round < 2; ++round)
        for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL, SqlEngine::MSSQL})
            for (const QString& tsql : statements)
                QCOMPARE(cache.translate(tsql, e), translateTsql(tsql, e));
    QVERIFY(cache.contains(statements[0], SqlEngine::PostgreSQL));
    // A statement that was never given, differing only by a trailing blank, is not found, so keys
    // are not trimmed.
    QVERIFY(!cache.contains(statements[0] + QLatin1Char(' '), SqlEngine::PostgreSQL));
}

void TestSqlTranslator::cacheKeepsRecentStatementsWithinItsBound()
{
    // bound is the cache's capacity in whatever unit bytes() reports.
    constexpr qsizetype bound = 64 * 1024;
    SqlTranslationCache cache(bound);
    const QString hot = QStringLiteral("SELECT TOP 1 * FROM [CONFIG] WHERE KEYNAME='hot'");
    const QString first = QStringLiteral("SELECT TOP 1 * FROM [LOG] WHERE LOGID=0");
    // first is translated once and never again, so it becomes the oldest entry.
    QVERIFY(!cache.translate(first, SqlEngine::SQLite).isEmpty());
    // Far more distinct statements than fit: the statement run between them
    // stays, the old ones give way, and the kept texts stay within the bound.
    for (int i = 1; i < 5000; ++i) {
        // LOGID=1 to 4999 give 4999 statements that each differ in text, far more than fit within
        // the bound.
        const QString tsql = QStringLiteral("SELECT TOP 1 * FROM [LOG] WHERE LOGID=%1").arg(i);
        QCOMPARE(cache.translate(tsql, SqlEngine::SQLite), translateTsql(tsql, SqlEngine::SQLite));
        // hot is asked for right after each new statement, so it stays the most recent entry.
        QCOMPARE(cache.translate(hot, SqlEngine::SQLite), translateTsql(hot, SqlEngine::SQLite));
        // The bound must hold after every insertion, not only at the end.
        QVERIFY(cache.bytes() <= bound);
    }
    QVERIFY(cache.contains(hot, SqlEngine::SQLite));
    QVERIFY(!cache.contains(first, SqlEngine::SQLite));
    // A statement larger than the whole cache is translated, and not kept.
    const QString huge = QStringLiteral("SELECT TOP 1 A FROM T WHERE B IN ('%1')")
                             .arg(QString(bound, QLatin1Char('x')));
    QCOMPARE(cache.translate(huge, SqlEngine::SQLite), translateTsql(huge, SqlEngine::SQLite));
    // The oversized statement is not stored, and storing nothing means hot is not pushed out
    // either.
    QVERIFY(!cache.contains(huge, SqlEngine::SQLite));
    QVERIFY(cache.contains(hot, SqlEngine::SQLite));
}

QTEST_GUILESS_MAIN(TestSqlTranslator)
#include "tst_sql_translator.moc"
