/*
 * Provides SQL Server-style functions to a connection. For SQLite, C callbacks working directly on
 * UTF-8 bytes are registered from the kSqliteShims table, together with a Turkish collation. These
 * add RIGHT, LEFT, LEN, CHARINDEX, the date functions and the kjx_add_column guard, and they
 * replace upper and like with Turkish-aware versions. For PostgreSQL, the kPgShims statements run
 * in one transaction, serialised between programs by an advisory lock. A version function created
 * last tells later connections the work is done, so they only read pg_proc. Date-part names and
 * boundary counting follow SQL Server in both engines.
 */
#include "SqlShims.h"

#include "SqlLiterals.h"
#include "SqlTranslator.h"
#include "TurkishText.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// ---- UTF-8 helpers: the shims work on the bytes SQLite hands over.

bool isLead(unsigned char c)
{
    // A continuation byte looks like 10xxxxxx. Every other byte starts a code point, so counting
    // these bytes counts characters.
    return (c & 0xC0) != 0x80;
}

// Byte offset of the code point `count` code points from the start.
int advance(const unsigned char* s, int len, int count)
{
    int i = 0;
    // Each step passes one lead byte and its continuation bytes, stopping at len. For "çay", where
    // ç takes 2 bytes, advance(s,4,1) returns 2; a count beyond the text returns len.
    while (i < len && count > 0) {
        ++i;
        while (i < len && !isLead(s[i]))
            ++i;
        --count;
    }
    return i;
}

int codePoints(const unsigned char* s, int len)
{
    int n = 0;
    for (int i = 0; i < len; ++i)
        n += isLead(s[i]);
    return n;
}

// RIGHT(x, n) / LEFT(x, n): NULL in, NULL out; n below 1 gives ''.
void rightLeft(sqlite3_context* ctx, sqlite3_value** argv, bool right)
{
    // As in SQL Server, a NULL text or length gives NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto* s = sqlite3_value_text(argv[0]);
    const int len = sqlite3_value_bytes(argv[0]);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n <= 0)
        return sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    const int total = codePoints(s, len);
    // When n reaches the character count the whole text is returned, so the int(n) casts below
    // only see n below total.
    if (n >= total)
        return sqlite3_result_text(ctx, reinterpret_cast<const char*>(s), len, SQLITE_TRANSIENT);
    if (right) {
        // RIGHT skips the first total-n characters. RIGHT('çorba',2) has total 5, skips 3
        // characters (4 bytes) and gives "ba".
        const int from = advance(s, len, total - int(n));
        return sqlite3_result_text(ctx, reinterpret_cast<const char*>(s) + from, len - from,
                                   SQLITE_TRANSIENT);
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(s), advance(s, len, int(n)),
                        SQLITE_TRANSIENT);
}

void sqlRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    rightLeft(ctx, argv, true);
}

void sqlLeft(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    rightLeft(ctx, argv, false);
}

// LEN(x): characters without the trailing blanks.
void sqlLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto* s = sqlite3_value_text(argv[0]);
    int len = sqlite3_value_bytes(argv[0]);
    // Only trailing spaces are dropped, so LEN('  ab  ') is 4.
    while (len > 0 && s[len - 1] == ' ')
        --len;
    sqlite3_result_int(ctx, codePoints(s, len));
}

// CHARINDEX(needle, haystack[, start]): 1-based position, 0 when absent.
void sqlCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const auto* needle = sqlite3_value_text(argv[0]);
    const int nlen = sqlite3_value_bytes(argv[0]);
    const auto* hay = sqlite3_value_text(argv[1]);
    const int hlen = sqlite3_value_bytes(argv[1]);
    // As in SQL Server, a start below 1 searches from the first character.
    sqlite3_int64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1)
        start = 1;
    // An empty needle finds nothing and gives 0.
    if (nlen == 0 || !needle || !hay)
        return sqlite3_result_int(ctx, 0);
    // start-1 characters are skipped. The clamp to hlen comes before the int cast, so a huge start
    // cannot overflow, and advance then stops at the end. The byte search cannot land
    // mid-character, since a UTF-8 needle begins with a lead byte.
    const int from = advance(hay, hlen, int(std::min<sqlite3_int64>(start - 1, hlen)));
    const void* hit = memmem(hay + from, size_t(hlen - from), needle, size_t(nlen));
    if (!hit)
        return sqlite3_result_int(ctx, 0);
    const int byte = int(static_cast<const unsigned char*>(hit) - hay);
    // The byte offset converts back to characters: in "çay", "a" sits at byte 2 after one
    // character, so the result is 2.
    sqlite3_result_int(ctx, codePoints(hay, byte) + 1);
}

