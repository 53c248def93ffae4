var x: Integer;
x := 1;
print(x div 2, x mod 2, -x, Length('abc'), Pos('b', 'abc'));
if x > 0 then print('pos') else print('neg');
with Exception.Create('m') do print(Message);
