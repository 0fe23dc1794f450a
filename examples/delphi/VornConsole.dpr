// A Delphi console host: connects, writes three values of a point, reads the
// current value and the history back and prints them.
//   VornConsole HOST PORT      (login from VORN_USER and VORN_PASSWORD)
// Delphi: a new console application, VornProxyApi.pas added to the project,
// VornProxyApi.dll beside the .exe. Free Pascal: fpc -Mdelphi VornConsole.dpr
program VornConsole;

{$IFDEF FPC}
{$MODE DELPHI}
{$ENDIF}
{$APPTYPE CONSOLE}

uses
  SysUtils, DateUtils, VornProxyApi;

const
  PointName = 'example.delphi.temperature';

procedure Fail(const What: string; Code: Int32);
begin
  WriteLn(What, ' failed: ', VornResultText(Code), ' (', Code, ')');
  Halt(1);
end;

var
  Key: UInt32;
  Code: Int32;
  Now: Int64;
  Values: array[0..2] of TNumericValue;
  Current: TNumericValue;
  History: array[0..99] of TNumericValue;
  Count: UInt32;
  I: Integer;
begin
  if ParamCount < 2 then
  begin
    WriteLn('usage: VornConsole HOST PORT');
    Halt(2);
  end;
  WriteLn('VornProxyApi ', VornVersion);
  InitCommunicationKey(@Key, 0, '', 0);
  Code := ConnectToServer(Key, PAnsiChar(AnsiString(ParamStr(1))), StrToInt(ParamStr(2)));
  if Code <> VORN_OK then Fail('ConnectToServer', Code);
  if GetEnvironmentVariable('VORN_USER') <> '' then
  begin
    Code := Login(Key, PAnsiChar(AnsiString(GetEnvironmentVariable('VORN_USER'))),
      PAnsiChar(AnsiString(GetEnvironmentVariable('VORN_PASSWORD'))));
    if Code <> VORN_OK then Fail('Login', Code);
  end;

  // Three values a minute apart, ending now.
  Now := DateTimeToUnix(SysUtils.Now, False);
  for I := 0 to 2 do
  begin
    Values[I].time := UInt32(Now - 120 + 60 * I);
    Values[I].value := 20.5 + I;
    Values[I].status := 0;
  end;
  Code := UpdatePointData(Key, PointName, @Values[0], 3);
  if Code <> VORN_OK then Fail('UpdatePointData', Code);

  Code := GetRTValue(Key, PointName, @Current);
  if Code <> VORN_OK then Fail('GetRTValue', Code);
  WriteLn('current: ', Current.time, ' ', Current.value:0:2);

  Code := GetHistRaw(Key, PointName, Int32(Now - 3600), Int32(Now), @History[0],
    Length(History), @Count);
  if Code <> VORN_OK then Fail('GetHistRaw', Code);
  WriteLn('history: ', Count, ' values');
  for I := 0 to Integer(Count) - 1 do
    WriteLn('  ', History[I].time, ' ', History[I].value:0:2, ' status ', History[I].status);
  DisposeKey(Key);
end.