// UPPER by Turkish rules (i -> İ, ı -> I), as under Turkish_CI_AS.
void sqlUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto* s = sqlite3_value_text(argv[0]);
    const int len = sqlite3_value_bytes(argv[0]);
    bool simple = true;
    // The fast path covers pure ASCII without 'i', which needs no Turkish rule: a-z shift by 32
    // into a buffer that SQLite releases with sqlite3_free.
    for (int i = 0; i < len && simple; ++i)
        simple = s[i] < 0x80 && s[i] != 'i';
    if (simple) {
        char* out = static_cast<char*>(sqlite3_malloc(len + 1));
        if (!out)
            return sqlite3_result_error_nomem(ctx);
        for (int i = 0; i < len; ++i)
            out[i] = (s[i] >= 'a' && s[i] <= 'z') ? char(s[i] - 32) : char(s[i]);
        out[len] = 0;
        return sqlite3_result_text(ctx, out, len, sqlite3_free);
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the temporary QByteArray is destroyed.
    const QByteArray up =
        TurkishUpper(QString::fromUtf8(reinterpret_cast<const char*>(s), len)).toUtf8();
    sqlite3_result_text(ctx, up.constData(), int(up.size()), SQLITE_TRANSIENT);
}

QByteArray turkishLowerOf(sqlite3_value* v)
{
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return TurkishLower(QString::fromUtf8(s, sqlite3_value_bytes(v))).toUtf8();
}

// X LIKE Y [ESCAPE Z] as SQL Server's Turkish collation matches it: case
// does not count, and i/İ and ı/I are the pairs. Both sides are lowered by
// Turkish rules, and SQLite's own matcher does the rest.
void sqlTurkishLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    // An escape of 0 tells sqlite3_strlike there is no escape character.
    unsigned int escape = 0;
    if (argc == 3) {
        const QString e =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])),
                              sqlite3_value_bytes(argv[2]));
        // The length is counted in UTF-16 units, so the escape must be exactly one unit.
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = e.at(0).unicode();
    }
    // SQLite calls like(pattern, subject) for "subject LIKE pattern", so argv[0] is the pattern.
    // Both sides are lowered before the match.
    const QByteArray pattern = turkishLowerOf(argv[0]);
    const QByteArray subject = turkishLowerOf(argv[1]);
    // sqlite3_strlike returns 0 on a match, which becomes 1, and anything else becomes 0.
    sqlite3_result_int(ctx, sqlite3_strlike(pattern.constData(), subject.constData(), escape) == 0);
}

int turkishCollation(void*, int na, const void* a, int nb, const void* b)
{
    // CompareTurkish's sign decides the order. The lengths are passed because SQLite's collation
    // buffers are not NUL-terminated.
    return CompareTurkish(QString::fromUtf8(static_cast<const char*>(a), na),
                          QString::fromUtf8(static_cast<const char*>(b), nb));
}

