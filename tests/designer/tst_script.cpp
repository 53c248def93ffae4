/*
 * Tests a Pascal-style ScriptEngine from the outside: compiling and running programs, the errors
 * it reports, the host bridge to QObject properties, methods and registered functions,
 * signal-bound routines, the debugger, run limits, and how runs behave when the host deletes or
 * resets things mid-run. Most tests compare printed output, which the engine delivers through its
 * output signal; runCapture joins those lines with '|'. Counter is the shared host object whose
 * properties, invokables and changed signal the scripts reach. Debugger tests go through
 * DebugDriver, which records each paused line and defers the next command to the event loop so it
 * runs while the engine sits in its paused nested loop. Several of them reuse kDebugScript.
 */
#include "ScriptEngine.h"
#include "TickingLine.h"

#include <QDateTime>
#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <thread>

using kjx::script::HostError;
using kjx::script::ScriptEngine;

// A host object as forms expose them: properties, invokable methods and
// named children.
class Counter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(double rate MEMBER m_rate)
    Q_PROPERTY(QDateTime stamp MEMBER m_stamp)
    Q_PROPERTY(int readOnly READ count)
public:
    // Used both as a stack object and as a parented child; children get an objectName so scripts
    // can reach them as Main.Button1 or Obj.Inner.
    explicit Counter(QObject* parent = nullptr) : QObject(parent) {}
    // caption and count have real getters and setters, so a script assignment runs setCaption and
    // setCount and the tests read the result back through these getters.
    QString caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }
    int count() const { return m_count; }
    void setCount(int c) { m_count = c; }

    // Takes two ints; hostBridge passes '3' as the second argument to show the engine converts a
    // numeric string, and 'x' to show it fails with a conversion error.
    Q_INVOKABLE int add(int a, int b) { return a + b; }
    Q_INVOKABLE QString greet(const QString& who) const { return QStringLiteral("Hi ") + who; }
    // Has side effects, so evaluationWithoutCalls can tell whether an evaluation ran it by
    // checking m_count.
    Q_INVOKABLE void bump() { ++m_count; }
    // Parameterless invokables can be called from script without brackets; Main.Partner.Caption
    // goes through this to another object.
    Q_INVOKABLE QObject* partner() const { return m_partner; }
    // Returns the argument unchanged, so Echo(41) + 1 checks that a QVariant result takes part in
    // script arithmetic as a number and gives 42.
    Q_INVOKABLE QVariant echo(const QVariant& v) const { return v; }
    // Plain C++ entry point that tests use to fire changed() and so trigger the routines bound to
    // it.
    void notify(int v) { emit changed(v); }

signals:
    // The single-int signal that bindEvent targets, either by bare name, full signature or a
    // different letter case.
    void changed(int value);

public:
    // Fields are public so tests can seed and check state directly, including m_rate and m_stamp,
    // which are exposed only through MEMBER properties.
    QString m_caption;
    int m_count = 0;
    double m_rate = 0;
    QDateTime m_stamp;
    // No property exposes this; scripts reach it only through partner(). Left null by default,
    // which is what makes Main.Partner.Partner fail with "Object reference is nil".
    QObject* m_partner = nullptr;
};

// QTest fixture; each *_data slot supplies rows for the test slot of the same name, and every test
// builds its own ScriptEngine so no state leaks between them.
class TstScript : public QObject
{
    Q_OBJECT

private:
    // Runs a script and returns what it printed, one line per print.
    static QString runCapture(ScriptEngine& e, const QString& src, bool* ok = nullptr)
    {
        // Collects every output line emitted while this one script runs.
        QStringList lines;
        // The lambda captures the local list by reference, so the connection must not outlive this
        // call.
        auto c = QObject::connect(&e, &ScriptEngine::output, [&](const QString& t) { lines << t; });
        // execute compiles and runs in one call; its result is true only if both steps succeed.
        const bool done = e.execute(src);
        // Disconnected right away so later output from the same engine cannot write into the
        // destroyed local list.
        QObject::disconnect(c);
        // With an ok pointer the caller judges failure itself; without one a failure is at least
        // logged, and the partial output is still returned.
        if (ok)
            *ok = done;
        else if (!done)
            qWarning().noquote() << e.lastError().text();
        // Example: print(1); print(2) gives "1|2". With no prints the result is an empty string.
        return lines.join(QLatin1Char('|'));
    }

private slots:
    void programs_data();
    void programs();
    void errors_data();
    void errors();
    void runtimeErrorDoesNotEndTheProgram();
    void hostBridge();
    void hostErrorsAreScriptExceptions();
    void events();
    void boundSignalsRunRoutines();
    void pauseFromAnotherThread();
    void debuggerSession();
    void runUntilReturnAndRunToLine();
    void watchTypes_data();
    void watchTypes();
    void evaluationWithoutCalls_data();
    void evaluationWithoutCalls();
    void runsTellWhenTheyStartAndEnd();
    void haltedEventIsNoFailure();
    void breakpointsAfterRecompile();
    void oneStopPerLine();
    void breakpointsOnlyOnStatements();
    void recompileWhilePausedKeepsOldRun();
    void haltEndlessLoopFromAnotherThread();
    void haltWhilePaused();
    void statementLimit();
    void timeLimitStopsLongRuns_data();
    void timeLimitStopsLongRuns();
    void timeInADialogIsNotTheScripts();
    void deletionsWaitForTheRun();
    void resetDuringRunKeepsRunningProgram();
};

