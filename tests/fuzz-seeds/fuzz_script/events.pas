procedure onFormBeforeShow;
begin
  print('show');
end;

function Total(a, b: Integer; c: Integer = 100): Integer;
begin
  Result := a + b + c;
  Exit(Result * 2);
end;