QDateTime valueDateTime(sqlite3_value* v)
{
    // An unreadable text gives an invalid QDateTime, which every caller turns into NULL.
    return parseSqlDateTimeText(QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
}

// SQL Server's date parts and their abbreviations.
enum class DatePart
{
    Unknown,
    Year,
    Quarter,
    Month,
    Day,
    Week,
    Hour,
    Minute,
    Second
};

DatePart datePart(sqlite3_value* v)
{
    // Units compare case-free, so 'MM' and 'Month' both give Month. As in SQL Server, 'm' is
    // month, 'n' is minute, and 'y' and 'dayofyear' count days.
    const QString unit =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v))).toLower();
    auto in = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (unit == QLatin1String(n))
                return true;
        return false;
    };
    if (in({"year", "yy", "yyyy"}))
        return DatePart::Year;
    if (in({"quarter", "qq", "q"}))
        return DatePart::Quarter;
    if (in({"month", "mm", "m"}))
        return DatePart::Month;
    if (in({"day", "dd", "d", "dayofyear", "dy", "y"}))
        return DatePart::Day;
    if (in({"week", "wk", "ww"}))
        return DatePart::Week;
    if (in({"hour", "hh"}))
        return DatePart::Hour;
    if (in({"minute", "mi", "n"}))
        return DatePart::Minute;
    if (in({"second", "ss", "s"}))
        return DatePart::Second;
    return DatePart::Unknown;
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// DATEADD(unit, n, date): the canonical text of the moved date.
void sqlDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QDateTime d = valueDateTime(argv[2]);
    if (!d.isValid())
        return sqlite3_result_null(ctx);
    // Naive local times: moved as UTC so no daylight-saving shift enters.
    const QDateTime u(d.date(), d.time(), Qt::UTC);
    QDateTime r;
    switch (datePart(argv[0])) {
    case DatePart::Year:
        // addYears and addMonths clamp to the month's end: the 31st moved one month into a 30-day
        // month lands on the 30th.
        r = u.addYears(int(n));
        break;
    case DatePart::Quarter:
        r = u.addMonths(int(n * 3));
        break;
    case DatePart::Month:
        r = u.addMonths(int(n));
        break;
    case DatePart::Day:
        r = u.addDays(n);
        break;
    case DatePart::Week:
        r = u.addDays(n * 7);
        break;
    case DatePart::Hour:
        r = u.addSecs(n * 3600);
        break;
    case DatePart::Minute:
        r = u.addSecs(n * 60);
        break;
    case DatePart::Second:
        r = u.addSecs(n);
        break;
    case DatePart::Unknown:
        // An unknown unit is a statement error rather than NULL.
        return sqlite3_result_error(ctx, "DATEADD: unsupported date part", -1);
    }
    // The result is always the full canonical text, so a date-only input gains " 00:00:00".
    const QByteArray t = r.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

// YEAR(d), MONTH(d), DAY(d).
template <int Part> void sqlDatePiece(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QDateTime d = valueDateTime(argv[0]);
    if (!d.isValid())
        return sqlite3_result_null(ctx);
    const QDate day = d.date();
    // Part 0, 1 and 2 select year, month and day; the time of day is ignored.
    sqlite3_result_int(ctx, Part == 0 ? day.year() : Part == 1 ? day.month() : day.day());
}

// DATEDIFF(unit, a, b): the number of unit boundaries crossed from a to b.
void sqlDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QDateTime a = valueDateTime(argv[1]), b = valueDateTime(argv[2]);
    if (!a.isValid() || !b.isValid())
        return sqlite3_result_null(ctx);
    // Naive local texts: compare as UTC so no daylight-saving shift enters.
    const QDateTime ua(a.date(), a.time(), Qt::UTC), ub(b.date(), b.time(), Qt::UTC);
    // floorDiv rounds toward minus infinity: floorDiv(-1,60) is -1 where / gives 0, so instants
    // before the epoch still fall into the right minute or hour.
    auto floorDiv = [](qint64 x, qint64 d) { return x >= 0 ? x / d : -((-x + d - 1) / d); };
    const qint64 secsA = ua.toSecsSinceEpoch(), secsB = ub.toSecsSinceEpoch();
    qint64 r = 0;
    switch (datePart(argv[0])) {
    case DatePart::Year:
        // Year, quarter, month and day count calendar boundaries from the dates alone. From
        // December 31 to January 1 counts 1 year, although only a day passed.
        r = b.date().year() - a.date().year();
        break;
    case DatePart::Quarter:
        r = (b.date().year() * 4 + (b.date().month() - 1) / 3) -
            (a.date().year() * 4 + (a.date().month() - 1) / 3);
        break;
    case DatePart::Month:
        r = (b.date().year() * 12 + b.date().month()) - (a.date().year() * 12 + a.date().month());
        break;
    case DatePart::Day:
        r = a.date().daysTo(b.date());
        break;
    case DatePart::Week:
        // Weeks start on Sunday, as with SQL Server's default DATEFIRST 7.
        r = floorDiv(a.date()
                         .addDays(-(a.date().dayOfWeek() % 7))
                         .daysTo(b.date().addDays(-(b.date().dayOfWeek() % 7))),
                     7);
        break;
    case DatePart::Hour:
        // Hours are counted as boundaries: 10:59 to 11:01 gives 1 although two minutes passed.
        r = floorDiv(secsB, 3600) - floorDiv(secsA, 3600);
        break;
    case DatePart::Minute:
        r = floorDiv(secsB, 60) - floorDiv(secsA, 60);
        break;
    case DatePart::Second:
        r = secsB - secsA;
        break;
    case DatePart::Unknown:
        return sqlite3_result_error(ctx, "DATEDIFF: unsupported date part", -1);
    }
    sqlite3_result_int64(ctx, r);
}