// Each row pairs a source program with its expected output. Some rows have a begin..end. main
// block and some are bare statements, so both forms must compile.
void TstScript::programs_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");

    // Traced: 2+3*4=14, (2+3)*4=20, -2*3 + 10 div 3 = -6+3 = -3, 17 mod 5 * 2 = 2*2 = 4, 7/2 = 3.5
    // (real division), 1 shl 4 or 1 = 16 or 1 = 17, (not False) and False = False, 5 xor 3 = 6,
    // and (2<3) = True gives True.
    QTest::newRow("precedence") << "print(2 + 3 * 4); print((2 + 3) * 4); print(-2 * 3 + 10 div 3);"
                                   "print(17 mod 5 * 2); print(7 / 2); print(1 shl 4 or 1);"
                                   "print(not False and False); print(5 xor 3); print(2 < 3 = True)"
                                << "14|20|-3|4|3.5|17|False|6|True";
    // s is "Abc!", so Length is 4, Copy(s,2,2) is "bc", Pos('c',s) is 3 and s[2] is 'b' (1-based).
    // A doubled quote gives one quote, and s[1] := 'Z' changes the string in place to "Zbc!".
    QTest::newRow("strings") << "var s: string; begin s := 'Ab' + 'c' + #33; print(s);"
                                "print(Length(s)); print(Copy(s, 2, 2)); print(Pos('c', s));"
                                "print(UpperCase(s) + LowerCase('X')); print(s[2]);"
                                "print('it''s'); print(IntToStr(42) + '!'); s[1] := 'Z'; print(s);"
                                "print(Format('%d-%s-%.2f', [7, 'x', 1.5])); end."
                             << "Abc!|4|bc|3|ABC!x|b|it's|42!|Zbc!|7-x-1.50";
    // Strings convert on demand: '12'+3 is 15, assigning '5' to an Integer stores 5, '1.5'*2 is 3,
    // and 3 = '3' compares as equal.
    QTest::newRow("variant conversions")
        << "var v; i: Integer; d: Double; begin v := '12'; print(v + 3); i := '5'; print(i * 2);"
           "d := 5; print(d / 2); print('1.5' * 2); print(3 = '3'); end."
        << "15|10|2.5|3|True";
    // Sum of the odd numbers up to 7 is 16, since 9 > 7 breaks. The repeat loop goes 10, 7, 4, 1,
    // -2; the continue at 4 still reaches the until test, and the loop ends at -2.
    QTest::newRow("loops with break and continue")
        << "var i, s: Integer; begin\n"
           "for i := 1 to 10 do begin if i mod 2 = 0 then continue; if i > 7 then break;"
           "s := s + i; end; print(s);\n"
           "i := 0; while True do begin Inc(i); if i = 4 then break; end; print(i);\n"
           "i := 10; repeat Dec(i, 3); if i = 4 then continue; until i < 0; print(i);\n"
           "for i := 3 downto 1 do print(i);\n"
           "end."
        << "16|4|-2|3|2|1";
    // Covers single labels, label lists, ranges and an else branch (99 prints "many"), plus case
    // over a character.
    QTest::newRow("case")
        << "procedure T(x: Integer); begin case x of 1: print('one'); 2, 3: print('few');"
           "4..9: print('some') else print('many') end; end;\n"
           "begin T(1); T(3); T(7); T(99); case 'b' of 'a': print('A'); 'b': print('B'); end; end."
        << "one|few|some|many|B";
    // Expected order: Middle's finally prints "cleanup" before the outer handler prints "caught
    // deep"; 1 div 0 skips the EConvertError handler and reaches the outer EDivByZero one; a bare
    // raise re-raises, so ExceptionMessage is still 'again'.
    QTest::newRow("exceptions through routines")
        << "procedure Inner; begin raise Exception.Create('deep'); end;\n"
           "procedure Middle; begin try Inner; finally print('cleanup'); end; end;\n"
           "begin\n"
           "  try Middle; except on E: Exception do print('caught ' + E.Message); end;\n"
           "  try StrToInt('x'); except on E: EConvertError do print(E.ClassName); end;\n"
           "  try try print(1 div 0); except on E: EConvertError do print('wrong'); end;\n"
           "  except on E: EDivByZero do print(E.Message); end;\n"
           "  try try raise Exception.Create('again'); except print('first'); raise; end;\n"
           "  except print('second ' + ExceptionMessage); end;\n"
           "end."
        << "cleanup|caught deep|EConvertError|Division by zero|first|second again";
    // var parameters alias variables and array elements alike: after the swaps arr[1]=9 and
    // arr[3]=5, and calling Fill twice appends '!' twice, giving "a!!".
    QTest::newRow("var parameters")
        << "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
           "procedure Fill(var s: string); begin s := s + '!'; end;\n"
           "var x, y: Integer; arr: array[1..3] of Integer; t: string;\n"
           "begin x := 1; y := 2; Swap(x, y); print(x); print(y);\n"
           "arr[1] := 5; arr[3] := 9; Swap(arr[1], arr[3]); print(arr[1]); print(arr[3]);\n"
           "t := 'a'; Fill(t); Fill(t); print(t); end."
        << "2|1|9|5|a!!";
    // The var parameter still refers to a[0] after the callee reallocates the array with
    // SetLength, so x := 7 lands in the resized array.
    QTest::newRow("var element of an array the callee resizes")
        << "var a: array of Integer;\n"
           "procedure Grow(var x: Integer); begin SetLength(a, 1000); x := 7; end;\n"
           "begin SetLength(a, 1); Grow(a[0]); print(a[0]); print(Length(a)); end."
        << "7|1000";
    // Fib(15)=610. Fact(20)=2432902008176640000 needs the Int64 result type. Assigning to the
    // function name works like Result. Exit(n*10) returns 40 for 4, and First(0) falls through to
    // -1.
    QTest::newRow("recursion and results")
        << "function Fib(n: Integer): Integer; begin if n < 2 then Result := n"
           " else Result := Fib(n - 1) + Fib(n - 2); end;\n"
           "function Fact(n: Integer): Int64; begin if n <= 1 then begin Fact := 1; exit; end;"
           " Fact := n * Fact(n - 1); end;\n"
           "function First(n: Integer): Integer; begin if n > 0 then Exit(n * 10); Result := -1; "
           "end;\n"
           "begin print(Fib(15)); print(Fact(20)); print(First(4)); print(First(0)); end."
        << "610|2432902008176640000|40|-1";
    // Identifiers and keywords match whatever their letter case, including the print built-in and
    // inttostr.
    QTest::newRow("case-insensitive names")
        << "VAR Total: INTEGER;\nProcedure AddOne; BEGIN total := TOTAL + 1; END;\n"
           "begin addone; ADDONE; Print(ToTaL); PRINT(inttostr(total)); end."
        << "2|2";
    // in works on character ranges and on integer lists and ranges, returning Boolean values that
    // print as True and False.
    QTest::newRow("sets and in")
        << "var c: Char; n: Integer; begin c := 'q'; if c in ['a'..'z'] then print('lower');"
           "n := 5; print(n in [1, 3, 5]); print(n in [6..9]); end."
        << "lower|True|False";
    // Assigning one static array to another copies it, so changing b[0] leaves a[0] at 1. High of
    // a 3-element dynamic array is 2, and m[2][2] and m[2, 2] address the same element: 20 + 10 =
    // 30.
    QTest::newRow("arrays are values")
        << "type TRow = array[0..2] of Integer;\n"
           "var a, b: TRow; d: array of string; m: array[1..2, 1..2] of Integer; i: Integer;\n"
           "begin a[0] := 1; b := a; b[0] := 2; print(a[0]); print(b[0]);\n"
           "SetLength(d, 3); d[2] := 'z'; print(Length(d)); print(High(d)); print(d[2]);\n"
           "for i := 1 to 2 do m[i, i] := i * 10; print(m[2][2] + m[1, 1]); end."
        << "1|2|3|2|z|30";
    // Constant expressions fold (2*10 = 20). 2024-02-29 is a valid leap day, and adding 1 to a
    // date moves to 01.03.2024 in DateToStr's day.month.year form.
    QTest::newRow("consts, dates and with-free plain statements")
        << "const Rate = 2 * 10; Name = 'KJX';\n"
           "print(Name + IntToStr(Rate));\n"
           "print(FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, "
           "0, 0)));\n"
           "print(DateToStr(EncodeDate(2024, 2, 29) + 1))"
        << "KJX20|2024-02-29 13:05|01.03.2024";
    // a is empty, so evaluating a[0] would be a range error; "safe" shows the right operand of and
    // is skipped once the left one is False.
    QTest::newRow("short-circuit and")
        << "var a: array of Integer; begin if (Length(a) > 0) and (a[0] = 1) then print('x')"
           " else print('safe'); end."
        << "safe";
    // All three comment styles are skipped, including a brace comment spanning lines after the
    // last statement.
    QTest::newRow("comments") << "// line\n{ brace } (* paren *) print('ok'); { multi\nline }"
                              << "ok";
}

void TstScript::programs()
{
    QFETCH(QString, source);
    QFETCH(QString, output);
    ScriptEngine e;
    bool ok = false;
    const QString got = runCapture(e, source, &ok);
    // On failure the message carries the engine's error text, so a broken row explains itself.
    QVERIFY2(ok, qPrintable(e.lastError().text()));
    QCOMPARE(got, output);
}

