program Seed;
uses Classes;
type TRow = array[1..3] of Integer;
const Limit = 5; Name = 'KJX';
var a: TRow; s: string; d: Double; i, n: Integer; v; t: TDateTime; b: Boolean;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

procedure Swap(var x, y: Integer);
var k: Integer;
begin
  k := x; x := y; y := k;
end;

begin
  for i := 1 to Limit do
  begin
    if i mod 2 = 0 then continue;
    s := s + IntToStr(i) + ',';
  end;
  a[1] := 3; a[3] := 4; Swap(a[1], a[3]);
  n := 0;
  while n < 10 do begin Inc(n, 3); if n > 7 then break; end;
  repeat Dec(n) until n <= 0;
  case n of 0: s := s + 'zero'; 1..5: s := s + 'few' else s := s + 'many' end;
  try
    d := 10 / (n + 1);
    raise Exception.Create('x' + FloatToStr(d));
  except
    on E: EConvertError do print(E.Message);
    on E: Exception do print(E.ClassName + E.Message);
  end;
  try v := '12' + 3 finally print(v) end;
  t := EncodeDate(2024, 2, 29) + 1;
  print(FormatDateTime('yyyy-mm-dd', t), Format('%d %s %.2f', [Fib(10), Name, d]));
  b := ('a' in ['a'..'z']) and not (n in [1, 2]) or (n xor 1 = 0) and (1 shl 3 shr 1 = 4);
  print(Copy(s, 2, 3) + UpperCase(s) + StringReplace(s, ',', ';', [rfReplaceAll]));
end.