bool safeDefinition(const QString& def)
{
    // Only letters, digits, space and ( ) , _ . - are allowed. "NVARCHAR(50) NULL" passes, while a
    // quote or a semicolon is refused.
    for (const QChar c : def)
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('(') ||
              c == QLatin1Char(')') || c == QLatin1Char(',') || c == QLatin1Char('_') ||
              c == QLatin1Char('.') || c == QLatin1Char('-')))
            return false;
    return true;
}

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// kjx_add_column(table, column, definition): the column guard of the schema
// upkeep. Adds the column unless the table has it; the definition is only a
// type with its options, nothing that could carry another statement.
void sqlAddColumn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto arg = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                                 sqlite3_value_bytes(argv[i]));
    };
    const QString table = arg(0), column = arg(1), def = arg(2);
    // A NULL argument reads as empty text and is refused here.
    if (table.isEmpty() || column.isEmpty() || !safeDefinition(def))
        return sqlite3_result_error(ctx, "kjx_add_column: invalid column definition", -1);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    const QByteArray probe =
        QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE")
            .toUtf8();
    if (sqlite3_prepare_v2(db, probe.constData(), -1, &st, nullptr) != SQLITE_OK)
        return sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    const QByteArray t8 = table.toUtf8(), c8 = column.toUtf8();
    // SQLITE_STATIC is enough because t8 and c8 outlive the step and the finalize.
    sqlite3_bind_text(st, 1, t8.constData(), int(t8.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, c8.constData(), int(c8.size()), SQLITE_STATIC);
    const bool exists = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    // The result is 0 when the column was already there and 1 when it was added.
    if (exists)
        return sqlite3_result_int(ctx, 0);
    const QByteArray sql =
        (QStringLiteral("ALTER TABLE ") + quoteIdent(table) + QStringLiteral(" ADD COLUMN ") +
         quoteIdent(column) + QLatin1Char(' ') + def)
            .toUtf8();
    char* err = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // sqlite3_result_error copies the message, so it can be freed right after.
        // sqlite3_free(nullptr) does nothing.
        sqlite3_result_error(ctx, err ? err : "kjx_add_column failed", -1);
        sqlite3_free(err);
        return;
    }
    sqlite3_result_int(ctx, 1);
}

} // namespace