// Columns: the source, whether the failure is a compile error (true) or a run-time one (false),
// the expected line and column, and the message. A column of 0 means the column is not checked.
void TstScript::errors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("compileError");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing semicolon") << "var x: Integer;\nbegin\n  x := 1\n  x := 2;\nend."
                                       << true << 4 << 3 << "';' expected but identifier 'x' found";
    // Column 9 is the y inside "  print(y)": two spaces plus "print(" take columns 1 to 8.
    QTest::newRow("undeclared") << "begin\n  print(y);\nend." << true << 2 << 9
                                << "Undeclared identifier: 'y'";
    QTest::newRow("unterminated string")
        << "print('abc);" << true << 1 << 7 << "Unterminated string";
    QTest::newRow("break outside loop")
        << "begin\n break;\nend." << true << 2 << 2 << "BREAK or CONTINUE outside of loop";
    QTest::newRow("missing end") << "begin\n print(1);\n"
                                 << true << 3 << 1 << "'end' expected but end of file found";
    QTest::newRow("too many parameters")
        << "procedure P(a: Integer); begin end;\nbegin\n P(1, 2);\nend." << true << 3 << 2
        << "Too many actual parameters";
    QTest::newRow("var parameter needs a variable")
        << "procedure P(var a: Integer); begin end;\nbegin\n P(1 + 2);\nend." << true << 3 << 2
        << "Variable required";
    // 500 nested brackets must be refused at compile time with a message rather than exhausting
    // the compiler's recursion.
    QTest::newRow("deep nesting") << QString("print") + QString(500, '(') + "1" + QString(500, ')')
                                  << true << 1 << 0 << "Program nesting too deep";
    // Long inputs of every shape the compiler recurses on: refused, never
    // a stack overflow.
    const auto repeated = [](const QString& head, const QString& part, const QString& tail) {
        return head + part.repeated(50000) + tail;
    };
    QTest::newRow("chain of + terms") << repeated("var a: Integer;\nbegin a := a", " + a", "; end.")
                                      << true << 2 << 0 << "Expression too complex";
    QTest::newRow("chain of and terms")
        << repeated("var a: Boolean;\nbegin a := a", " and a", "; end.") << true << 2 << 0
        << "Expression too complex";
    QTest::newRow("chain of string terms")
        << repeated("var s: string;\nbegin s := s", " + s", "; end.") << true << 2 << 0
        << "Expression too complex";
    QTest::newRow("nested blocks")
        << repeated("begin\n", "begin ", "") << true << 2 << 0 << "Program nesting too deep";
    QTest::newRow("chain of else if")
        << repeated("var a: Integer;\nbegin ", "if a = 1 then a := 2 else ", "a := 3; end.") << true
        << 2 << 0 << "Program nesting too deep";
    // No closing brackets or end are emitted; the nesting limit has to trigger before the parser
    // notices the input is incomplete.
    QTest::newRow("nested calls") << repeated("var a: Integer;\nbegin a := ", "Abs(", "a") << true
                                  << 2 << 0 << "Program nesting too deep";
    QTest::newRow("signs") << repeated("var a: Integer;\nbegin a := ", "-", "a; end.") << true << 2
                           << 0 << "Program nesting too deep";
    QTest::newRow("division by zero")
        << "var a: Integer;\nbegin\n  a := 0;\n  print(10 div a);\nend." << false << 4 << 12
        << "Division by zero";
    QTest::newRow("range check") << "var a: array[1..3] of Integer;\nbegin\n  a[4] := 1;\nend."
                                 << false << 3 << 4 << "Range check error";
    QTest::newRow("conversion") << "var i: Integer;\nbegin\n  i := 'abc';\nend." << false << 3 << 3
                                << "Could not convert variant of type (String) into type (Integer)";
    // An uncaught raise inside a routine reports the raise line (3), not the line of the call in
    // the main block.
    QTest::newRow("uncaught raise in routine")
        << "procedure P;\nbegin\n  raise Exception.Create('boom');\nend;\nbegin P; end." << false
        << 3 << 3 << "boom";
    QTest::newRow("stack overflow")
        << "function F(n: Integer): Integer;\nbegin\n  Result := F(n + 1);\nend;\nbegin F(0); end."
        << false << 3 << 0 << "Stack overflow";
}

void TstScript::errors()
{
    QFETCH(QString, source);
    QFETCH(bool, compileError);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    ScriptEngine e;
    // compile alone decides the compile-error rows; a run happens only when compiling succeeded.
    const bool compiled = e.compile(source);
    QCOMPARE(!compiled, compileError);
    if (compiled)
        QVERIFY(!e.run());
    const auto err = e.lastError();
    QCOMPARE(err.message, message);
    QCOMPARE(err.compileError, compileError);
    QCOMPARE(err.line, line);
    if (column > 0)
        QCOMPARE(err.column, column);
    // text() prefixes the message with "Error at line N: "; the column does not appear in it.
    QCOMPARE(err.text(), QStringLiteral("Error at line %1: %2").arg(line).arg(message));
}

void TstScript::runtimeErrorDoesNotEndTheProgram()
{
    // the engine stays usable after a failure; globals are fresh per run
    ScriptEngine e;
    // n is read before it is ever assigned; each run prints "1", which shows globals start at zero
    // again per run.
    QVERIFY(e.compile("var n: Integer;\nbegin\n n := n + 1;\n print(n);\n n := n div 0;\nend."));
    QSignalSpy out(&e, &ScriptEngine::output);
    // The first run prints 1, then fails on the division; the error's class name is EDivByZero.
    QVERIFY(!e.run());
    QCOMPARE(e.lastError().className, QStringLiteral("EDivByZero"));
    // Running the same compiled program again fails the same way, so two output lines arrive in
    // total and the second is also "1".
    QVERIFY(!e.run());
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(1).at(0).toString(), QStringLiteral("1"));
}

