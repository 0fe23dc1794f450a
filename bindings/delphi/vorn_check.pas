// A small Pascal host that checks the Delphi unit against the library: every
// record's SizeOf is the header's size, and against a devserver it writes a
// value and reads it back, and passes a record by value (CreateServ) and
// finds it again (LoadAllServices). Exit code 0 when all holds.
//   vorn_check HOST PORT
program vorn_check;

{$IFDEF FPC}
{$MODE DELPHI}
{$ENDIF}

uses
  SysUtils, VornProxyApi;

var
  Failures: Integer = 0;

procedure Check(OK: Boolean; const What: string);
begin
  if not OK then
  begin
    WriteLn('FAILED: ', What);
    Inc(Failures);
  end;
end;

procedure CheckSize(Actual, Expected: Integer; const Name: string);
begin
  Check(Actual = Expected, Format('SizeOf(T%s) = %d, the header says %d',
    [Name, Actual, Expected]));
end;

procedure CheckSizes;
begin
  CheckSize(SizeOf(TNumericValue), 14, 'NumericValue');
  CheckSize(SizeOf(TMultiPointValue), 214, 'MultiPointValue');
  CheckSize(SizeOf(TStringValue), 206, 'StringValue');
  CheckSize(SizeOf(TMultiStringPointValue), 406, 'MultiStringPointValue');
  CheckSize(SizeOf(TImageValue), 10006, 'ImageValue');
  CheckSize(SizeOf(TMultiImagePointValue), 10206, 'MultiImagePointValue');
  CheckSize(SizeOf(TStatisticsValue), 42, 'StatisticsValue');
  CheckSize(SizeOf(TPerformanceInfo), 204, 'PerformanceInfo');
  CheckSize(SizeOf(TPointInfo), 1284, 'PointInfo');
  CheckSize(SizeOf(TPointIndexEntry), 68, 'PointIndexEntry');
  CheckSize(SizeOf(TStringPointInfo), 1464, 'StringPointInfo');
  CheckSize(SizeOf(TImagePointInfo), 11264, 'ImagePointInfo');
  CheckSize(SizeOf(TServiceInfo), 456, 'ServiceInfo');
  CheckSize(SizeOf(TTypeInfo), 204, 'TypeInfo');
  CheckSize(SizeOf(TUserInfo), 800, 'UserInfo');
  CheckSize(SizeOf(TIdentityInfo), 400, 'IdentityInfo');
  CheckSize(SizeOf(TPermissionInfo), 400, 'PermissionInfo');
  CheckSize(SizeOf(TInstanceInfo), 808, 'InstanceInfo');
  CheckSize(SizeOf(TInstanceDesc), 800, 'InstanceDesc');
  CheckSize(SizeOf(TPointExtendPair), 12, 'PointExtendPair');
  CheckSize(SizeOf(TPointExtendData), 2084, 'PointExtendData');
  CheckSize(SizeOf(TPointExtendBackUpData), 2088, 'PointExtendBackUpData');
  CheckSize(SizeOf(THistoryPointInfoEx), 3368, 'HistoryPointInfoEx');
  CheckSize(SizeOf(TValueReport), 104, 'ValueReport');
end;

procedure CheckServer(const Host: AnsiString; Port: UInt16);
var
  Key: UInt32;
  Written, Back: TNumericValue;
  Service: TServiceInfo;
  Services: array[0..63] of TServiceInfo;
  Count, I: Int32;
  Found: Boolean;
begin
  InitCommunicationKey(@Key, 0, '', 0);
  Check(ConnectToServer(Key, PAnsiChar(Host), Port) = VORN_OK, 'ConnectToServer');

  Written.time := 1700000000;
  Written.value := 42.25;
  Written.status := 7;
  Check(SendSinglePoint(Key, 'pascal.check.value', @Written, 1) = VORN_OK, 'SendSinglePoint');
  FillChar(Back, SizeOf(Back), 0);
  Check(GetRTValue(Key, 'pascal.check.value', @Back) = VORN_OK, 'GetRTValue');
  Check((Back.time = Written.time) and (Back.value = Written.value) and
    (Back.status = Written.status), 'the value read back differs from the one written');

  FillChar(Service, SizeOf(Service), 0);
  StrPCopy(Service.name, 'pascal.service');
  StrPCopy(Service.description, 'made by the Pascal check');
  Service.setting1 := 513;
  Service.setting2 := 70000;
  Check(CreateServ(Key, Service) = VORN_OK, 'CreateServ');
  Count := 0;
  Check(LoadAllServices(Key, @Services[0], Length(Services), @Count) = VORN_OK,
    'LoadAllServices');
  Found := False;
  for I := 0 to Count - 1 do
    if (StrPas(Services[I].name) = 'pascal.service') and
      (StrPas(Services[I].description) = 'made by the Pascal check') and
      (Services[I].setting1 = 513) and (Services[I].setting2 = 70000) then
      Found := True;
  Check(Found, 'the service passed by value is not listed as written');
  Check(DisposeKey(Key) = VORN_OK, 'DisposeKey');
end;

begin
  CheckSizes;
  Check(StrPas(VornVersion) <> '', 'VornVersion gives no text');
  if ParamCount >= 2 then
    CheckServer(AnsiString(ParamStr(1)), StrToInt(ParamStr(2)));
  if Failures > 0 then
  begin
    WriteLn(Failures, ' checks failed');
    Halt(1);
  end;
  WriteLn('Pascal check passed');
end.