namespace {

// Deterministic and innocuous functions may appear in indexes, views and triggers. kjx_add_column
// is marked DIRECTONLY instead, so only top-level SQL can call it.
constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

struct SqliteShim
{
    const char* name;
    int args;
    int flags;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

// A name listed with two argument counts registers two overloads. Registering upper and like
// replaces SQLite's built-ins on this connection only.
const SqliteShim kSqliteShims[] = {
    {kSqliteRightFunction, 2, kPure, sqlRight},
    {kSqliteLeftFunction, 2, kPure, sqlLeft},
    {"LEN", 1, kPure, sqlLen},
    {"CHARINDEX", 2, kPure, sqlCharIndex},
    {"CHARINDEX", 3, kPure, sqlCharIndex},
    {"upper", 1, kPure, sqlUpper},
    {"like", 2, kPure, sqlTurkishLike},
    {"like", 3, kPure, sqlTurkishLike},
    {"DATEDIFF", 3, kPure, sqlDateDiff},
    {"DATEADD", 3, kPure, sqlDateAdd},
    {"YEAR", 1, kPure, sqlDatePiece<0>},
    {"MONTH", 1, kPure, sqlDatePiece<1>},
    {"DAY", 1, kPure, sqlDatePiece<2>},
    {kSqliteAddColumnFunction, 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, sqlAddColumn},
};

} // namespace

bool installSqliteShims(sqlite3* db, QString* error)
{
    if (!db) {
        if (error)
            *error = QStringLiteral("no SQLite handle");
        return false;
    }
    for (const SqliteShim& f : kSqliteShims) {
        // No user data, step, final or destructor is passed, so each entry is a plain scalar
        // function. The loop stops at the first failure, and earlier registrations stay in place.
        if (sqlite3_create_function_v2(db, f.name, f.args, f.flags, nullptr, f.fn, nullptr, nullptr,
                                       nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    }
    // Used in the program's own statements only, never in the schema.
    if (sqlite3_create_collation_v2(db, kTurkishCollation, SQLITE_UTF8, nullptr, turkishCollation,
                                    nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

QStringList sqliteShimNames()
{
    QStringList names;
    // Each name appears once whatever its case, so CHARINDEX and like are listed once despite
    // their two argument counts.
    for (const SqliteShim& f : kSqliteShims)
        if (!names.contains(QLatin1String(f.name), Qt::CaseInsensitive))
            names << QString::fromLatin1(f.name);
    return names;
}

namespace {

// Each definition replaces itself, so running them again is harmless; the
// version function tells later connections that nothing needs doing.
const char* const kPgShims[] = {
    "CREATE OR REPLACE FUNCTION len(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE "
    "AS $$ SELECT length(rtrim($1, ' ')) $$",
    "CREATE OR REPLACE FUNCTION charindex(text, text) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT CASE WHEN $1 = '' THEN 0 ELSE strpos($2, $1) END $$",
    "CREATE OR REPLACE FUNCTION charindex(text, text, integer) RETURNS integer LANGUAGE sql "
    "IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN $1 = '' OR strpos(substr($2, "
    "greatest($3, 1)), $1) = 0 THEN 0 ELSE strpos(substr($2, greatest($3, 1)), $1) + "
    "greatest($3, 1) - 1 END $$",
    "CREATE OR REPLACE FUNCTION getdate() RETURNS timestamp LANGUAGE sql STABLE "
    "AS $$ SELECT date_trunc('second', localtimestamp) $$",
    // Boundaries crossed, as SQL Server counts them; NULL for a date part it
    // does not know.
    "CREATE OR REPLACE FUNCTION datediff(text, timestamp, timestamp) RETURNS integer "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CAST(CASE "
    "WHEN lower($1) IN ('year', 'yy', 'yyyy') THEN extract(year FROM $3) - extract(year FROM $2) "
    "WHEN lower($1) IN ('quarter', 'qq', 'q') THEN (extract(year FROM $3) * 4 + "
    "extract(quarter FROM $3)) - (extract(year FROM $2) * 4 + extract(quarter FROM $2)) "
    "WHEN lower($1) IN ('month', 'mm', 'm') THEN (extract(year FROM $3) * 12 + "
    "extract(month FROM $3)) - (extract(year FROM $2) * 12 + extract(month FROM $2)) "
    "WHEN lower($1) IN ('day', 'dd', 'd', 'dayofyear', 'dy', 'y') THEN "
    "CAST($3 AS date) - CAST($2 AS date) "
    "WHEN lower($1) IN ('week', 'wk', 'ww') THEN ((CAST($3 AS date) - "
    "CAST(extract(dow FROM $3) AS integer)) - (CAST($2 AS date) - "
    "CAST(extract(dow FROM $2) AS integer))) / 7 "
    "WHEN lower($1) IN ('hour', 'hh') THEN extract(epoch FROM date_trunc('hour', $3) - "
    "date_trunc('hour', $2)) / 3600 "
    "WHEN lower($1) IN ('minute', 'mi', 'n') THEN extract(epoch FROM date_trunc('minute', $3) - "
    "date_trunc('minute', $2)) / 60 "
    "WHEN lower($1) IN ('second', 'ss', 's') THEN extract(epoch FROM date_trunc('second', $3) - "
    "date_trunc('second', $2)) END AS integer) $$",
    "CREATE OR REPLACE FUNCTION dateadd(text, integer, timestamp) RETURNS timestamp "
    "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $3 + CASE "
    "WHEN lower($1) IN ('year', 'yy', 'yyyy') THEN make_interval(years => $2) "
    "WHEN lower($1) IN ('quarter', 'qq', 'q') THEN make_interval(months => 3 * $2) "
    "WHEN lower($1) IN ('month', 'mm', 'm') THEN make_interval(months => $2) "
    "WHEN lower($1) IN ('day', 'dd', 'd', 'dayofyear', 'dy', 'y') THEN make_interval(days => $2) "
    "WHEN lower($1) IN ('week', 'wk', 'ww') THEN make_interval(weeks => $2) "
    "WHEN lower($1) IN ('hour', 'hh') THEN make_interval(hours => $2) "
    "WHEN lower($1) IN ('minute', 'mi', 'n') THEN make_interval(mins => $2) "
    "WHEN lower($1) IN ('second', 'ss', 's') THEN make_interval(secs => $2) END $$",
    "CREATE OR REPLACE FUNCTION year(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT CAST(extract(year FROM $1) AS integer) $$",
    "CREATE OR REPLACE FUNCTION month(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT CAST(extract(month FROM $1) AS integer) $$",
    "CREATE OR REPLACE FUNCTION day(timestamp) RETURNS integer LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS $$ SELECT CAST(extract(day FROM $1) AS integer) $$",
    // Turkish letters spelled out so the result does not depend on the
    // database's locale; upper() then handles the rest.
    "CREATE OR REPLACE FUNCTION kjx_upper(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL "
    "SAFE AS $$ SELECT upper(translate($1, 'abcçdefgğhıijklmnoöpqrsştuüvwxyz', "
    "'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZ')) $$",
    // Turkish order and case for the program's statements; ICU comes with
    // every Debian server, whatever locale the cluster was made with. A
    // server built without ICU gets a plain collation of the name, so the
    // statements still run (in byte order).
    "DO $$BEGIN CREATE COLLATION IF NOT EXISTS kjx_turkce (provider = icu, locale = 'tr-TR'); "
    "EXCEPTION WHEN feature_not_supported OR invalid_parameter_value OR undefined_object THEN "
    "CREATE COLLATION IF NOT EXISTS kjx_turkce FROM \"C\"; END$$",
    // The identity value this session last drew for a table. The exception
    // block keeps a table without one (or not yet drawn) from aborting the
    // caller's transaction.
    "CREATE OR REPLACE FUNCTION kjx_last_identity(text) RETURNS bigint LANGUAGE plpgsql "
    "VOLATILE AS $$ DECLARE seq text; BEGIN "
    "SELECT pg_get_serial_sequence(quote_ident(c.relname), a.attname) INTO seq "
    "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
    "WHERE c.oid = to_regclass(quote_ident($1)) AND a.attnum > 0 AND NOT a.attisdropped "
    "AND pg_get_serial_sequence(quote_ident(c.relname), a.attname) IS NOT NULL "
    "ORDER BY a.attnum LIMIT 1; "
    "IF seq IS NULL THEN RETURN NULL; END IF; "
    "RETURN currval(seq); "
    "EXCEPTION WHEN object_not_in_prerequisite_state THEN RETURN NULL; END $$",
    // SQL Server concatenates text with +; the translator turns + into ||
    // where an operand is certainly text, this covers column + column.
    "DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '+' AND oprleft = "
    "'text'::regtype AND oprright = 'text'::regtype) THEN CREATE OPERATOR + (LEFTARG = text, "
    "RIGHTARG = text, FUNCTION = textcat); END IF; END$$",
};

int installedPgShimVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // pg_proc is checked first, so a database without the version function gives 0 instead of a
    // failed call. Only the current schema counts.
    if (!q.exec(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                               "p.pronamespace WHERE p.proname = 'kjx_shims_version' AND "
                               "n.nspname = current_schema()")) ||
        !q.next())
        return 0;
    if (!q.exec(QStringLiteral("SELECT kjx_shims_version()")) || !q.next())
        return 0;
    // Anything below kPostgresShimVersion makes the caller run every definition again.
    return q.value(0).toInt();
}

} // namespace

bool installPostgresShims(QSqlDatabase& db, QString* error)
{
    // When the installed version is at least this one, nothing is written and no transaction is
    // opened.
    if (installedPgShimVersion(db) >= kPostgresShimVersion)
        return true;
    // Several programs may open the database for the first time together:
    // one creates, the others wait for the lock and then find it done.
    auto fail = [&](const QSqlQuery& q) {
        if (error)
            *error = q.lastError().text();
        // The rollback also releases the transaction-scoped advisory lock.
        db.rollback();
        return false;
    };
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // pg_advisory_xact_lock waits until another session holding the same key ends its transaction.
    // The lock is released automatically at commit or rollback.
    if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(4935301)")))
        return fail(q);
    // Checked again under the lock, since another program may have finished the install while this
    // one waited.
    if (installedPgShimVersion(db) >= kPostgresShimVersion)
        return db.commit();
    // All definitions share one transaction, so the first failure undoes every one of them, the
    // collation included.
    for (const char* sql : kPgShims)
        if (!q.exec(QString::fromUtf8(sql)))
            return fail(q);
    // The version function is created last, so it can only exist together with every definition it
    // vouches for.
    if (!q.exec(QStringLiteral("CREATE OR REPLACE FUNCTION kjx_shims_version() RETURNS integer "
                               "LANGUAGE sql IMMUTABLE AS $$ SELECT %1 $$")
                    .arg(kPostgresShimVersion)))
        return fail(q);
    // A failed commit leaves the version unrecorded, so the next connection tries again.
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}