void TstScript::hostBridge()
{
    // One engine holds every kind of host binding at once: an object tree, a function, a
    // procedure, a constant and a class name.
    ScriptEngine e;
    Counter counter;
    Counter partner;
    partner.setCaption(QStringLiteral("P"));
    counter.m_partner = &partner;
    // Parented to counter and named Button1, so the script reaches it as a child, Main.Button1.
    auto* button = new Counter(&counter);
    button->setObjectName(QStringLiteral("Button1"));
    e.registerObject(QStringLiteral("Main"), &counter);
    // A host function with one int parameter and an int result; Twice(Limit) gives 14.
    e.registerFunction(QStringLiteral("Twice"), {QMetaType::fromType<int>()},
                       QMetaType::fromType<int>(),
                       [](const QVariantList& a) { return QVariant(a.at(0).toInt() * 2); });
    QStringList logged;
    // The trailing 1 after the callback lets Log be called with only its first argument: Log('a')
    // reaches the callback with a one-element list, which is why it logs "a/-1".
    e.registerProcedure(
        QStringLiteral("Log"), {QMetaType::fromType<QString>(), QMetaType::fromType<int>()},
        [&](const QVariantList& a) {
            logged << a.at(0).toString() + QLatin1Char('/') +
                          QString::number(a.size() > 1 ? a.at(1).toInt() : -1);
            return QVariant();
        },
        1);
    e.registerConstant(QStringLiteral("Limit"), 7);
    // Registering the metaobject makes TCounter usable as a variable type, so c can hold
    // Main.Button1 and call its members.
    e.registerClass(QStringLiteral("TCounter"), &Counter::staticMetaObject);

    // Traced: count is set to Twice(7) = 14, and Bump makes it 15. Inside with Main, Caption gains
    // '!', a second Bump makes Count 16, and Add(Twice(1), Count) = 2 + 16 = 18.
    const QString out =
        runCapture(e, QStringLiteral("var c: TCounter;\n"
                                     "begin\n"
                                     "  Main.Caption := 'Title';\n"
                                     "  main.COUNT := Twice(Limit);\n"
                                     "  Main.Bump;\n"
                                     "  print(Main.Count);\n"
                                     "  print(Main.Add(2, '3'));\n"
                                     "  print(Main.Greet('Ann'));\n"
                                     "  Main.Rate := '2.5';\n"
                                     "  Main.Stamp := EncodeDate(2024, 1, 2);\n"
                                     "  print(Main.Partner.Caption);\n"
                                     "  Main.Button1.Caption := 'Go';\n"
                                     "  c := Main.Button1;\n"
                                     "  print(c.Caption + c.ClassName);\n"
                                     "  print(Main.Echo(41) + 1);\n"
                                     "  with Main do begin Caption := Caption + '!'; Bump; "
                                     "print(Add(Twice(1), Count)); end;\n"
                                     "  Log('a'); Log('b', 2);\n"
                                     "end."));
    // "GoCounter" is the caption set through Main.Button1 followed by the C++ class name that
    // ClassName returns.
    QCOMPARE(out, QStringLiteral("15|5|Hi Ann|P|GoCounter|42|18"));
    QCOMPARE(counter.caption(), QStringLiteral("Title!"));
    QCOMPARE(counter.count(), 16);
    // '2.5' assigned to a double MEMBER property arrives converted, and EncodeDate becomes a
    // QDateTime whose date is checked.
    QCOMPARE(counter.m_rate, 2.5);
    QCOMPARE(counter.m_stamp.date(), QDate(2024, 1, 2));
    QCOMPARE(button->caption(), QStringLiteral("Go"));
    QCOMPARE(logged, QStringList({"a/-1", "b/2"}));

    bool ok = true;
    // readOnly has READ but no WRITE, so assigning it fails when the script runs.
    runCapture(e, "Main.ReadOnly := 1;", &ok);
    QVERIFY(!ok);
    QCOMPARE(e.lastError().message, QStringLiteral("Cannot assign to a read-only property"));
    runCapture(e, "Main.Add('x', 1);", &ok);
    QVERIFY(!ok);
    QCOMPARE(e.lastError().message,
             QStringLiteral("Could not convert variant of type (String) into type (Integer)"));
    runCapture(e, "Main.Nothing := 1;", &ok);
    QVERIFY(!ok);
    QCOMPARE(e.lastError().message, QStringLiteral("Undeclared identifier: 'Nothing'"));
    // Main.Partner is partner, whose own m_partner is null, so the second .Partner gives nil and
    // the property write fails.
    runCapture(e, "Main.Partner.Partner.Caption := 'x';", &ok);
    QVERIFY(!ok);
    QCOMPARE(e.lastError().message, QStringLiteral("Object reference is nil"));
}

void TstScript::hostErrorsAreScriptExceptions()
{
    ScriptEngine e;
    // The lambda never returns normally; throwing HostError turns into a script exception of the
    // class named by its second argument.
    e.registerFunction(QStringLiteral("Fail"), {QMetaType::fromType<QString>()},
                       QMetaType::fromType<int>(), [](const QVariantList& a) -> QVariant {
                           throw HostError(a.at(0).toString(), QStringLiteral("EDatabaseError"));
                       });
    // A typed handler in the script can catch the host's EDatabaseError and read its message.
    const QString out = runCapture(
        e, "try Fail('no table'); except on E: EDatabaseError do print(E.Message); end;");
    QCOMPARE(out, QStringLiteral("no table"));
    bool ok = true;
    // Left uncaught, the host error is reported on the line of the call (2), with the host's class
    // name kept.
    runCapture(e, "print(1);\nFail('x');", &ok);
    QVERIFY(!ok);
    QCOMPARE(e.lastError().line, 2);
    QCOMPARE(e.lastError().className, QStringLiteral("EDatabaseError"));
}

void TstScript::events()
{
    ScriptEngine e;
    // The source has declarations only and no main block, yet it still compiles; its routines are
    // later called by name as event handlers.
    QVERIFY(e.compile("var Shown: Integer;\n"
                      "procedure onFormBeforeShow; begin Shown := Shown + 1; end;\n"
                      "function Total(a, b: Integer; c: Integer = 100): Integer;"
                      " begin Result := a + b + c; end;\n"
                      "procedure onRecordBeforePost(Sender: TObject);\nbegin\n"
                      "  raise Exception.Create('Kayıt eksik');\nend;\n"));
    // Routine lookup ignores letter case, and there are exactly 3 routines in the list.
    QVERIFY(e.hasRoutine("ONFORMBEFORESHOW"));
    QVERIFY(!e.hasRoutine("onFormAfterShow"));
    QCOMPARE(e.routineNames().size(), 3);
    bool ok = false;
    e.callRoutine("onFormBeforeShow", {}, &ok);
    QVERIFY(ok);
    e.callRoutine("onFormBeforeShow", {}, &ok);
    // Globals keep their values between callRoutine calls: two calls leave Shown at 2, and the
    // lookup again ignores case.
    QCOMPARE(e.globalValue("shown").toInt(), 2);
    // The default value fills the missing third argument, 1+2+100 = 103; passing 3 explicitly
    // gives 6. One argument is too few, and the call fails.
    QCOMPARE(e.callRoutine("Total", {1, 2}, &ok).toInt(), 103);
    QCOMPARE(e.callRoutine("Total", {1, 2, 3}, &ok).toInt(), 6);
    e.callRoutine("Total", {1}, &ok);
    QVERIFY(!ok);
    e.callRoutine("onRecordBeforePost", {QVariant::fromValue<QObject*>(this)}, &ok);
    QVERIFY(!ok);
    QCOMPARE(e.lastError().text(), QStringLiteral("Error at line 6: Kayıt eksik"));
    e.callRoutine("Missing", {}, &ok);
    QVERIFY(!ok);
    // setGlobalValue writes into the same storage the routines use, so the next call raises Shown
    // from 40 to 41.
    QVERIFY(e.setGlobalValue("Shown", 40));
    e.callRoutine("onFormBeforeShow", {}, &ok);
    QCOMPARE(e.globalValue("Shown").toInt(), 41);
}

