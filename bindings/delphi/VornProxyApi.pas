// Delphi and Free Pascal declarations of VornProxyApi, written by
// bindings/generate.py from include/VornProxyApi.h: do not edit by hand.
//
// Every record is a packed record of the header's size; every export is
// declared cdecl (the only convention on x64 Windows). Records the header
// passes by value are value parameters here too. Unsigned C types keep their
// width (UInt16, UInt32, UInt64). Texts are 8-bit (PAnsiChar, AnsiChar
// arrays), NUL-terminated.
unit VornProxyApi;

{$IFDEF FPC}
{$MODE DELPHI}
{$PACKRECORDS 1}
{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  VornProxyApiLib = 'VornProxyApi.dll';
{$ELSE}
  VornProxyApiLib = 'libVornProxyApi.so';
{$ENDIF}

  VORN_PROXY_API_VERSION_MAJOR = 1;
  VORN_PROXY_API_VERSION_MINOR = 0;
  VORN_PROXY_API_VERSION_PATCH = 0;
  VORN_OK = 0;
  VORN_E_NOT_STARTED = -1001;
  VORN_E_TRANSPORT = -1002;
  VORN_E_NO_CONNECTION = -1003;
  VORN_E_CAPACITY = -1004;
  VORN_E_KEY = -1005;
  VORN_E_TIME_RANGE = -1006;
  VORN_E_INVALID_ARGUMENT = -1007;
  VORN_E_BAD_REPLY = -1008;
  VORN_E_INTERNAL = -1009;
  VORN_E_NOT_KEPT = -1010;
  VORN_E_BD_NO_INPUT = -1;
  VORN_E_BD_TREE_OVERFLOW = -101;
  VORN_E_BD_SHORT_PLAIN = -202;
  VORN_E_BD_TOO_LARGE = -203;
  VORN_E_BD_TOO_MANY_RECORDS = -204;
  VORN_E_BD_COUNT_MISMATCH = -301;
  VORN_E_BD_BAD_VERSION = -302;
  VORN_E_BD_MANTISSA_TOO_LONG = -303;
  VORN_E_BD_TIME_SYMBOL_TOO_HIGH = -304;
  VORN_E_SNAPPY_INVALID_INPUT = 1;
  VORN_E_SNAPPY_BUFFER_TOO_SMALL = 2;
  VORN_NAME_SIZE = 200;
  VORN_UNIT_SIZE = 50;
  VORN_SHORT_TEXT_SIZE = 50;
  VORN_STRING_VALUE_SIZE = 200;
  VORN_IMAGE_SIZE = 10000;
  VORN_INDEX_DATA_SIZE = 64;
  VORN_VALUE_TEXT_SIZE = 64;

type
  PVornUInt8 = ^Byte;
  PVornUInt16 = ^UInt16;
  PVornUInt32 = ^UInt32;
  PVornInt32 = ^Int32;
  PVornUInt64 = ^UInt64;
  PVornDouble = ^Double;

  // 14 bytes.
  TNumericValue = packed record
    time: UInt32;
    value: Double;
    status: UInt16;
  end;
  PNumericValue = ^TNumericValue;

  // 214 bytes.
  TMultiPointValue = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    value: TNumericValue;
  end;
  PMultiPointValue = ^TMultiPointValue;

  // 206 bytes.
  TStringValue = packed record
    time: UInt32;
    value: array[0..VORN_STRING_VALUE_SIZE - 1] of AnsiChar;
    status: UInt16;
  end;
  PStringValue = ^TStringValue;

  // 406 bytes.
  TMultiStringPointValue = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    value: TStringValue;
  end;
  PMultiStringPointValue = ^TMultiStringPointValue;

  // 10006 bytes.
  TImageValue = packed record
    time: UInt32;
    data: array[0..VORN_IMAGE_SIZE - 1] of Byte;
    status: UInt16;
  end;
  PImageValue = ^TImageValue;

  // 10206 bytes.
  TMultiImagePointValue = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    value: TImageValue;
  end;
  PMultiImagePointValue = ^TMultiImagePointValue;

  // 42 bytes.
  TStatisticsValue = packed record
    maximum: TNumericValue;
    minimum: TNumericValue;
    average: TNumericValue;
  end;
  PStatisticsValue = ^TStatisticsValue;

  // 204 bytes.
  TPerformanceInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    value: UInt32;
  end;
  PPerformanceInfo = ^TPerformanceInfo;

  // 1284 bytes.
  TPointInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    description: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    setting1: UInt16;
    setting2: UInt64;
    setting3: UInt32;
    setting4: UInt16;
    unit_: array[0..VORN_UNIT_SIZE - 1] of AnsiChar;
    text1: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text2: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text3: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text4: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    number: UInt32;
    value: Double;
    time: UInt32;
    status: UInt16;
  end;
  PPointInfo = ^TPointInfo;

  // 68 bytes.
  TPointIndexEntry = packed record
    data: array[0..VORN_INDEX_DATA_SIZE - 1] of AnsiChar;
    index: UInt32;
  end;
  PPointIndexEntry = ^TPointIndexEntry;

  // 1464 bytes.
  TStringPointInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    description: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    setting: UInt32;
    unit_: array[0..VORN_UNIT_SIZE - 1] of AnsiChar;
    text1: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text2: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text3: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text4: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    number: UInt32;
    value: array[0..VORN_STRING_VALUE_SIZE - 1] of AnsiChar;
    time: UInt32;
    status: UInt16;
  end;
  PStringPointInfo = ^TStringPointInfo;

  // 11264 bytes.
  TImagePointInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    description: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    setting: UInt32;
    unit_: array[0..VORN_UNIT_SIZE - 1] of AnsiChar;
    text1: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text2: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text3: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text4: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    number: UInt32;
    value: array[0..VORN_IMAGE_SIZE - 1] of Byte;
    time: UInt32;
    status: UInt16;
  end;
  PImagePointInfo = ^TImagePointInfo;

  // 456 bytes.
  TServiceInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    description: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    short_text: array[0..VORN_SHORT_TEXT_SIZE - 1] of AnsiChar;
    setting1: UInt16;
    setting2: UInt32;
  end;
  PServiceInfo = ^TServiceInfo;

  // 204 bytes.
  TTypeInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    number: UInt32;
  end;
  PTypeInfo = ^TTypeInfo;

  // 800 bytes.
  TUserInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text1: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text2: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text3: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
  end;
  PUserInfo = ^TUserInfo;

  // 400 bytes.
  TIdentityInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    description: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
  end;
  PIdentityInfo = ^TIdentityInfo;

  // 400 bytes.
  TPermissionInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    description: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
  end;
  PPermissionInfo = ^TPermissionInfo;

  // 808 bytes.
  TInstanceInfo = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    number1: UInt32;
    number2: UInt32;
    text1: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text2: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text3: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
  end;
  PInstanceInfo = ^TInstanceInfo;

  // 800 bytes.
  TInstanceDesc = packed record
    name: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text1: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text2: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text3: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
  end;
  PInstanceDesc = ^TInstanceDesc;

  // 12 bytes.
  TPointExtendPair = packed record
    number: UInt32;
    amount: UInt64;
  end;
  PPointExtendPair = ^TPointExtendPair;

  // 2084 bytes.
  TPointExtendData = packed record
    pair1: TPointExtendPair;
    pair2: TPointExtendPair;
    pair3: TPointExtendPair;
    pair4: TPointExtendPair;
    pair5: TPointExtendPair;
    pair6: TPointExtendPair;
    text1: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text2: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text3: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text4: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text5: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text6: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text7: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text8: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text9: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    text10: array[0..VORN_NAME_SIZE - 1] of AnsiChar;
    extra1: UInt32;
    extra2: UInt32;
    extra3: UInt32;
  end;
  PPointExtendData = ^TPointExtendData;

  // 2088 bytes.
  TPointExtendBackUpData = packed record
    back_up_number: UInt32;
    data: TPointExtendData;
  end;
  PPointExtendBackUpData = ^TPointExtendBackUpData;

  // 3368 bytes.
  THistoryPointInfoEx = packed record
    point: TPointInfo;
    extend: TPointExtendData;
  end;
  PHistoryPointInfoEx = ^THistoryPointInfoEx;

  // 104 bytes.
  TValueReport = packed record
    reserved0: array[0..2 - 1] of Byte;
    status_word: UInt16;
    time: UInt32;
    reserved1: array[0..32 - 1] of Byte;
    value_text: array[0..VORN_VALUE_TEXT_SIZE - 1] of AnsiChar;
  end;
  PValueReport = ^TValueReport;

  TVornLogHandler = procedure(context: Pointer; message: PAnsiChar); cdecl;
  TVornRecordsFn = function(context: Pointer; records: PNumericValue; count: UInt32): Int32; cdecl;

function InitCommunicationKey(key: PVornUInt32; use_cache: Byte; cache_dir: PAnsiChar; cache_cap_mib: UInt32): Int32; cdecl; external VornProxyApiLib;
function ConnectToServer(key: UInt32; host: PAnsiChar; port: UInt16): Int32; cdecl; external VornProxyApiLib;
function IsConnected(key: UInt32): Int32; cdecl; external VornProxyApiLib;
function DisposeKey(key: UInt32): Int32; cdecl; external VornProxyApiLib;
function Login(key: UInt32; user: PAnsiChar; password: PAnsiChar): Int32; cdecl; external VornProxyApiLib;
function PerformanceCheck(key: UInt32; out_: PPerformanceInfo; capacity: UInt16; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function SendData(key: UInt32; data: PVornUInt8; length: UInt32): Int32; cdecl; external VornProxyApiLib;
function SendSinglePoint(key: UInt32; name: PAnsiChar; values: PNumericValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function SendMultiPoint(key: UInt32; records: PMultiPointValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function SendMultiPointBigData(key: UInt32; records: PMultiPointValue; count: UInt32): Int32; cdecl; external VornProxyApiLib;
function InitMultiPoint(key: UInt32; records: PMultiPointValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function InitMultiPointBigData(key: UInt32; records: PMultiPointValue; count: UInt32): Int32; cdecl; external VornProxyApiLib;
function UpdatePointData(key: UInt32; name: PAnsiChar; values: PNumericValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function UpdateBigPointData(key: UInt32; name: PAnsiChar; values: PNumericValue; count: UInt32): Int32; cdecl; external VornProxyApiLib;
function DeletePointData(key: UInt32; name: PAnsiChar; start: UInt32; end_: UInt32): Int32; cdecl; external VornProxyApiLib;
function SendMultiStringPoint(key: UInt32; records: PMultiStringPointValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function SendSingleStringPoint(key: UInt32; name: PAnsiChar; values: PStringValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function UpdateStringPointData(key: UInt32; name: PAnsiChar; values: PStringValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function SendMultiImagePoint(key: UInt32; records: PMultiImagePointValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function SendSingleImagePoint(key: UInt32; name: PAnsiChar; values: PImageValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function UpdateImagePointData(key: UInt32; name: PAnsiChar; values: PImageValue; count: UInt16): Int32; cdecl; external VornProxyApiLib;
function GetRTValue(key: UInt32; name: PAnsiChar; out_: PNumericValue): Int32; cdecl; external VornProxyApiLib;
function GetStringRTValue(key: UInt32; name: PAnsiChar; out_: PStringValue): Int32; cdecl; external VornProxyApiLib;
function GetImageRTValue(key: UInt32; name: PAnsiChar; out_: PImageValue): Int32; cdecl; external VornProxyApiLib;
function GetRTValueList(key: UInt32; names: PPAnsiChar; out_: PNumericValue; count: UInt32): Int32; cdecl; external VornProxyApiLib;
function GetStringRTValueList(key: UInt32; names: PPAnsiChar; out_: PStringValue; count: UInt32): Int32; cdecl; external VornProxyApiLib;
function GetImageRTValueList(key: UInt32; names: PPAnsiChar; out_: PImageValue; count: UInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistoryPoints(key: UInt32; service: TServiceInfo; filter1: PAnsiChar; filter2: PAnsiChar; filter3: PAnsiChar; filter4: PAnsiChar; filter5: PAnsiChar; filter6: PAnsiChar; out_: PPointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistoryPointsEX(key: UInt32; service: TServiceInfo; filter1: PAnsiChar; filter2: PAnsiChar; filter3: PAnsiChar; filter4: PAnsiChar; filter5: PAnsiChar; filter6: PAnsiChar; out_: PHistoryPointInfoEx; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetStringHistoryPoints(key: UInt32; service: TServiceInfo; filter1: PAnsiChar; filter2: PAnsiChar; filter3: PAnsiChar; filter4: PAnsiChar; filter5: PAnsiChar; filter6: PAnsiChar; out_: PStringPointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetImageHistoryPoints(key: UInt32; service: TServiceInfo; filter1: PAnsiChar; filter2: PAnsiChar; filter3: PAnsiChar; filter4: PAnsiChar; filter5: PAnsiChar; filter6: PAnsiChar; out_: PImagePointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetPointsUnderHistory(key: UInt32; name: PAnsiChar; selector1: UInt32; selector2: UInt32; out_: PPointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetPointsUnderStringHistory(key: UInt32; name: PAnsiChar; selector1: UInt32; selector2: UInt32; out_: PStringPointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetPointsUnderImageHistory(key: UInt32; name: PAnsiChar; selector1: UInt32; selector2: UInt32; out_: PImagePointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistRaw(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; out_: PNumericValue; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistSnap(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PNumericValue; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistSnapRaw(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PNumericValue; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistStat(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PStatisticsValue; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistStatNoFillTime(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PStatisticsValue; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistMatrix(key: UInt32; names: PPAnsiChar; time: Int32; out_: PNumericValue; name_count: Int32): Int32; cdecl; external VornProxyApiLib;
function GetStringHistRaw(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; out_: PStringValue; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetStringHistSnap(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PStringValue; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetStringHistSnapRaw(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PStringValue; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetImageHistRaw(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; out_: PImageValue; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetImageHistSnap(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PImageValue; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetImageHistSnapRaw(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; interval: Int32; out_: PImageValue; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetStringHistMatrix(key: UInt32; names: PPAnsiChar; time: UInt32; out_: PStringValue; name_count: Int32): Int32; cdecl; external VornProxyApiLib;
function GetImageHistMatrix(key: UInt32; names: PPAnsiChar; time: UInt32; out_: PImageValue; name_count: Int32): Int32; cdecl; external VornProxyApiLib;
function CreatePoint(key: UInt32; point: TPointInfo; identities: PIdentityInfo; identity_values: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function UpdatePoint(key: UInt32; point: TPointInfo; identities: PIdentityInfo; identity_values: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function DeletePoint(key: UInt32; point: TPointInfo): Int32; cdecl; external VornProxyApiLib;
function GetPointInfo(key: UInt32; name: PAnsiChar; out_: PPointInfo): Int32; cdecl; external VornProxyApiLib;
function GetPointID(key: UInt32; name: PAnsiChar; id: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetPointIndexes(key: UInt32; selection: PAnsiChar; out_: PPointIndexEntry; capacity: UInt16; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetPointStat(key: UInt32; name: PAnsiChar; out_: PNumericValue): Int32; cdecl; external VornProxyApiLib;
function TracePoint(key: UInt32; name: PAnsiChar): Int32; cdecl; external VornProxyApiLib;
function GetPointIdentities(key: UInt32; name: PAnsiChar; identities: PIdentityInfo; values: PVornUInt16; capacity: UInt16; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function CreateStringPoint(key: UInt32; point: TStringPointInfo): Int32; cdecl; external VornProxyApiLib;
function UpdateStringPoint(key: UInt32; point: TStringPointInfo): Int32; cdecl; external VornProxyApiLib;
function DeleteStringPoint(key: UInt32; point: TStringPointInfo): Int32; cdecl; external VornProxyApiLib;
function GetStringPointInfo(key: UInt32; name: PAnsiChar; out_: PStringPointInfo): Int32; cdecl; external VornProxyApiLib;
function GetStringPointIndexes(key: UInt32; selection: PAnsiChar; out_: PPointIndexEntry; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function CreateImagePoint(key: UInt32; point: TImagePointInfo): Int32; cdecl; external VornProxyApiLib;
function UpdateImagePoint(key: UInt32; point: TImagePointInfo): Int32; cdecl; external VornProxyApiLib;
function DeleteImagePoint(key: UInt32; point: TImagePointInfo): Int32; cdecl; external VornProxyApiLib;
function GetImagePointInfo(key: UInt32; name: PAnsiChar; out_: PImagePointInfo): Int32; cdecl; external VornProxyApiLib;
function GetImagePointIndexes(key: UInt32; selection: PAnsiChar; out_: PPointIndexEntry; capacity: UInt32; count: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function CreateServ(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function UpdateServ(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function DeleteServ(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function CreateStringService(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function UpdateStringService(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function DeleteStringService(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function CreateImageService(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function UpdateImageService(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function DeleteImageService(key: UInt32; service: TServiceInfo): Int32; cdecl; external VornProxyApiLib;
function LoadAllServices(key: UInt32; out_: PServiceInfo; capacity: UInt16; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function LoadAllTypes(key: UInt32; out_: PTypeInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function LoadHistoryInfo(key: UInt32; service: TServiceInfo; first: PVornUInt64; second: PVornUInt64): Int32; cdecl; external VornProxyApiLib;
function CreateUser(key: UInt32; user: TUserInfo; identity: TIdentityInfo): Int32; cdecl; external VornProxyApiLib;
function UpdateUser(key: UInt32; user: TUserInfo; identity: TIdentityInfo): Int32; cdecl; external VornProxyApiLib;
function DeleteUser(key: UInt32; user: TUserInfo): Int32; cdecl; external VornProxyApiLib;
function LoadAllUsers(key: UInt32; users: PUserInfo; identities: PIdentityInfo; capacity: UInt16; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function CreateIdentity(key: UInt32; identity: TIdentityInfo; permissions: PPermissionInfo; permission_count: UInt16): Int32; cdecl; external VornProxyApiLib;
function UpdateIdentity(key: UInt32; identity: TIdentityInfo; permissions: PPermissionInfo; permission_count: UInt16): Int32; cdecl; external VornProxyApiLib;
function DeleteIdentity(key: UInt32; identity: TIdentityInfo): Int32; cdecl; external VornProxyApiLib;
function LoadAllIdentity(key: UInt32; out_: PIdentityInfo; capacity: UInt16; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function LoadAllPermission(key: UInt32; out_: PPermissionInfo; capacity: UInt16; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function LoadIdentityPermission(key: UInt32; identity: TIdentityInfo; out_: PPermissionInfo; capacity: UInt16; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetCurrentLoginIdentity(key: UInt32; out_: PIdentityInfo): Int32; cdecl; external VornProxyApiLib;
function GetPointInstances(key: UInt32; out_: PInstanceInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetPointInstancesUnderType(key: UInt32; type_name: PAnsiChar; out_: PInstanceInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function SearchInstance(key: UInt32; text1: PAnsiChar; text2: PAnsiChar; text3: PAnsiChar; text4: PAnsiChar; out_: PInstanceInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetInstancePoints(key: UInt32; instance: PAnsiChar; selector1: UInt32; selector2: UInt32; out_: PPointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetInstanceStringPoints(key: UInt32; instance: PAnsiChar; selector1: UInt32; selector2: UInt32; out_: PStringPointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GetInstanceImagePoints(key: UInt32; instance: PAnsiChar; selector1: UInt32; selector2: UInt32; out_: PImagePointInfo; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function CreateOrUpdateInstanceDesc(key: UInt32; desc: TInstanceDesc): Int32; cdecl; external VornProxyApiLib;
function RemoveInstanceDesc(key: UInt32; instance: PAnsiChar): Int32; cdecl; external VornProxyApiLib;
function GetInstanceDescID(key: UInt32; instance: PAnsiChar; id: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function CreateOrUpdatePointExtendData(key: UInt32; point: PAnsiChar; data: TPointExtendData): Int32; cdecl; external VornProxyApiLib;
function SearchPointExtendData(key: UInt32; point: PAnsiChar; out_: PPointExtendData): Int32; cdecl; external VornProxyApiLib;
function DeletePointExtendData(key: UInt32; point: PAnsiChar): Int32; cdecl; external VornProxyApiLib;
function SearchPointExtendBackUpData(key: UInt32; point: PAnsiChar; start: UInt32; end_: UInt32; out_: PPointExtendBackUpData; capacity: UInt32; count: PVornInt32): Int32; cdecl; external VornProxyApiLib;
function GlobalConnect(host: PAnsiChar; port: Int32): Int32; cdecl; external VornProxyApiLib;
function FindPointIndex(name: PAnsiChar; index: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function FindPointNameByIndex(index: Int32; name: PAnsiChar): Int32; cdecl; external VornProxyApiLib;
procedure InitPB(time: UInt32); cdecl; external VornProxyApiLib;
procedure UpdatePB(time: UInt32); cdecl; external VornProxyApiLib;
procedure StopPB; cdecl; external VornProxyApiLib;
function ReadVal(index: UInt32; value: PVornDouble; report: PValueReport): Int32; cdecl; external VornProxyApiLib;
function ReadOrginalVal(name: PAnsiChar; value: PVornDouble; time: PVornUInt32; status: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function ReadValByFullName(name: PAnsiChar; value: PVornDouble; report: PValueReport): Int32; cdecl; external VornProxyApiLib;
function VBAReadVal(name: PAnsiChar; value: PVornDouble): Int32; cdecl; external VornProxyApiLib;
function DelphiGetRTVal(name: PAnsiChar; value: PVornDouble; time: PVornUInt32; status: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function DelphiGetImageRTVal(name: PAnsiChar; data: PVornUInt8; time: PVornUInt32; status: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function GetRTFull(name: PAnsiChar; value: PVornDouble; value_text: PAnsiChar; ignored1: NativeInt; time: PVornUInt32; ignored2: NativeInt; ignored3: NativeInt; status: PVornUInt16; ignored4: NativeInt; ignored5: NativeInt; description: PAnsiChar; ignored6: NativeInt; unit_: PAnsiChar): Int32; cdecl; external VornProxyApiLib;
function GetValueList(count: UInt16; names: PPAnsiChar; values: PVornDouble): Int32; cdecl; external VornProxyApiLib;
function GetHist(name: PAnsiChar; start: UInt32; end_: UInt32; interval: Int32; mode: UInt32; handle: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetHistVal(ignored: NativeInt; name: PAnsiChar; start: UInt32; end_: UInt32; interval: Int32; mode: UInt32; handle: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function DelphiGetHist(name: PAnsiChar; start: UInt32; end_: UInt32; interval: Int32; mode: UInt32; handle: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function DelphiGetImageHist(name: PAnsiChar; start: UInt32; end_: UInt32; interval: Int32; mode: UInt32; handle: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function GetNextHistUTC(handle: UInt32; value: PVornDouble; time: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function DelphiGetNextHistUTC(handle: UInt32; value: PVornDouble; time: PVornUInt32; status: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function DelphiGetNextImageHistUTC(handle: UInt32; data: PVornUInt8; time: PVornUInt32; status: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function GetHistValueAllList(count: UInt32; names: PPAnsiChar; time: PVornUInt32; values: PVornDouble; statuses: PVornUInt16): Int32; cdecl; external VornProxyApiLib;
function HistUpdateInsertValues(ignored: NativeInt; name: PAnsiChar; count: UInt16; times: PVornUInt32; statuses: PVornUInt16; values: PPAnsiChar): Int32; cdecl; external VornProxyApiLib;
function DelphiAddRec(name: PAnsiChar; time: UInt32; ignored: NativeInt; status: UInt16; value: Double): Int32; cdecl; external VornProxyApiLib;
function DelphiAddImageRec(name: PAnsiChar; time: UInt32; ignored: NativeInt; status: UInt16; data: PVornUInt8): Int32; cdecl; external VornProxyApiLib;
function QueryData(name: PAnsiChar; start: PAnsiChar; end_: PAnsiChar; mode: PAnsiChar): Double; cdecl; external VornProxyApiLib;
function SumData(name: PAnsiChar; start: PAnsiChar; end_: PAnsiChar): Double; cdecl; external VornProxyApiLib;
function MxUniversalInitialize(handle: PVornUInt32): Int32; cdecl; external VornProxyApiLib;
function MxUniversalDataConnect(handle: UInt32; ignored: NativeInt; port: UInt16): Int32; cdecl; external VornProxyApiLib;
procedure MxUniversalCloseSocket(handle: UInt32); cdecl; external VornProxyApiLib;
function MxAddRec(handle: UInt32; name: PAnsiChar; time: UInt32; ignored: NativeInt; status: UInt16; value: Double): Int32; cdecl; external VornProxyApiLib;
function MxFlushUniversalRecord(handle: UInt32): Int32; cdecl; external VornProxyApiLib;
function ISMxUniversalConnected(handle: UInt32): Int32; cdecl; external VornProxyApiLib;
function VornResultText(code: Int32): PAnsiChar; cdecl; external VornProxyApiLib;
function VornVersion: PAnsiChar; cdecl; external VornProxyApiLib;
procedure VornSetLogHandler(handler: TVornLogHandler; context: Pointer); cdecl; external VornProxyApiLib;
function VornLastErrorText: PAnsiChar; cdecl; external VornProxyApiLib;
function VornSetCacheSync(key: UInt32; interval_ms: Int32): Int32; cdecl; external VornProxyApiLib;
function VornGetStatistics(key: UInt32; json: PAnsiChar; size: UInt32): Int32; cdecl; external VornProxyApiLib;
function VornSetTimeouts(key: UInt32; connect_ms: Int32; answer_ms: Int32): Int32; cdecl; external VornProxyApiLib;
function VornGetHistRawEach(key: UInt32; name: PAnsiChar; start: Int32; end_: Int32; fn: TVornRecordsFn; context: Pointer): Int32; cdecl; external VornProxyApiLib;

implementation

end.