void TstScript::boundSignalsRunRoutines()
{
    ScriptEngine e;
    Counter c;
    c.setCaption(QStringLiteral("C"));
    QVERIFY(e.compile("procedure WithSender(Sender: TObject; v: Integer);\n"
                      "begin print(Sender.Caption + IntToStr(v)); end;\n"
                      "procedure Plain(v: Integer); begin print(v * 2); end;\n"
                      "procedure Bad;\nbegin\n  raise Exception.Create('no');\nend;\n"));
    // A signal may be named without its signature or in any letter case. WithSender takes the
    // emitter as a leading Sender argument, and Plain receives only the signal's int.
    QVERIFY(e.bindEvent(&c, "changed", "WithSender"));
    QVERIFY(e.bindEvent(&c, "changed(int)", "Plain"));
    QVERIFY(e.bindEvent(&c, "CHANGED", "Bad"));
    // Binding to a signal the object lacks is refused.
    QVERIFY(!e.bindEvent(&c, "nosuchsignal", "Plain"));
    QSignalSpy out(&e, &ScriptEngine::output);
    QSignalSpy failed(&e, &ScriptEngine::eventFailed);
    // One emission runs all three bound routines: output "C21" from WithSender then "42" (21*2)
    // from Plain, in the order they were bound.
    c.notify(21);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(0).at(0).toString(), QStringLiteral("C21"));
    QCOMPARE(out.at(1).at(0).toString(), QStringLiteral("42"));
    // Bad's exception is not thrown into the emitter; it is reported through eventFailed, with the
    // message in argument 1 and the line in argument 2.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("no"));
    QCOMPARE(failed.at(0).at(2).toInt(), 6);
    // After unbinding, emitting again produces no further output.
    e.unbindEvents(&c);
    c.notify(1);
    QCOMPARE(out.size(), 2);
}

// The debugger drives the engine from events while it is paused in its
// nested loop; each command is queued the way the IDE's buttons would be.
struct DebugDriver
{
    // Held by reference, so the driver must not outlive the engine it drives.
    ScriptEngine& e;
    QList<int> stops;
    // Called with the driver and the paused line. Tests decide from stops.size() which command to
    // give next.
    std::function<void(DebugDriver&, int)> onPause;
    explicit DebugDriver(ScriptEngine& e) : e(e)
    {
        // stops is filled synchronously, in the order pauses happen.
        QObject::connect(&e, &ScriptEngine::paused, &e, [this](int line) {
            stops << line;
            // The command is deferred with a zero-delay timer so it runs from the event loop the
            // paused engine spins, not inside the paused signal's emission. Using the engine as
            // context drops the call if the engine is gone.
            QTimer::singleShot(0, &this->e, [this, line] { onPause(*this, line); });
        });
    }
};

static const char* kDebugScript = "var g: Integer;\n"             // 1
                                  "procedure Work(n: Integer);\n" // 2
                                  "var k: Integer;\n"             // 3
                                  "begin\n"                       // 4
                                  "  k := n * 2;\n"               // 5
                                  "  g := g + k;\n"               // 6
                                  "end;\n"                        // 7
                                  "begin\n"                       // 8
                                  "  g := 1;\n"                   // 9
                                  "  Work(5);\n"                  // 10
                                  "  Work(7);\n"                  // 11
                                  "  print(g);\n"                 // 12
                                  "end.\n";                       // 13

void TstScript::debuggerSession()
{
    ScriptEngine e;
    QVERIFY(e.compile(kDebugScript));
    // begin, end, var and header lines are not executable; only statement lines are listed.
    QCOMPARE(e.executableLines(), QList<int>({5, 6, 9, 10, 11, 12}));
    QVERIFY(e.setBreakpoint(10));
    DebugDriver drv(e);
    QStringList watches;
    drv.onPause = [&](DebugDriver& d, int line) {
        QCOMPARE(e.state(), ScriptEngine::State::Paused);
        QCOMPARE(e.currentLine(), line);
        if (d.stops.size() == 1) {
            e.traceInto(); // 10 -> into Work
        } else if (d.stops.size() == 2) {
            QCOMPARE(e.callStack().size(), 2);
            QCOMPARE(e.callStack().first().routine, QStringLiteral("Work"));
            QCOMPARE(e.callStack().last().line, 10);
            e.stepOver(); // 5 -> 6
        } else if (d.stops.size() == 3) {
            const auto k = e.evaluate("k");
            watches << k.display + k.typeSuffix();
            const auto n = e.evaluate("n * 1.5");
            watches << n.display + n.typeSuffix();
            watches << e.evaluate("g").display;
            QVERIFY(!e.evaluate("nope").ok);
            e.stepOver(); // 6 -> back in main at 11
        } else if (d.stops.size() == 4) {
            // Stepping over a call runs Work(7) entirely and stops at the next line, 12.
            e.stepOver(); // 11 -> 12, without entering Work
        } else {
            e.resume();
        }
    };
    QSignalSpy out(&e, &ScriptEngine::output);
    QVERIFY2(e.run(), qPrintable(e.lastError().text()));
    // Total g = 1 + 10 + 14 = 25, printed once; afterwards the engine is Idle again.
    QCOMPARE(drv.stops, QList<int>({10, 5, 6, 11, 12}));
    QCOMPARE(watches, QStringList({"10: integer", "7.5: double", "1"}));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.at(0).at(0).toString(), QStringLiteral("25"));
    QCOMPARE(e.state(), ScriptEngine::State::Idle);
}

void TstScript::runUntilReturnAndRunToLine()
{
    ScriptEngine e;
    QVERIFY(e.compile(kDebugScript));
    DebugDriver drv(e);
    // The pause line is not needed here; stops.size() alone picks the command.
    drv.onPause = [&](DebugDriver& d, int) {
        if (d.stops.size() == 1)
            e.runToLine(6);
        else if (d.stops.size() == 2)
            e.runUntilReturn();
        else
            e.resume();
    };
    e.traceInto(); // not running: start paused on the first statement
    QVERIFY(e.run());
    QCOMPARE(drv.stops, QList<int>({9, 6, 11}));
}

void TstScript::watchTypes_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << "i"
                             << "3: integer";
    QTest::newRow("double") << "d"
                            << "1.25: double";
    QTest::newRow("date") << "t"
                          << "02.01.2024: TDateTime";
    QTest::newRow("boolean") << "b"
                             << "True: boolean";
    QTest::newRow("byte") << "y"
                          << "200: byte";
    QTest::newRow("string") << "s"
                            << "abc: string";
    // a[0] was never assigned and shows as 0 beside a[1] = 5.
    QTest::newRow("array") << "a"
                           << "[0, 5]: array";
    // 3*2 + Length('abc') = 9, evaluated inside P's frame, where its locals are visible.
    QTest::newRow("expression") << "i * 2 + Length(s)"
                                << "9: integer";
}

void TstScript::watchTypes()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    ScriptEngine e;
    QVERIFY(e.compile("procedure P;\n"
                      "var i: Integer; d: Double; t: TDateTime; b: Boolean; y: Byte; s: string;"
                      " a: array[0..1] of Integer;\n"
                      "begin\n"
                      "  i := 3; d := 1.25; t := EncodeDate(2024, 1, 2); b := True; y := 200;"
                      " s := 'abc'; a[1] := 5;\n"
                      "  print(i);\n"
                      "end;\n"
                      "begin P; end."));
    QVERIFY(e.setBreakpoint(5));
    QString got;
    DebugDriver drv(e);
    drv.onPause = [&](DebugDriver&, int) {
        const auto v = e.evaluate(expression);
        // A failed evaluation records its error text, so a bad row shows what went wrong instead
        // of an empty value.
        got = v.ok ? v.display + v.typeSuffix() : v.error;
        e.resume();
    };
    QVERIFY(e.run());
    QCOMPARE(got, expected);
}

void TstScript::evaluationWithoutCalls_data()
{
    QTest::addColumn<QString>("expression");
    // Rows with an empty expected value must be refused in NoCalls mode; anything that could call
    // code is refused, and so is a syntax error.
    QTest::addColumn<QString>("expected"); // value and type, or "" for a refusal
    QTest::newRow("local variable") << "k"
                                    << "10: integer";
    QTest::newRow("global and arithmetic") << "g * 2 + k"
                                           << "12: integer";
    QTest::newRow("constant") << "Limit"
                              << "99: integer";
    QTest::newRow("property") << "Obj.count"
                              << "0: integer";
    // Children are found by objectName, here the Counter named Inner with caption "in".
    QTest::newRow("child by name") << "Obj.Inner.caption"
                                   << "in: string";
    QTest::newRow("procedure without brackets") << "Touch"
                                                << "";
    QTest::newRow("function with arguments") << "Twice(k)"
                                             << "";
    QTest::newRow("method without brackets") << "Obj.bump"
                                             << "";
    QTest::newRow("method with arguments") << "Obj.add(1, 2)"
                                           << "";
    QTest::newRow("method inside an expression") << "k + Obj.add(1, 2)"
                                                 << "";
    QTest::newRow("host function") << "HostTouch"
                                   << "";
    QTest::newRow("built-in") << "IntToStr(k)"
                              << "";
    QTest::newRow("free") << "Obj.Free"
                          << "";
    QTest::newRow("bad syntax") << "k +* ("
                                << "";
}

void TstScript::evaluationWithoutCalls()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    ScriptEngine e;
    Counter obj;
    auto* inner = new Counter(&obj);
    inner->setObjectName(QStringLiteral("Inner"));
    inner->setCaption(QStringLiteral("in"));
    int hostCalls = 0;
    e.registerObject(QStringLiteral("Obj"), &obj);
    e.registerConstant(QStringLiteral("Limit"), 99);
    // Counts host-callback invocations, checked after the run to make sure NoCalls evaluation
    // never triggered one.
    e.registerProcedure(QStringLiteral("HostTouch"), {}, [&](const QVariantList&) {
        ++hostCalls;
        return QVariant();
    });
    // The numbers on the right are source lines. Touch and Twice both raise touched, so any
    // evaluation that called them would show up there.
    QVERIFY(e.compile("var g, touched: Integer;\n"                            // 1
                      "procedure Touch; begin touched := touched + 1; end;\n" // 2
                      "function Twice(n: Integer): Integer;\n"                // 3
                      "begin touched := touched + 1; Result := n * 2; end;\n" // 4
                      "procedure P(n: Integer);\n"                            // 5
                      "var k: Integer;\n"                                     // 6
                      "begin\n"                                               // 7
                      "  k := n * 2;\n"                                       // 8
                      "  print(k);\n"                                         // 9
                      "end;\n"                                                // 10
                      "begin g := 1; P(5); end."));                           // 11
    QVERIFY(e.setBreakpoint(9));
    QString got;
    DebugDriver drv(e);
    drv.onPause = [&](DebugDriver&, int) {
        // NoCalls must refuse anything that would run a script routine, a host method, a host
        // function or a built-in, leaving ok false.
        const auto v = e.evaluate(expression, ScriptEngine::EvalMode::NoCalls);
        got = v.ok ? v.display + v.typeSuffix() : QString();
        e.resume();
    };
    QVERIFY(e.run());
    QCOMPARE(got, expected);
    // Nothing ran: no routine, no method, no host function.
    QCOMPARE(e.globalValue("touched").toInt(), 0);
    QCOMPARE(obj.count(), 0);
    QCOMPARE(hostCalls, 0);
    // The same expression may still call when asked to (a watch the user
    // allows calls for, a host's own evaluation).
    if (expression == QLatin1String("Obj.bump")) {
        // Default-mode evaluation of the same text does call bump, raising count from 0 to 1.
        QVERIFY(e.evaluate(expression).ok);
        QCOMPARE(obj.count(), 1);
    }
}

void TstScript::runsTellWhenTheyStartAndEnd()
{
    // A host deletes an engine only once no run of it is on the stack:
    // finished() comes once, after the outermost run, also after a halt
    // while paused and when a routine runs a nested event.
    ScriptEngine e;
    Counter c;
    e.registerObject(QStringLiteral("C"), &c);
    QVERIFY(e.compile("procedure Inner(Sender: TObject; v: Integer); begin print('inner'); end;\n"
                      "procedure Outer; begin print('outer'); end;\n"
                      "begin print(1); print(2); end."));
    QVERIFY(e.bindEvent(&c, "changed", QStringLiteral("Inner")));
    QStringList order;
    // started and finished are recorded in order. Whether the engine is still running when
    // finished arrives is recorded too.
    connect(&e, &ScriptEngine::started, &e, [&] { order << QStringLiteral("started"); });
    connect(&e, &ScriptEngine::finished, &e, [&] {
        order << (e.isRunning() ? QStringLiteral("finished while running")
                                : QStringLiteral("finished"));
    });
    connect(&e, &ScriptEngine::output, &e, [&](const QString& t) {
        order << t;
        if (t == QLatin1String("outer"))
            c.notify(3); // a nested event: no second started/finished
    });
    // A procedure call returns a null QVariant.
    QVERIFY(e.callRoutine(QStringLiteral("Outer")).isNull());
    QCOMPARE(order, QStringList({"started", "outer", "inner", "finished"}));
    order.clear();
    QVERIFY(e.setBreakpoint(3));
    DebugDriver drv(e);
    drv.onPause = [&](DebugDriver&, int) { e.halt(); };
    QVERIFY(!e.run());
    // A halt is reported as a failed run with the halted flag set.
    QVERIFY(e.lastError().halted);
    QCOMPARE(order, QStringList({"started", "finished"}));
}

void TstScript::haltedEventIsNoFailure()
{
    // A reset from the debugger stops an event routine without an error
    // box; a fault or the time limit still reports.
    ScriptEngine e;
    // No object is registered: the Sender argument comes from the bound signal.
    Counter c;
    QVERIFY(e.compile("procedure OnChanged(Sender: TObject; v: Integer);\n"
                      "begin\n"
                      "  if v = 1 then raise Exception.Create('bad');\n"
                      "  print(v);\n"
                      "end;\n"));
    QVERIFY(e.bindEvent(&c, "changed", QStringLiteral("OnChanged")));
    QSignalSpy failed(&e, &ScriptEngine::eventFailed);
    QVERIFY(e.setBreakpoint(4));
    DebugDriver drv(e);
    drv.onPause = [&](DebugDriver&, int) { e.halt(); };
    c.notify(2);
    QCOMPARE(drv.stops, QList<int>({4}));
    QCOMPARE(failed.size(), 0);
    QVERIFY(e.lastError().halted);
    c.notify(1);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("bad"));
}

void TstScript::breakpointsAfterRecompile()
{
    // Breakpoints follow the compiled lines: one that a new compile cannot
    // hold goes, one past the end never sits, and a run stops only where
    // one sits.
    ScriptEngine e;
    QVERIFY(e.compile("begin\n  print(1);\n  print(2);\n  print(3);\nend."));
    QVERIFY(e.setBreakpoint(4));
    QVERIFY(!e.setBreakpoint(40));
    QVERIFY(!e.setBreakpoint(-1));
    QVERIFY(e.compile("begin\n  print(1);\n  print(2);\n\nend."));
    QVERIFY(e.breakpoints().isEmpty());
    QVERIFY(e.setBreakpoint(3));
    DebugDriver drv(e);
    drv.onPause = [&](DebugDriver&, int) { e.resume(); };
    QVERIFY(e.run());
    QCOMPARE(drv.stops, QList<int>({3}));
    e.clearBreakpoints();
    // With no breakpoints the second run never pauses, so stops keeps its single entry.
    QVERIFY(e.run());
    QCOMPARE(drv.stops, QList<int>({3}));
}

void TstScript::oneStopPerLine()
{
    // A breakpoint stops when its line is entered: once for a line of
    // several statements, once per round for a loop's body; a step goes on
    // to the next line.
    ScriptEngine e;
    QVERIFY(e.compile("var i, s: Integer;\n"    // 1
                      "begin\n"                 // 2
                      "  s := 0; s := s + 1;\n" // 3
                      "  for i := 1 to 3 do\n"  // 4
                      "    s := s + i;\n"       // 5
                      "  print(s);\n"           // 6
                      "end."));
    QVERIFY(e.setBreakpoint(3));
    QVERIFY(e.setBreakpoint(5));
    DebugDriver drv(e);
    drv.onPause = [&](DebugDriver& d, int) {
        if (d.stops.size() == 1)
            e.stepOver();
        else
            e.resume();
    };
    QVERIFY(e.run());
    QCOMPARE(drv.stops, QList<int>({3, 4, 5, 5, 5}));
    // s = 0+1, then +1+2+3, giving 7.
    QCOMPARE(e.globalValue("s").toInt(), 7);
}

void TstScript::recompileWhilePausedKeepsOldRun()
{
    // The editor may recompile while the old code is paused ("No" to the
    // restart question): the paused run goes on with its own program, and
    // watches read the new program's globals without touching the old frame.
    ScriptEngine e;
    QVERIFY(e.compile(kDebugScript));
    QVERIFY(e.setBreakpoint(6));
    DebugDriver drv(e);
    QString watch;
    drv.onPause = [&](DebugDriver& d, int) {
        if (d.stops.size() == 1) {
            // Only on the first pause: the new program has a global k initialised to 'new'. The
            // paused run keeps its own program and locals.
            QVERIFY(e.compile("var k: string = 'new';\nprint(k);"));
            const auto v = e.evaluate("k");
            // The watch reads the new program's k ("new"), not the paused Work frame's k = 10.
            watch = v.ok ? v.display : v.error;
        }
        e.resume();
    };
    QSignalSpy out(&e, &ScriptEngine::output);
    QVERIFY(e.run());
    QCOMPARE(watch, QStringLiteral("new"));
    QCOMPARE(out.size(), 1);
    // The resumed old run still completes and prints 25; the new program's print has not run yet.
    QCOMPARE(out.at(0).at(0).toString(), QStringLiteral("25"));
    QVERIFY(e.run()); // the new program
    QCOMPARE(out.at(1).at(0).toString(), QStringLiteral("new"));
}

void TstScript::breakpointsOnlyOnStatements()
{
    ScriptEngine e;
    QVERIFY(e.compile("// comment\nbegin\n  print(1);\n  { note }\nend."));
    QVERIFY(!e.setBreakpoint(1));
    QVERIFY(!e.setBreakpoint(4));
    // toggleBreakpoint returns true both when it adds and when it removes, so the list alternates
    // between {3} and empty.
    QVERIFY(e.toggleBreakpoint(3));
    QCOMPARE(e.breakpoints(), QList<int>({3}));
    QVERIFY(e.toggleBreakpoint(3));
    QVERIFY(e.breakpoints().isEmpty());
    // recompiling drops breakpoints that no longer sit on a statement
    QVERIFY(e.setBreakpoint(3));
    QVERIFY(e.compile("print(1);\n\n\n"));
    QVERIFY(e.breakpoints().isEmpty());
}

void TstScript::haltEndlessLoopFromAnotherThread()
{
    ScriptEngine e;
    // The loop itself says it is running: a halt sent before run() starts is
    // (rightly) forgotten by the run, and the test would then never end.
    std::atomic<bool> started{false};
    // x() is called on every loop round; the first call tells the stopper thread the run is under
    // way.
    e.registerFunction("x", {}, QMetaType::fromType<int>(), [&](const QVariantList&) {
        started = true;
        return QVariant(1);
    });
    QVERIFY(e.compile("var i: Integer;\nbegin\n  while True do\n    i := i + x();\nend."));
    // Busy-waits on the atomic until the script is inside the loop, then halts from a second
    // thread.
    std::thread stopper([&] {
        while (!started.load())
            std::this_thread::yield();
        e.halt();
    });
    const bool ok = e.run();
    stopper.join();
    QVERIFY(!ok);
    QCOMPARE(e.lastError().message, QStringLiteral("Script halted"));
    QVERIFY(e.lastError().line == 3 || e.lastError().line == 4);
    // the next run is not halted by the old request
    QVERIFY(e.execute("print(1);"));
}

void TstScript::pauseFromAnotherThread()
{
    ScriptEngine e;
    // The loop never ends on its own; only the pause handler's halt stops it.
    QVERIFY(e.compile("var i: Integer;\nbegin\n  while True do\n    i := i + 1;\nend."));
    DebugDriver drv(e);
    bool counted = false;
    drv.onPause = [&](DebugDriver&, int) {
        // The expression is read while paused inside the loop; i only grows from 0, so the
        // comparison must be true.
        counted = e.evaluate("i >= 0").value.toBool();
        e.halt();
    };
    // The pause is sent and the thread joined before run() starts, yet the run still pauses once,
    // unlike a halt sent that early.
    std::thread pauser([&] { e.pause(); });
    pauser.join();
    QVERIFY(!e.run());
    QVERIFY(counted);
    QCOMPARE(drv.stops.size(), 1);
}

void TstScript::haltWhilePaused()
{
    ScriptEngine e;
    QVERIFY(e.compile("print(1);\nprint(2);\nprint(3);"));
    QVERIFY(e.setBreakpoint(2));
    DebugDriver drv(e);
    drv.onPause = [&](DebugDriver&, int) { e.halt(); };
    QSignalSpy out(&e, &ScriptEngine::output);
    QVERIFY(!e.run());
    QCOMPARE(out.size(), 1);
    QCOMPARE(e.state(), ScriptEngine::State::Idle);
}

void TstScript::statementLimit()
{
    ScriptEngine e;
    // 1000 statements; an empty try/except in an endless repeat still uses them up, so the loop
    // cannot escape the limit.
    e.setStatementLimit(1000);
    QVERIFY(e.compile("repeat try except end; until False;"));
    QVERIFY(!e.run());
    QCOMPARE(e.lastError().message, QStringLiteral("Statement limit exceeded"));
    // Doubling s each round soon passes 1000, and the run fails with "Out of memory".
    e.setSizeLimit(1000);
    QVERIFY(e.compile("var s: string; begin s := 'x'; while True do s := s + s; end."));
    QVERIFY(!e.run());
    QCOMPARE(e.lastError().message, QStringLiteral("Out of memory"));
    // many strings each within the limit still meet the run's budget
    QVERIFY(e.compile("var a: array of string; i: Integer; begin SetLength(a, 900);"
                      " for i := 0 to 899 do a[i] := StringOfChar('x', 900); end."));
    QVERIFY(!e.run());
    QCOMPARE(e.lastError().message, QStringLiteral("Out of memory"));
    QCOMPARE(e.lastError().className, QStringLiteral("EOutOfMemory"));
}

void TstScript::timeLimitStopsLongRuns_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("message");
    // 250 ms shows as "0.25 s". Messages are prefixed with the name given to setTimeLimit, plus
    // ".routine" when the run came from callRoutine.
    const QString stopped = QStringLiteral("the script ran longer than 0.25 s and was stopped");
    QTest::newRow("empty loop in the main block") << "while true do begin end;"
                                                  << "" << QStringLiteral("Form1: ") + stopped;
    QTest::newRow("repeat in an event routine")
        << "procedure onFormBeforeShow; begin repeat until False; end; begin end."
        << "onFormBeforeShow" << QStringLiteral("Form1.onFormBeforeShow: ") + stopped;
    // The time-limit stop is not caught by a script except block, so 'caught' is never printed.
    QTest::newRow("except does not catch the stop")
        << "procedure Go; begin try while true do begin end; except print('caught'); end; end;"
           " begin end."
        << "Go" << QStringLiteral("Form1.Go: ") + stopped;
    QTest::newRow("finally blocks in the loop")
        << "procedure Go; var i: Integer; begin while true do try i := i + 1; finally end; end;"
           " begin end."
        << "Go" << QStringLiteral("Form1.Go: ") + stopped;
    QTest::newRow("host calls in the loop")
        << "procedure Go; begin while true do Tick; end; begin end."
        << "Go" << QStringLiteral("Form1.Go: ") + stopped;
}

void TstScript::timeLimitStopsLongRuns()
{
    QFETCH(QString, source);
    QFETCH(QString, routine);
    QFETCH(QString, message);
    ScriptEngine e;
    // The owner name "Form1" is what prefixes every time-limit message.
    e.setTimeLimit(250, QStringLiteral("Form1"));
    // Tick does nothing; it only puts host calls inside the loop for one row.
    e.registerProcedure("Tick", {}, [](const QVariantList&) { return QVariant(); });
    QVERIFY2(e.compile(source), qPrintable(e.lastError().text()));
    TickingLine line;
    QSignalSpy out(&e, &ScriptEngine::output);
    bool ok = true;
    // An empty routine column means the main block runs through run(); otherwise the named routine
    // runs through callRoutine.
    if (routine.isEmpty())
        ok = e.run();
    else
        e.callRoutine(routine, {}, &ok);
    // line.stop() returns a count that must be positive, so the TickingLine must have seen events
    // while the script ran.
    const int lineEvents = line.stop();
    QVERIFY(!ok);
    QCOMPARE(e.lastError().message, message);
    QCOMPARE(e.lastError().className, QStringLiteral("EAbort"));
    QVERIFY(lineEvents > 0);
    QCOMPARE(out.size(), 0);
    QCOMPARE(e.state(), ScriptEngine::State::Idle);
    // The engine serves the next event as before.
    QVERIFY(e.compile("procedure Ok; begin print('ok'); end; begin end."));
    e.callRoutine("Ok", {}, &ok);
    QVERIFY2(ok, qPrintable(e.lastError().text()));
    QCOMPARE(out.size(), 1);
}

void TstScript::timeInADialogIsNotTheScripts()
{
    // A script that asks the user waits in a dialog's event loop; that wait
    // is the user's time, and the script goes on afterwards.
    ScriptEngine e;
    // The 200 ms limit is far less than the two 500 ms waits, so the run passes only if time spent
    // in AskUser's event loop is not counted against the script.
    e.setTimeLimit(200, QStringLiteral("Form1"));
    e.registerProcedure("AskUser", {}, [](const QVariantList&) {
        // A local event loop stands in for a modal dialog: it runs for 500 ms, then its timer
        // quits it.
        QEventLoop dialog;
        QTimer::singleShot(500, &dialog, &QEventLoop::quit);
        dialog.exec();
        return QVariant();
    });
    QVERIFY(e.compile("var i, n: Integer;\nbegin\n  AskUser;\n  AskUser;\n"
                      "  for i := 1 to 20000 do n := n + 1;\n  print(n);\nend."));
    QSignalSpy out(&e, &ScriptEngine::output);
    QVERIFY2(e.run(), qPrintable(e.lastError().text()));
    // The loop still runs to 20000 after both waits; value() returns an empty variant instead of
    // asserting when nothing was printed.
    QCOMPARE(out.value(0).value(0).toString(), QStringLiteral("20000"));
}

void TstScript::deletionsWaitForTheRun()
{
    // An event delivered while a script runs deletes the script's form
    // (a window closed with delete-on-close): the form, and the engine in
    // it, live until the run is over.
    QPointer<QObject> form = new QObject;
    // The engine is a child of form, so deleting form deletes the engine too.
    auto* e = new ScriptEngine(form);
    e->setTimeLimit(250, QStringLiteral("Form1"));
    QVERIFY(e->compile("while true do begin end;"));
    // deleteLater is requested about 20 ms into the endless loop; the form and engine must still
    // exist when run() returns.
    QTimer::singleShot(20, form, [&form] { form->deleteLater(); });
    QVERIFY(!e->run());
    QVERIFY(form);
    QCOMPARE(e->lastError().message,
             QStringLiteral("Form1: the script ran longer than 0.25 s and was stopped"));
    // The deferred deletion happens once control is back in the event loop; QTRY_VERIFY keeps
    // processing events until it does.
    QTRY_VERIFY(!form);
}

void TstScript::resetDuringRunKeepsRunningProgram()
{
    // a menu command may open a form whose menu runs another command on the
    // same shared engine: reset, register and run nested, then carry on
    ScriptEngine e;
    QStringList seen;
    // Declared before it is assigned so that Nested's callback can call registerAll again after
    // reset.
    std::function<void()> registerAll = [&] {
        e.registerProcedure("Nested", {}, [&](const QVariantList&) {
            // reset happens while the outer run is inside this host call. The outer run must keep
            // its compiled program and continue afterwards.
            e.reset();
            registerAll();
            e.registerProcedure("Note", {QMetaType::fromType<QString>()},
                                [&](const QVariantList& a) {
                                    seen << a.at(0).toString();
                                    return QVariant();
                                });
            // The nested execute runs a new program on the same engine; if it failed, the error
            // text would appear in seen and break the expected list.
            if (!e.execute("Note('inner');"))
                seen << e.lastError().text();
            return QVariant();
        });
    };
    registerAll();
    // s is set to 'outer' before Nested runs and printed after it, which checks that the outer
    // frame survived the nested reset and run.
    QVERIFY(e.compile("var s: string; begin s := 'outer'; Nested; print(s); end."));
    QSignalSpy out(&e, &ScriptEngine::output);
    QVERIFY2(e.run(), qPrintable(e.lastError().text()));
    // Exactly one Note call happened, and the outer run printed only "outer".
    QCOMPARE(seen, QStringList({"inner"}));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.at(0).at(0).toString(), QStringLiteral("outer"));
}

// Generates main() with a QApplication, which the event-loop tests and the debugger's nested
// pauses need.
QTEST_MAIN(TstScript)
#include "tst_script.moc"
